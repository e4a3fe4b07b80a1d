/*
 * Has PDFium decode a single image by wrapping it in a throwaway one-page document. qpdf builds
 * and writes that document in memory, PDFium loads it and gives the bitmap of its one image
 * object, and the rows are repacked as tight grey or RGB samples, with any alpha kept apart.
 */
#include "core/redaction/pdfium_pixels.h"

#include "core/document/qpdf_io.h"
#include "core/render/pdfium_api.h"
#include "core/render/pdfium_lock.h"

#include <QByteArray>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace redaction {

std::optional<Pixels> pdfium_pixels(QPDFObjectHandle image) {
  try {
    QPDF one;
    one.emptyPDF();
    QPDFObjectHandle copy = one.copyForeignObject(image);
    QPDFObjectHandle page = one.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 1 1] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im", copy);
    // The page draws nothing but the image, so page object 0 below has to be it.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&one, "q 1 0 0 1 0 0 cm /Im Do Q\n"));
    QPDFPageDocumentHelper(one).addPage(QPDFPageObjectHelper(page), false);
    const QByteArray bytes = write_qpdf(one);

    // Taken only once qpdf's part is done. Declared before the document, page and bitmap handles,
    // it is destroyed after them, so they are closed with the lock still held.
    PdfiumGuard lock(PDFIUM_LOCK);
    PdfiumDocument doc(bytes);
    PageHandle loaded(FPDF_LoadPage(doc.get(), 0));
    if (!loaded || FPDFPage_CountObjects(loaded.get()) < 1)
      return std::nullopt;
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(loaded.get(), 0);
    if (!object || FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_IMAGE)
      return std::nullopt;
    BitmapHandle bitmap(FPDFImageObj_GetBitmap(object));
    if (!bitmap)
      return std::nullopt;
    Pixels out;
    out.width = FPDFBitmap_GetWidth(bitmap.get());
    out.height = FPDFBitmap_GetHeight(bitmap.get());
    const int stride = FPDFBitmap_GetStride(bitmap.get());
    const int format = FPDFBitmap_GetFormat(bitmap.get());
    const auto* data = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap.get()));
    if (!data || out.width <= 0 || out.height <= 0)
      return std::nullopt;
    // Bytes per pixel; 0 marks a bitmap format that is not read here.
    const int step = format == FPDFBitmap_Gray                                ? 1
                     : format == FPDFBitmap_BGR                               ? 3
                     : format == FPDFBitmap_BGRx || format == FPDFBitmap_BGRA ? 4
                                                                              : 0;
    if (step == 0)
      return std::nullopt;
    out.components = step == 1 ? 1 : 3;
    out.samples.reserve(size_t(out.width) * size_t(out.height) * size_t(out.components));
    for (int y = 0; y < out.height; ++y) {
      // PDFium may pad its rows, so each starts at a multiple of the stride, not of the width.
      const unsigned char* row = data + size_t(y) * size_t(stride);
      for (int x = 0; x < out.width; ++x) {
        const unsigned char* p = row + size_t(x) * size_t(step);
        if (step == 1) {
          out.samples.push_back(char(p[0]));
          continue;
        }
        // PDFium stores blue first; the samples go out as red, green, blue.
        out.samples.push_back(char(p[2]));
        out.samples.push_back(char(p[1]));
        out.samples.push_back(char(p[0]));
        // The fourth byte of BGRx carries no alpha, so `alpha` stays empty for it.
        if (format == FPDFBitmap_BGRA)
          out.alpha.push_back(char(p[3]));
      }
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

} // namespace redaction
