#include "core/text/text_edit_pdfium.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "core/text/content_shift.h"
#include "core/text/pdfium_edit_support.h"
#include "core/text/text_spans.h"

#include <QFile>
#include <cmath>

namespace text_edit {
namespace {

// Caller holds the lock.
PageHandle load_page(const PdfiumDocument& doc, int page_index) {
  if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
    throw ArgumentError(QStringLiteral("pagina %1 fuori intervallo").arg(page_index + 1));
  PageHandle page(FPDF_LoadPage(doc.get(), page_index));
  if (!page)
    throw PdfiumError(QStringLiteral("PDFium: pagina %1 non caricabile").arg(page_index + 1));
  return page;
}

// The text object whose first character lies at `origin` (within half a point).
FPDF_PAGEOBJECT object_at_origin(FPDF_PAGE page, QPointF origin) {
  TextPageHandle tp(FPDFText_LoadPage(page));
  if (!tp)
    return nullptr;
  const int n = std::max(0, FPDFText_CountChars(tp.get()));
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    if (!FPDFText_GetCharOrigin(tp.get(), i, &x, &y))
      continue;
    if (std::abs(x - origin.x()) <= 0.5 && std::abs(y - origin.y()) <= 0.5)
      if (FPDF_PAGEOBJECT obj = FPDFText_GetTextObject(tp.get(), i))
        return obj;
  }
  return nullptr;
}

QStringList lines_of(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
    lines.removeLast();
  return lines;
}

unsigned int channel(double v) { return unsigned(std::clamp(std::floor(v * 255), 0.0, 255.0)); }

} // namespace

QVariantList page_span_records(const QByteArray& data, int page_index) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  QVariantList out;
  {
    PageHandle page = load_page(doc, page_index);
    const double height = FPDF_GetPageHeightF(page.get());
    for (const Span& s : page_spans(page.get(), height))
      out.append(page_span_record(s));
  }
  doc.close();
  return out;
}

std::optional<QVariantMap> find_span_at(const QByteArray& data, int page_index, double x,
                                        double y) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
    return std::nullopt;
  std::optional<QVariantMap> out;
  {
    PageHandle page(FPDF_LoadPage(doc.get(), page_index));
    if (!page)
      return std::nullopt;
    const double height = FPDF_GetPageHeightF(page.get());
    if (const std::optional<Span> s = span_at(page.get(), height, x, y))
      out = span_record(*s);
  }
  doc.close();
  return out;
}

Replacement replace_span(const QByteArray& data, int page_index, const QVariantMap& record,
                         const QString& new_text, const EmbeddedFonts& embedded_fonts) {
  const Span span = span_from_record(record);
  const QStringList lines = lines_of(new_text);
  Replacement result;
  result.font = span.font;
  // Metrics and the write test take the lock themselves; settle them before holding it.
  std::optional<QByteArray> embedded;
  QByteArray program;
  if (!lines.isEmpty()) {
    embedded = usable_embedded(embedded_fonts, span.rawfont, new_text);
    if (embedded) {
      program = *embedded;
      result.used_original = true;
      result.font.clear();
    } else {
      QFile file(font_file(span.font));
      if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        throw MorvenaError(tr("caricamento font fallito"));
      program = file.readAll();
      result.font = span.font.isEmpty() ? DEFAULT_FONT() : span.font;
    }
  }

  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  {
    FontHandle font; // outlives the page: the new text objects refer to it until the save
    PageHandle page = load_page(doc, page_index);
    const double height = FPDF_GetPageHeightF(page.get());
    FPDF_PAGEOBJECT target = object_at_origin(page.get(), span.origin);
    if (!target)
      throw MorvenaError(tr("frammento di testo non più individuabile"));
    // New lines follow the object's own direction (rotated text stays rotated); the content
    // below moves by the height the extra lines take on the page.
    const TextDirection dir = text_direction(target);
    const double step = span.size * 1.2;
    const double extra = lines.size() > 1 && !span.bbox.isNull()
                             ? double(lines.size() - 1) * step * std::abs(dir.vy)
                             : 0.0;
    if (!FPDFPage_RemoveObject(page.get(), target))
      throw MorvenaError(tr("impossibile rimuovere il testo originale"));
    PageObjectHandle(target).reset();
    if (extra != 0)
      result.shifted = shift_below(page.get(), height, span.bbox.bottom() - 1.0, extra).has_value();
    if (!lines.isEmpty()) {
      font.reset(FPDFText_LoadFont(doc.get(), reinterpret_cast<const uint8_t*>(program.constData()),
                                   uint32_t(program.size()), FPDF_FONT_TRUETYPE, 1));
      if (!font)
        throw MorvenaError(tr("caricamento font fallito"));
      for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines.at(k);
        if (line.trimmed().isEmpty())
          continue; // kept as space: the next line stays one step lower
        PageObjectHandle text(FPDFPageObj_CreateTextObj(doc.get(), font.get(), float(span.size)));
        if (!text)
          throw MorvenaError(tr("caricamento font fallito"));
        if (!FPDFText_SetText(text.get(), reinterpret_cast<FPDF_WIDESTRING>(line.utf16())))
          throw MorvenaError(tr("rigenerazione contenuto fallita"));
        FPDFPageObj_SetFillColor(text.get(), channel(span.color[0]), channel(span.color[1]),
                                 channel(span.color[2]), 255);
        const double down = double(k) * step;
        FPDFPageObj_Transform(text.get(), dir.ux, dir.uy, dir.vx, dir.vy,
                              span.origin.x() - down * dir.vx, span.origin.y() - down * dir.vy);
        if (!FPDFPage_InsertObject(page.get(), text.get()))
          throw MorvenaError(tr("rigenerazione contenuto fallita"));
        text.release(); // the page owns it now
      }
    }
    if (!FPDFPage_GenerateContent(page.get()))
      throw MorvenaError(tr("rigenerazione contenuto fallita"));
    result.bytes = save_to_bytes(doc.get());
  }
  doc.close();
  return result;
}

} // namespace text_edit
