// The one process-wide lock around PDFium, and owners for PDFium handles.
//
// PDFium keeps global state and is not safe to use from two threads at once, even on
// separate documents. Every PDFium call, including the release of a handle, runs while
// PDFIUM_LOCK is held. It is recursive because functions that hold it call others that
// take it again. Never wait for the render worker while holding it.
#pragma once

#include "core/render/pdfium_api.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>

extern std::recursive_mutex PDFIUM_LOCK;

using PdfiumGuard = std::lock_guard<std::recursive_mutex>;

// Initialises PDFium once per process (thread-safe) and arranges its release at exit.
// Every owner below and every loader calls it; calling it again does nothing.
void pdfium_init();

namespace pdfium_detail {
template <typename H, void (*Close)(H)> struct Closer {
  void operator()(H h) const {
    if (h) {
      PdfiumGuard lock(PDFIUM_LOCK);
      Close(h);
    }
  }
};
} // namespace pdfium_detail

// A move-only owner of one PDFium handle; releases it under PDFIUM_LOCK from any thread.
template <typename T, void (*Close)(T*)>
using PdfiumHandle = std::unique_ptr<T, pdfium_detail::Closer<T*, Close>>;

using PageHandle = PdfiumHandle<fpdf_page_t__, FPDF_ClosePage>;
using TextPageHandle = PdfiumHandle<fpdf_textpage_t__, FPDFText_ClosePage>;
using BitmapHandle = PdfiumHandle<fpdf_bitmap_t__, FPDFBitmap_Destroy>;
// Only for page objects that were never inserted into a page: inserted ones belong to it.
using PageObjectHandle = PdfiumHandle<fpdf_pageobject_t__, FPDFPageObj_Destroy>;

// A PDFium document opened from bytes in memory or from a file. PDFium reads objects from
// its source on demand, so the owner keeps the bytes (or the open file) for the document's
// whole life. Optionally carries a form-fill environment so that AcroForm fields are drawn.
// Not copyable; movable.
class PdfiumDocument {
public:
  PdfiumDocument();
  // Opens the bytes (takes the lock). Throws PdfiumError, or PasswordError when PDFium
  // reports a missing or wrong password.
  explicit PdfiumDocument(QByteArray bytes, const QByteArray& password = {});
  // Opens the file at `path`, which PDFium then reads in pieces as it needs them (nothing
  // of the file is held in memory by the program; the file stays open until close()).
  // The file must not change while the document is open. Throws MorvenaError when the file
  // cannot be opened, PasswordError and PdfiumError as above.
  static PdfiumDocument open_file(const QString& path, const QByteArray& password = {});
  ~PdfiumDocument();
  PdfiumDocument(PdfiumDocument&& other) noexcept;
  PdfiumDocument& operator=(PdfiumDocument&& other) noexcept;
  PdfiumDocument(const PdfiumDocument&) = delete;
  PdfiumDocument& operator=(const PdfiumDocument&) = delete;

  FPDF_DOCUMENT get() const { return doc_; }
  explicit operator bool() const { return doc_ != nullptr; }

  // Sets up the form-fill environment; returns false (and renders without forms) when
  // PDFium refuses. Caller holds the lock or not: it is taken here.
  bool init_forms();
  FPDF_FORMHANDLE form() const { return form_; }

  // Releases the form environment and the document under the lock. Safe to call twice.
  void close();

private:
  struct FileSource;
  QByteArray bytes_;
  std::unique_ptr<FileSource> file_; // outlives doc_: PDFium reads through it until closed
  FPDF_DOCUMENT doc_ = nullptr;
  std::unique_ptr<FPDF_FORMFILLINFO> form_info_;
  FPDF_FORMHANDLE form_ = nullptr;
};

// Text for PDFium's last error code, for messages, in the interface language; a failure PDFium
// gives no reason for reads as a damaged file, never as "no error".
QString pdfium_error_text(unsigned long code);
