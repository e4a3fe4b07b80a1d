#include "core/render/render_doc.h"

#include "core/document/engine.h"
#include "core/platform/errors.h"

#include <cmath>
#include <limits>

namespace {

std::unique_ptr<RenderDoc> _open_pdfium(const QByteArray& bytes, const QByteArray& password) {
  return std::make_unique<PdfiumRenderDoc>(bytes, password);
}

// Rounds a pixel size up to whole pixels. PDFium reports sizes as floats while callers
// compute scales from doubles (300 px / 595.276 pt), so a product a hair above a whole
// number is floating-point noise, not a partial pixel.
double _round_up(double pixels) { return std::ceil(pixels - 1e-3); }

// Loads a page with its form view attached; the form view is detached before the page
// closes, as PDFium requires. Caller holds PDFIUM_LOCK for the object's whole life.
class LoadedPage {
public:
  LoadedPage(FPDF_DOCUMENT doc, FPDF_FORMHANDLE form, int index)
      : _page(FPDF_LoadPage(doc, index)), _form(form) {
    if (!_page)
      throw PdfiumError(QStringLiteral("PDFium: pagina %1 non caricabile: %2")
                            .arg(index)
                            .arg(QLatin1String(pdfium_error_text(FPDF_GetLastError()))));
    if (_form)
      FORM_OnAfterLoadPage(_page.get(), _form);
  }
  ~LoadedPage() {
    if (_form)
      FORM_OnBeforeClosePage(_page.get(), _form);
  }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;
  FPDF_PAGE get() const { return _page.get(); }

private:
  PageHandle _page;
  FPDF_FORMHANDLE _form;
};

} // namespace

PdfiumRenderDoc::PdfiumRenderDoc(const QByteArray& bytes, const QByteArray& password)
    : _doc(bytes, password) {
  _doc.init_forms(); // without forms the page still renders
}

PdfiumRenderDoc::~PdfiumRenderDoc() { close(); }

int PdfiumRenderDoc::page_count() {
  PdfiumGuard lock(PDFIUM_LOCK);
  return _doc ? FPDF_GetPageCount(_doc.get()) : 0;
}

QSizeF PdfiumRenderDoc::page_size(int index) {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (index < 0 || index >= page_count())
    throw ArgumentError(QStringLiteral("pagina %1 fuori intervallo").arg(index));
  PageHandle page(FPDF_LoadPage(_doc.get(), index));
  if (!page)
    throw PdfiumError(QStringLiteral("PDFium: pagina %1 non caricabile").arg(index));
  return QSizeF(FPDF_GetPageWidthF(page.get()), FPDF_GetPageHeightF(page.get()));
}

QImage PdfiumRenderDoc::render(int index, double scale) {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (index < 0 || index >= page_count())
    throw ArgumentError(QStringLiteral("pagina %1 fuori intervallo").arg(index));
  if (!(scale > 0) || !std::isfinite(scale))
    throw ArgumentError(QStringLiteral("scala non valida: %1").arg(scale));

  LoadedPage page(_doc.get(), _doc.form(), index);
  const double wf = _round_up(FPDF_GetPageWidthF(page.get()) * scale);
  const double hf = _round_up(FPDF_GetPageHeightF(page.get()) * scale);
  // Sizes are ints and a row of three bytes a pixel must fit one: beyond that the cast
  // below would overflow. Anything smaller that PDFium cannot allocate fails just after.
  constexpr double limit = std::numeric_limits<int>::max() / 4;
  if (!(wf >= 1 && hf >= 1) || wf * 3 > limit || hf > limit)
    throw PdfiumError(QStringLiteral("PDFium: immagine troppo grande (%1 x %2)").arg(wf).arg(hf));
  const int w = static_cast<int>(wf);
  const int h = static_cast<int>(hf);

  BitmapHandle bitmap(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
  if (!bitmap)
    throw PdfiumError(QStringLiteral("PDFium: bitmap %1 x %2 non creata").arg(w).arg(h));
  FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFF);
  // Reversed byte order: PDFium writes R, G, B instead of its native B, G, R.
  const int flags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;
  FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, w, h, 0, flags);
  if (_doc.form())
    FPDF_FFLDraw(_doc.form(), bitmap.get(), page.get(), 0, 0, w, h, 0, flags);

  // A row may be longer than 3 * w bytes: pass the stride. The buffer dies with the
  // bitmap, so copy it before the handle goes.
  const QImage view(static_cast<const uchar*>(FPDFBitmap_GetBuffer(bitmap.get())),
                    FPDFBitmap_GetWidth(bitmap.get()), FPDFBitmap_GetHeight(bitmap.get()),
                    FPDFBitmap_GetStride(bitmap.get()), QImage::Format_RGB888);
  QImage copy = view.copy();
  if (copy.isNull())
    throw PdfiumError(QStringLiteral("memoria insufficiente per l'immagine %1 x %2").arg(w).arg(h));
  return copy;
}

void PdfiumRenderDoc::close() { _doc.close(); }

RenderDocClass get_render_doc_class() {
  const QString engine = engine_name();
  if (engine == QLatin1String("pdfium"))
    return RenderDocClass{QStringLiteral("pdfium"), &_open_pdfium};
  throw MorvenaError(
      QStringLiteral("motore '%1' non disponibile (MORVENA_ENGINE): l'unico motore è 'pdfium'")
          .arg(engine));
}
