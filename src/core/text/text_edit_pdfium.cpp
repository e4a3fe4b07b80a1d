#include "core/text/text_edit_pdfium.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "core/text/content_shift.h"
#include "core/text/font_reuse.h"
#include "core/text/own_font_text.h"
#include "core/text/page_font_sharing.h"
#include "core/text/pdfium_edit_support.h"
#include "core/text/shaped_replacement.h"
#include "core/text/show_splice.h"
#include "core/text/text_spans.h"
#include "core/text/vertical_text.h"

#include <QFile>
#include <cmath>

namespace text_edit {
namespace {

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

// The page's own text objects that draw the same as `object` (same matrix, same bounds), in
// page order; `object` among them unless it lies inside a Form XObject. PDFium's text page
// keeps only the first of such copies, so they are found among the page objects.
std::vector<int> copies_of(FPDF_PAGE page, FPDF_PAGEOBJECT object) {
  std::vector<int> out;
  FS_MATRIX m{};
  float l = 0, b = 0, r = 0, t = 0;
  if (!FPDFPageObj_GetMatrix(object, &m) || !FPDFPageObj_GetBounds(object, &l, &b, &r, &t))
    return out;
  const int n = std::max(0, FPDFPage_CountObjects(page));
  for (int i = 0; i < n; ++i) {
    FPDF_PAGEOBJECT other = FPDFPage_GetObject(page, i);
    if (other == object) {
      out.push_back(i);
      continue;
    }
    FS_MATRIX om{};
    float ol = 0, ob = 0, orr = 0, ot = 0;
    if (!other || FPDFPageObj_GetType(other) != FPDF_PAGEOBJ_TEXT ||
        !FPDFPageObj_GetMatrix(other, &om) || !FPDFPageObj_GetBounds(other, &ol, &ob, &orr, &ot))
      continue;
    const bool same_matrix = std::abs(om.a - m.a) < 1e-3 && std::abs(om.b - m.b) < 1e-3 &&
                             std::abs(om.c - m.c) < 1e-3 && std::abs(om.d - m.d) < 1e-3 &&
                             std::abs(om.e - m.e) < 0.05 && std::abs(om.f - m.f) < 0.05;
    if (same_matrix && std::abs(ol - l) <= 0.5 && std::abs(ob - b) <= 0.5 &&
        std::abs(orr - r) <= 0.5 && std::abs(ot - t) <= 0.5)
      out.push_back(i);
  }
  return out;
}

// The text object a span record stands for. A page may draw the same text twice at one place
// with one copy clipped away or painted over: the copy that shows is the one the user sees and
// means. It is told on a page loaded for that test alone, so that the page edited afterwards
// keeps every colour and the order of its objects. Caller holds the lock.
FPDF_PAGEOBJECT target_object(const PdfiumDocument& doc, int page_index, FPDF_PAGE page,
                              const Span& span) {
  FPDF_PAGEOBJECT first = object_at_origin(page, span.origin);
  if (!first)
    return nullptr;
  const std::vector<int> copies = copies_of(page, first);
  if (copies.size() <= 1)
    return first;
  PageHandle probe = load_edit_page(doc, page_index);
  std::vector<FPDF_PAGEOBJECT> probe_objects;
  for (int i : copies)
    probe_objects.push_back(FPDFPage_GetObject(probe.get(), i));
  if (std::find(probe_objects.begin(), probe_objects.end(), nullptr) != probe_objects.end())
    return first;
  const int k = first_showing(probe.get(), probe_objects, span.bbox);
  return FPDFPage_GetObject(page, copies[size_t(k)]);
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

} // namespace

QVariantList page_span_records(const PdfiumDocument& doc, int page_index) {
  PdfiumGuard lock(PDFIUM_LOCK);
  PageHandle page = load_edit_page(doc, page_index);
  const double height = FPDF_GetPageHeightF(page.get());
  QVariantList out;
  for (const Span& s : page_spans(page.get(), height))
    out.append(page_span_record(s));
  return out;
}

QVariantList page_span_records(const QByteArray& data, int page_index) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  QVariantList out = page_span_records(doc, page_index);
  doc.close();
  return out;
}

std::optional<QVariantMap> find_span_at(const PdfiumDocument& doc, int page_index, double x,
                                        double y) {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
    return std::nullopt;
  PageHandle page(FPDF_LoadPage(doc.get(), page_index));
  if (!page)
    return std::nullopt;
  const double height = FPDF_GetPageHeightF(page.get());
  if (const std::optional<Span> s = span_at(page.get(), height, x, y))
    return span_record(*s);
  return std::nullopt;
}

std::optional<QVariantMap> find_span_at(const QByteArray& data, int page_index, double x,
                                        double y) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  std::optional<QVariantMap> out = find_span_at(doc, page_index, x, y);
  doc.close();
  return out;
}

