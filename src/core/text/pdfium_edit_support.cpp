/*
 * Shared helpers for editing pages through PDFium: rendering to a tightly packed grey image and
 * measuring it, reading page text, loading a page, adding a text object and saving the document to
 * bytes. An edit loads its page, changes the page's objects and ends in save_edited_page, which
 * regenerates the content stream before saving. Rendering reports failure as nullopt, while the
 * loading, adding and saving steps throw.
 */
#include "core/text/pdfium_edit_support.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace text_edit {

// The box is half-open and clipped to the image. Pixels from 200 to 250 give 50; a uniform box
// gives 0, and so does one that is empty after clipping.
int GreyImage::contrast(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  if (x0 >= x1 || y0 >= y1)
    return 0;
  int lo = 255, hi = 0;
  for (int y = y0; y < y1; ++y) {
    const unsigned char* row = pixels.data() + size_t(y) * size_t(width);
    for (int x = x0; x < x1; ++x) {
      lo = std::min<int>(lo, row[x]);
      hi = std::max<int>(hi, row[x]);
    }
  }
  return hi - lo;
}

// Rows are joined without padding. Clipping can make the result shorter than the requested box, so
// its length follows the visible part.
QByteArray GreyImage::box_bytes(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  QByteArray out;
  if (x0 >= x1 || y0 >= y1)
    return out;
  out.reserve((x1 - x0) * (y1 - y0));
  for (int y = y0; y < y1; ++y)
    out.append(reinterpret_cast<const char*>(pixels.data()) + size_t(y) * size_t(width) + x0,
               x1 - x0);
  return out;
}

std::optional<GreyImage> render_grey(FPDF_PAGE page, double scale) {
  // The small subtraction keeps rounding noise from adding a pixel: 1190.0000000001 becomes 1190,
  // not 1191.
  const double wf = std::ceil(FPDF_GetPageWidthF(page) * scale - 1e-6);
  const double hf = std::ceil(FPDF_GetPageHeightF(page) * scale - 1e-6);
  constexpr double limit = 1 << 15;
  // Written as a negated comparison so that NaN is refused too, before the conversion to int.
  if (!(wf >= 1 && hf >= 1) || wf > limit || hf > limit)
    return std::nullopt;
  const int w = int(wf), h = int(hf);
  BitmapHandle bitmap(FPDFBitmap_CreateEx(w, h, FPDFBitmap_Gray, nullptr, 0));
  if (!bitmap)
    return std::nullopt;
  // Rendering draws over what the bitmap holds, so it must be white first for empty areas to read
  // as 255.
  if (!FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFF))
    return std::nullopt;
  FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, w, h, 0, FPDF_ANNOT);
  const auto* buffer = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = FPDFBitmap_GetStride(bitmap.get());
  if (!buffer || stride < w)
    return std::nullopt;
  GreyImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(size_t(w) * size_t(h));
  // Bitmap rows may be wider than the page, so each is copied from its stride offset into a row of
  // exactly w bytes, the layout the GreyImage methods index by.
  for (int y = 0; y < h; ++y)
    std::copy_n(buffer + size_t(y) * size_t(stride), w, image.pixels.data() + size_t(y) * w);
  return image;
}

QString text_page_text(FPDF_TEXTPAGE text_page) {
  // PDFium reports an error as -1, which is treated here like a page without text.
  const int n = std::max(0, FPDFText_CountChars(text_page));
  if (n == 0)
    return {};
  std::vector<unsigned short> buf(size_t(n) + 1, 0);
  const int got = FPDFText_GetText(text_page, 0, n, buf.data());
  // The count includes the terminating zero.
  const int len = std::clamp(got - 1, 0, n);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), len);
}

namespace {
// Deriving from the PDFium struct lets write_block cast the pointer it receives back to the writer
// and reach its buffer.
struct ByteWriter : FPDF_FILEWRITE {
  QByteArray out;
};

int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
  auto* writer = static_cast<ByteWriter*>(self);
  if (size > 0)
    writer->out.append(static_cast<const char*>(data), qsizetype(size));
  // A nonzero return tells PDFium to go on writing.
  return 1;
}
} // namespace

QByteArray save_to_bytes(FPDF_DOCUMENT doc) {
  ByteWriter writer;
  writer.version = 1;
  writer.WriteBlock = &write_block;
  if (!FPDF_SaveAsCopy(doc, &writer, FPDF_NO_INCREMENTAL) || writer.out.isEmpty())
    throw PdfiumError(tr("PDFium: salvataggio del documento modificato fallito"));
  return writer.out;
}

PageHandle load_edit_page(const PdfiumDocument& doc, int page_index) {
  // The index counts from zero but the message counts from one: index 4 is reported as page 5.
  if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  PageHandle page(FPDF_LoadPage(doc.get(), page_index));
  if (!page)
    throw PdfiumError(
        fill(tr("PDFium: pagina {} non caricabile"), {QString::number(page_index + 1)}));
  return page;
}

namespace {
// Rounds down and clamps: 0.5 gives 127, and 1.2 gives 255.
unsigned int channel(double v) { return unsigned(std::clamp(std::floor(v * 255), 0.0, 255.0)); }
} // namespace

void add_text_object(FPDF_DOCUMENT doc, FPDF_PAGE page, FPDF_FONT font, double size,
                     const QString& text, const std::array<double, 3>& color,
                     const std::array<double, 6>& matrix, const std::vector<float>& positions) {
  // The handle owns the object until the page accepts it, so a throw on the way frees it.
  PageObjectHandle object(FPDFPageObj_CreateTextObj(doc, font, float(size)));
  if (!object)
    throw MorvenaError(tr("caricamento font fallito"));
  if (!FPDFText_SetText(object.get(), reinterpret_cast<FPDF_WIDESTRING>(text.utf16())))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  // Empty positions leave the spacing to the font's own advances.
  if (!positions.empty() &&
      !FPDFText_SetPositions(object.get(), positions.data(), positions.size()))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  FPDFPageObj_SetFillColor(object.get(), channel(color[0]), channel(color[1]), channel(color[2]),
                           255);
  FPDFPageObj_Transform(object.get(), matrix[0], matrix[1], matrix[2], matrix[3], matrix[4],
                        matrix[5]);
  if (!FPDFPage_InsertObject(page, object.get()))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  object.release(); // the page owns it now
}

QByteArray save_edited_page(FPDF_DOCUMENT doc, FPDF_PAGE page) {
  // Changes to page objects reach the saved file only once they are written into the content
  // stream, so this must precede the save.
  if (!FPDFPage_GenerateContent(page))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  return save_to_bytes(doc);
}

} // namespace text_edit
