// Page images from a PDF held in memory: the renderer contract and its PDFium renderer.
//
// A RenderDoc is used by one thread at a time (the render worker, or the GUI thread for
// page export and comparison). PdfiumRenderDoc takes PDFIUM_LOCK for the whole of every
// call, so renderers on different threads are serialized with every other PDFium user.
#pragma once

#include "core/render/pdfium_lock.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

class RenderDoc {
public:
  virtual ~RenderDoc() = default;
  // The engine this renderer belongs to ("pdfium").
  virtual QString name() const = 0;
  virtual int page_count() = 0;
  // Page size in points, as the engine reports it. Throws ArgumentError for an index out
  // of range, PdfiumError when the page cannot be loaded.
  virtual QSizeF page_size(int index) = 0;
  // The page drawn at `scale` pixels per point, forms and annotations included, on white.
  // The image is Format_RGB888 and owns its pixels. Throws ArgumentError (index out of
  // range, scale not positive) or PdfiumError (page or bitmap cannot be made).
  virtual QImage render(int index, double scale) = 0;
  // Releases the document; every later call fails or reports zero pages. Safe to repeat;
  // never throws.
  virtual void close() = 0;
};

// The PDFium renderer. The bytes are kept alive with the document; a form-fill environment
// is set up so that AcroForm fields are drawn (when PDFium refuses it, pages render
// without forms).
class PdfiumRenderDoc : public RenderDoc {
public:
  // Throws PasswordError for a missing or wrong password, PdfiumError otherwise.
  explicit PdfiumRenderDoc(const QByteArray& bytes, const QByteArray& password = {});
  // The renderer of an open document (PdfiumDocument::open_file reads a file in pieces, so
  // a whole-document batch holds no copy of it). Takes the document over.
  explicit PdfiumRenderDoc(PdfiumDocument doc);
  ~PdfiumRenderDoc() override;

  QString name() const override { return QStringLiteral("pdfium"); }
  int page_count() override;
  QSizeF page_size(int index) override;
  QImage render(int index, double scale) override;
  void close() override;

  // Whether the form-fill environment is in place (false: fields are not drawn by it).
  bool has_forms() const { return doc_.form() != nullptr; }

private:
  PdfiumDocument doc_;
};

// The renderer of the selected engine: its name and how to open a document with it.
struct RenderDocClass {
  QString name;
  std::unique_ptr<RenderDoc> (*open)(const QByteArray& bytes, const QByteArray& password);
};

// The renderer of the engine named by engine_name() ("pdfium" by default). Throws
// MorvenaError when that engine has no renderer in this build.
RenderDocClass get_render_doc_class();