namespace {

// The page's own font turned out not to be the object's (two fonts of one name).
struct OwnFontRefused {};

// A rewrite in the page's own font, written in the place of the operator that drew the old
// text, every other byte of the page kept (further lines after it, when nothing below has to
// make room for them); nullopt when that cannot be done (the page's objects are then
// generated again instead).
std::optional<QByteArray> own_font_in_place(
    const QByteArray& data, int page_index, const Span& span, const QStringList& lines,
    const std::vector<std::shared_ptr<const ReusableFont>>& own_fonts, bool vertical) {
  if (lines.isEmpty() || lines.front().trimmed().isEmpty() || (vertical && lines.size() > 1))
    return std::nullopt;
  SpliceCodes codes;
  {
    pdfium_init();
    PdfiumGuard lock(PDFIUM_LOCK);
    PdfiumDocument doc(data);
    PageHandle page = load_edit_page(doc, page_index);
    FPDF_PAGEOBJECT target = target_object(doc, page_index, page.get(), span);
    if (!target)
      return std::nullopt;
    const std::shared_ptr<const ReusableFont> own = font_of_object(target, own_fonts);
    if (!own)
      return std::nullopt;
    const TextDirection dir = text_direction(target);
    const double step = span.size * 1.2;
    if (lines.size() > 1) {
      // Further lines go in place only when nothing below has to make room for them: the
      // page's other objects are then not written again.
      const double extra = double(lines.size() - 1) * step * std::abs(dir.vy);
      PageHandle probe = load_edit_page(doc, page_index);
      try {
        if (extra != 0 && !span.bbox.isNull() &&
            shift_below(probe.get(), FPDF_GetPageHeightF(probe.get()), span.bbox.bottom() - 1.0,
                        extra, true, span.bbox.left(), span.bbox.right()))
          return std::nullopt;
      } catch (const MorvenaError&) {
        return std::nullopt; // the page is rewritten whole, which says so
      }
    }
    // A column's characters are not placed along the baseline the old ones are measured on:
    // its codes follow each other at the font's own (vertical) advances.
    std::vector<PlacedChar> old;
    if (!vertical)
      if (TextPageHandle tp{FPDFText_LoadPage(page.get())})
        old = object_chars(tp.get(), target, span.origin, dir);
    for (qsizetype k = 0; k < lines.size(); ++k) {
      const QString& line = lines.at(k);
      if (line.trimmed().isEmpty())
        continue; // kept as space: the next line stays one step lower
      const std::optional<std::vector<CodedPiece>> pieces = own->encode(line);
      if (!pieces)
        return std::nullopt;
      const CodedLine coded =
          place_line(*own, *pieces, line, span.size, k == 0 ? old : std::vector<PlacedChar>{});
      if (coded.codes.empty()) {
        if (k == 0)
          return std::nullopt;
        continue;
      }
      std::vector<double> x{vertical ? 0.0 : coded.x0};
      for (float p : coded.positions)
        x.push_back(vertical ? 0.0 : coded.x0 + double(p));
      if (k == 0) {
        codes.codes = coded.codes;
        codes.advances = coded.advances;
        codes.x = std::move(x);
      } else {
        codes.further.push_back({coded.codes, coded.advances, std::move(x), double(k) * step});
      }
    }
    codes.two_byte = own->two_byte();
    codes.width_of = [own](unsigned code) { return own->code_width(code); };
    codes.vertical = vertical;
    page.reset();
    doc.close();
  }
  return splice_show_text(data, page_index, span.origin, span.rawfont, codes);
}

Replacement replace_in(const QByteArray& data, int page_index, const QVariantMap& record,
                       const QString& new_text, const EmbeddedFonts& embedded_fonts,
                       const DocumentCodePoints& document_points, bool allow_own) {
  const Span span = span_from_record(record);
  const QStringList lines = lines_of(new_text);
  Replacement result;
  result.font = span.font;
  // Metrics and the write test take the lock themselves; settle them before holding it.
  std::optional<QByteArray> embedded;
  QByteArray program;
  QString mark; // of the catalogue font's shared subsets; empty for an embedded font
  // The page's own font of the span, when the document's font can be written again.
  const std::vector<std::shared_ptr<const ReusableFont>> own_fonts =
      lines.isEmpty() ? std::vector<std::shared_ptr<const ReusableFont>>{}
                      : page_reusable_fonts(data, page_index, span.rawfont);
  const bool shaped_text = needs_shaping(new_text);
  // Text set in columns is written in columns again, through the shaping chain's fonts made
  // vertical (the page's own font is written by code along a line only).
  const bool vertical = !lines.isEmpty() && font_writes_vertically(data, page_index, span.rawfont);
  bool own_can_write = allow_own && !own_fonts.empty() && !shaped_text;
  for (const auto& f : own_fonts)
    for (const QString& line : lines)
      own_can_write = own_can_write && f->encode(line).has_value();
  if (own_can_write)
    if (std::optional<QByteArray> bytes =
            own_font_in_place(data, page_index, span, lines, own_fonts, vertical)) {
      result.bytes = std::move(*bytes);
      result.used_original = true;
      result.font.clear();
      return result;
    }
  // New objects of the page's own font are placed along a line only.
  own_can_write = own_can_write && !vertical;
  // Text the catalogue font draws alone, left to right, goes in as PDFium text objects of
  // its shared subset; anything else through the shaping chain, drawn over the page.
  std::vector<ShapedLine> shaped;
  bool draw_shaped = false;
  if (!lines.isEmpty() && !own_can_write) {
    embedded = shaped_text || vertical ? std::nullopt
                                       : usable_embedded(embedded_fonts, span.rawfont, new_text);
    if (embedded) {
      program = *embedded;
      result.used_original = true;
      result.font.clear();
    } else {
      result.font = span.font.isEmpty() ? DEFAULT_FONT() : span.font;
      shaped = shape_lines_or_refuse(lines, result.font, span.size);
      draw_shaped = vertical || !single_font_ltr(shaped, result.font);
    }
    if (!embedded && !draw_shaped) {
      QFile file(font_file(span.font));
      if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        throw MorvenaError(tr("caricamento font fallito"));
      result.font = span.font.isEmpty() ? DEFAULT_FONT() : span.font;
      mark = shared_font_mark(result.font, file.fileName());
      program = catalogue_subset(file.fileName(), file.readAll(), new_text,
                                 shared_code_points(data, page_index, mark, document_points));
    }
  }

  ShapedPlacement placement;
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  {
    FontHandle font; // outlives the page: the new text objects refer to it until the save
    PageHandle page = load_edit_page(doc, page_index);
    const double height = FPDF_GetPageHeightF(page.get());
    FPDF_PAGEOBJECT target = target_object(doc, page_index, page.get(), span);
    if (!target)
      throw MorvenaError(tr("frammento di testo non più individuabile"));
    // New lines follow the object's own direction (rotated text stays rotated); the content
    // below moves by the height the extra lines take on the page.
    const TextDirection dir = text_direction(target);
    const double step = span.size * 1.2;
    // The new lines in the object's own font, made before the object goes: the font lives as
    // long as an object uses it.
    std::vector<PageObjectHandle> own_objects;
    if (own_can_write) {
      const std::shared_ptr<const ReusableFont> own = font_of_object(target, own_fonts);
      std::vector<PlacedChar> old_chars;
      if (TextPageHandle tp{FPDFText_LoadPage(page.get())})
        old_chars = object_chars(tp.get(), target, span.origin, dir);
      for (qsizetype k = 0; own && k < lines.size(); ++k) {
        const QString& line = lines.at(k);
        if (line.trimmed().isEmpty())
          continue;
        const std::optional<std::vector<CodedPiece>> pieces = own->encode(line);
        if (!pieces) {
          own_objects.clear();
          break;
        }
        const CodedLine coded = place_line(*own, *pieces, line, span.size,
                                           k == 0 ? old_chars : std::vector<PlacedChar>{});
        if (coded.codes.empty())
          continue;
        const double down = double(k) * step;
        own_objects.push_back(coded_text_object(
            doc.get(), FPDFTextObj_GetFont(target), span.size, coded, span.color,
            {dir.ux, dir.uy, dir.vx, dir.vy, span.origin.x() - down * dir.vx + coded.x0 * dir.ux,
             span.origin.y() - down * dir.vy + coded.x0 * dir.uy}));
      }
      if (own && !own_objects.empty()) {
        result.used_original = true;
        result.font.clear();
      } else {
        throw OwnFontRefused();
      }
    }
    const double extra = lines.size() > 1 && !span.bbox.isNull() && !vertical
                             ? double(lines.size() - 1) * step * std::abs(dir.vy)
                             : 0.0;
    if (!FPDFPage_RemoveObject(page.get(), target))
      throw MorvenaError(tr("impossibile rimuovere il testo originale"));
    PageObjectHandle(target).reset();
    if (extra != 0)
      result.shifted = shift_below(page.get(), height, span.bbox.bottom() - 1.0, extra, true,
                                   span.bbox.left(), span.bbox.right())
                           .has_value();
    if (own_can_write) {
      for (PageObjectHandle& object : own_objects)
        if (FPDFPage_InsertObject(page.get(), object.get()))
          object.release(); // the page owns it now
        else
          throw MorvenaError(tr("rigenerazione contenuto fallita"));
    } else if (draw_shaped && vertical) {
      // The pen of the old column's first glyph: its centre line, the vertical origin above
      // the baseline PDFium reports.
      placement =
          ShapedPlacement{QPointF(span.bbox.isNull() ? span.origin.x() : span.bbox.center().x(),
                                  span.origin.y() + VERTICAL_ORIGIN_EM * span.size),
                          1,
                          0,
                          0,
                          1,
                          step,
                          0,
                          span.size,
                          span.color,
                          true};
    } else if (draw_shaped) {
      placement = ShapedPlacement{
          span.origin, dir.ux,    dir.uy, dir.vx, dir.vy, step, span.bbox.right() - span.origin.x(),
          span.size,   span.color};
    } else if (!lines.isEmpty()) {
      font.reset(FPDFText_LoadFont(doc.get(), reinterpret_cast<const uint8_t*>(program.constData()),
                                   uint32_t(program.size()), FPDF_FONT_TRUETYPE, 1));
      if (!font)
        throw MorvenaError(tr("caricamento font fallito"));
      for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines.at(k);
        if (line.trimmed().isEmpty())
          continue; // kept as space: the next line stays one step lower
        const double down = double(k) * step;
        add_text_object(doc.get(), page.get(), font.get(), span.size, line, span.color,
                        {dir.ux, dir.uy, dir.vx, dir.vy, span.origin.x() - down * dir.vx,
                         span.origin.y() - down * dir.vy});
      }
    }
    result.bytes = save_edited_page(doc.get(), page.get());
  }
  doc.close();
  if (draw_shaped)
    result.bytes = lay_shaped_lines(result.bytes, page_index, lines, shaped, placement);
  else if (!lines.isEmpty() && !result.used_original)
    result.bytes = share_page_font(result.bytes, page_index, program, mark);
  return result;
}

} // namespace

Replacement replace_span(const QByteArray& data, int page_index, const QVariantMap& record,
                         const QString& new_text, const EmbeddedFonts& embedded_fonts,
                         const DocumentCodePoints& document_points) {
  try {
    return replace_in(data, page_index, record, new_text, embedded_fonts, document_points, true);
  } catch (const OwnFontRefused&) {
    return replace_in(data, page_index, record, new_text, embedded_fonts, document_points, false);
  }
}

} // namespace text_edit
