// The render worker: turns page requests into images on its own thread.
//
// It never sees the document model. The GUI thread hands it the serialized document with
// its generation (`update_document`); the worker reopens its own render document from
// those bytes and tags every image with the generation it was drawn for, so that
// receivers can drop stale ones.
#pragma once

#include "core/document/decode_budget.h"
#include "core/render/render_doc.h"
#include "core/render/render_queue.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class RenderWorker : public QObject {
  Q_OBJECT
public:
  explicit RenderWorker(QObject* parent = nullptr);
  // Closes the render document. Only once `run` has returned (or never started).
  ~RenderWorker() override;

  // GUI thread. Stores the bytes (none: no document) and generation as pending, discards
  // every queued job (they were made for an older document) and queues a "reload".
  void update_document(std::optional<QByteArray> bytes, int generation);
  // Any thread. Queues a job.
  void submit(RenderJob job);
  // Any thread. Drops the thumbnails still queued (one being drawn still arrives); returns
  // how many were dropped.
  std::size_t cancel_thumbs();
  // Any thread. Sets the stop flag and queues "quit", which outranks every job; the loop
  // ends after the job in progress. There is no restart.
  void stop();

  // The worker thread's loop; returns after stop. Never throws.
  void run();

  // Jobs taken out of the queue and finished (rendered, dropped, failed, or a reload),
  // for diagnostics and tests. Any thread.
  quint64 handled_jobs() const { return handled_.load(); }

signals:
  // Emitted on the worker thread for every page drawn.
  void imageReady(const QString& key, int generation, int page_index, const QImage& image,
                  const QString& purpose);

private:
  void reload_document();
  void render_job(const RenderJob& job);
  void close_doc();

  RenderQueue queue_;
  // Worker thread only (and the destructor, once the loop is over).
  std::unique_ptr<RenderDoc> doc_;
  int doc_generation_ = -1;
  // The pages of doc_ past the decode budget (PDFium would take them whole): never drawn.
  std::unique_ptr<PageBudget> budget_;

  // Written by the GUI thread, read by the worker; always together under the mutex.
  std::mutex pending_mutex_;
  std::optional<QByteArray> pending_bytes_;
  int pending_generation_ = -1;

  std::atomic<bool> stop_{false};
  std::atomic<quint64> handled_{0};
};
