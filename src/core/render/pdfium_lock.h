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

// A PDFium document opened from bytes in memory. PDFium reads objects from the buffer on
// demand, so the owner keeps the bytes for the document's whole life. Optionally carries
// a form-fill environment so that AcroForm fields are drawn. Not copyable; movable.
class PdfiumDocument {
public:
  PdfiumDocument() = default;
  // Opens the bytes (takes the lock). Throws PdfiumError, or PasswordError when PDFium
  // reports a missing or wrong password.
  explicit PdfiumDocument(QByteArray bytes, const QByteArray& password = {});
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
  QByteArray bytes_;
  FPDF_DOCUMENT doc_ = nullptr;
  std::unique_ptr<FPDF_FORMFILLINFO> form_info_;
  FPDF_FORMHANDLE form_ = nullptr;
};

// Text for PDFium's last error code, for messages, in the interface language; a failure PDFium
// gives no reason for reads as a damaged file, never as "no error".
QString pdfium_error_text(unsigned long code);
