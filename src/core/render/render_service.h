// core/render/ draws pages: the declaration of the PDFium C API we call (pdfium_api.h), the
// process-wide PDFium lock and the owners of PDFium handles (pdfium_lock.h), the page
// renderer (render_doc.h), and the render service with its worker thread and job queue.
// Only bytes, requests and images cross between the GUI thread and the worker.
//
// The render service: the GUI thread's side of page rendering.
//
// It owns the render worker and its thread, keeps the worker's copy of the document in
// step with the registered document model (serializing it only when a render is actually
// requested after a change), and forwards the worker's images to the GUI thread.
// GUI thread only.
#pragma once

#include "core/render/render_worker.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

class PdfDocument;
class QThread;

class RenderService : public QObject {
  Q_OBJECT
public:
  // Creates the worker and its thread and starts the thread, which runs the worker's loop.
  explicit RenderService(QObject* parent = nullptr);
  // Shuts down; if a render outlasts shutdown's wait, waits for it to end before freeing
  // the worker. Like shutdown, never call it while holding PDFIUM_LOCK: the worker may be
  // waiting for that lock.
  ~RenderService() override;

  // Only records which model to render (not owned; it must outlive its registration).
  // Instant: nothing is serialized here.
  void sync_document(PdfDocument* doc);
  // Queues a thumbnail `width_px` pixels wide of a page `page_width_pt` points wide.
  // May throw what the model's serialization throws.
  void request_thumb(int generation, int page_index, int width_px, double page_width_pt);
  // Drops the thumbnail requests not yet drawn (the organizer asks again for what it shows).
  void cancel_thumbs();
  // Queues a page image at `scale` pixels per point. May throw like request_thumb.
  void request_page(int generation, int page_index, double scale);
  // Stops the worker, asks the thread to quit and waits for it at most 3000 ms. A second
  // call returns at once; requests after it are ignored. Not while holding PDFIUM_LOCK.
  void shutdown();

  RenderWorker* worker() const { return worker_; }
  QThread* thread_handle() const { return thread_; }

signals:
  // Forwarded from the worker; delivered on the GUI thread.
  void imageReady(const QString& key, int generation, int page_index, const QImage& image,
                  const QString& purpose);

private:
  void ensure_synced();

  RenderWorker* worker_ = nullptr; // owned; deleted once its thread has finished
  QThread* thread_ = nullptr;      // child of this service
  std::optional<int> last_generation_;
  PdfDocument* doc_ = nullptr;
  bool shut_down_ = false;
};
