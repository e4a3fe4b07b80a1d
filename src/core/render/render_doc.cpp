#include "core/render/render_doc.h"

#include "core/document/engine.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <cmath>
#include <limits>

namespace {

std::unique_ptr<RenderDoc> open_with_pdfium(const QByteArray& bytes, const QByteArray& password) {
  return std::make_unique<PdfiumRenderDoc>(bytes, password);
}

// Rounds a pixel size up to whole pixels. PDFium reports sizes as floats while callers
// compute scales from doubles (300 px / 595.276 pt), so a product a hair above a whole
// number is floating-point noise, not a partial pixel.
double round_up(double pixels) { return std::ceil(pixels - 1e-3); }

// Loads a page with its form view attached; the form view is detached before the page
// closes, as PDFium requires. Caller holds PDFIUM_LOCK for the object's whole life.
class LoadedPage {
public:
  LoadedPage(FPDF_DOCUMENT doc, FPDF_FORMHANDLE form, int index)
      : page_(FPDF_LoadPage(doc, index)), form_(form) {
    if (!page_)
      throw PdfiumError(QStringLiteral("PDFium: ") +
                        fill(tr("pagina {} non caricabile"), {QString::number(index + 1)}));
    if (form_)
      FORM_OnAfterLoadPage(page_.get(), form_);
  }
  ~LoadedPage() {
    if (form_)
      FORM_OnBeforeClosePage(page_.get(), form_);
  }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;
  FPDF_PAGE get() const { return page_.get(); }

private:
  PageHandle page_;
  FPDF_FORMHANDLE form_;
};

} // namespace

PdfiumRenderDoc::PdfiumRenderDoc(const QByteArray& bytes, const QByteArray& password)
    : doc_(bytes, password) {
  doc_.init_forms(); // without forms the page still renders
}

PdfiumRenderDoc::PdfiumRenderDoc(PdfiumDocument doc) : doc_(std::move(doc)) {
  doc_.init_forms();
}

PdfiumRenderDoc::~PdfiumRenderDoc() { close(); }

int PdfiumRenderDoc::page_count() {
  PdfiumGuard lock(PDFIUM_LOCK);
  return doc_ ? FPDF_GetPageCount(doc_.get()) : 0;
}

QSizeF PdfiumRenderDoc::page_size(int index) {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (index < 0 || index >= page_count())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(index + 1)}));
  PageHandle page(FPDF_LoadPage(doc_.get(), index));
  if (!page)
    throw PdfiumError(QStringLiteral("PDFium: ") +
                      fill(tr("pagina {} non caricabile"), {QString::number(index + 1)}));
  return QSizeF(FPDF_GetPageWidthF(page.get()), FPDF_GetPageHeightF(page.get()));
}

QImage PdfiumRenderDoc::render(int index, double scale) {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (index < 0 || index >= page_count())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(index + 1)}));
  if (!(scale > 0) || !std::isfinite(scale))
    throw ArgumentError(fill(tr("scala non valida: {}"), {QString::number(scale)}));

  LoadedPage page(doc_.get(), doc_.form(), index);
  const double wf = round_up(FPDF_GetPageWidthF(page.get()) * scale);
  const double hf = round_up(FPDF_GetPageHeightF(page.get()) * scale);
  // Sizes are ints and a row of three bytes a pixel must fit one: beyond that the cast
  // below would overflow. Anything smaller that PDFium cannot allocate fails just after.
  constexpr double limit = std::numeric_limits<int>::max() / 4;
  if (!(wf >= 1 && hf >= 1) || wf * 3 > limit || hf > limit)
    throw PdfiumError(
        QStringLiteral("PDFium: ") +
        fill(tr("immagine troppo grande ({} x {})"), {QString::number(wf), QString::number(hf)}));
  const int w = static_cast<int>(wf);
  const int h = static_cast<int>(hf);

  BitmapHandle bitmap(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
  if (!bitmap)
    throw PdfiumError(QStringLiteral("PDFium: ") + fill(tr("bitmap {} x {} non creata"),
                                                        {QString::number(w), QString::number(h)}));
  FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFF);
  // Reversed byte order: PDFium writes R, G, B instead of its native B, G, R.
  const int flags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;
  FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, w, h, 0, flags);
  if (doc_.form())
    FPDF_FFLDraw(doc_.form(), bitmap.get(), page.get(), 0, 0, w, h, 0, flags);

  // A row may be longer than 3 * w bytes: pass the stride. The buffer dies with the
  // bitmap, so copy it before the handle goes.
  const QImage view(static_cast<const uchar*>(FPDFBitmap_GetBuffer(bitmap.get())),
                    FPDFBitmap_GetWidth(bitmap.get()), FPDFBitmap_GetHeight(bitmap.get()),
                    FPDFBitmap_GetStride(bitmap.get()), QImage::Format_RGB888);
  QImage copy = view.copy();
  if (copy.isNull())
    throw PdfiumError(fill(tr("memoria insufficiente per l'immagine {} x {}"),
                           {QString::number(w), QString::number(h)}));
  return copy;
}

void PdfiumRenderDoc::close() { doc_.close(); }

RenderDocClass get_render_doc_class() {
  const QString engine = engine_name();
  if (engine == QLatin1String("pdfium"))
    return RenderDocClass{QStringLiteral("pdfium"), &open_with_pdfium};
  throw MorvenaError(fill(
      tr("motore '{}' non disponibile (MORVENA_ENGINE): l'unico motore è 'pdfium'"), {engine}));
}
