/*
 * Stamps page numbers, Bates numbers, headers, footers and watermarks on the pages of a PDF. Each
 * public add function checks its arguments, resolves the font and passes a drawing step to
 * overlay_pages, which opens the document, runs the step on a fresh canvas for each chosen page
 * and lays the marks over or under the content. Text at the edges goes through place_text, which
 * reads and advances the space already taken at that position; the space is stored in the page
 * itself, so later calls continue from it. Watermarks ignore those positions and are centred on
 * the page.
 */
#include "core/tools/page_decorations.h"

#include "core/document/page_list.h"
#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/shaped_text.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_shaping.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <QSet>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace {

enum class Horizontal { Left, Centre, Right };

struct Placement {
  Horizontal horizontal = Horizontal::Centre;
  bool top = false;
};

// The table follows the order of number_positions entry by entry, so the two must change together:
// "In alto a destra" is index 4, which is right and top. An unknown label falls back silently, and
// the fallback itself has to be one of the labels, as it is in both callers.
Placement placement(const QString& label, const QString& fallback) {
  const QStringList& labels = number_positions();
  qsizetype i = labels.indexOf(label);
  if (i < 0)
    i = labels.indexOf(fallback);
  static const Placement table[] = {
      {Horizontal::Centre, false}, {Horizontal::Right, false}, {Horizontal::Left, false},
      {Horizontal::Centre, true},  {Horizontal::Right, true},  {Horizontal::Left, true},
  };
  return table[i];
}

// On a page 595 wide, with text 60 wide and a margin of 36, right-aligned text starts at 499 and
// centred text at 267.5. Centring ignores the margin.
double x_for(Horizontal h, double page_width, double text_width, double margin) {
  switch (h) {
  case Horizontal::Left:
    return margin;
  case Horizontal::Right:
    return page_width - margin - text_width;
  case Horizontal::Centre:
    break;
  }
  return (page_width - text_width) / 2;
}

// The first baseline at the top or the bottom: the fixed defaults, or with a margin the
// bottom baseline that far above the edge and the top one so that the text's top (about 0.8
// of its size above the baseline) keeps that far below the edge.
double baseline_for(bool top, double page_height, const DecorationScope& scope, double size) {
  // On a page 842 high, with a margin of 20 and size 10, the top baseline is 842 - 20 - 8 = 814
  // and the bottom one is 20.
  if (scope.margin)
    return top ? page_height - *scope.margin - 0.8 * size : *scope.margin;
  return top ? page_height - DECORATION_BASELINE_TOP : DECORATION_BASELINE_BOTTOM;
}

// The isfinite test is needed because NaN would pass both comparisons. The page list is not
// checked here: that takes the page count, which overlay_pages knows once the document is open.
void check_scope(const DecorationScope& scope) {
  if (scope.margin &&
      (!std::isfinite(*scope.margin) || *scope.margin < 0 || *scope.margin > DECORATION_MAX_MARGIN))
    throw ArgumentError(tr("Il margine deve essere tra 0 e 300 punti."));
}

// The tool's font: the catalogue key (DEFAULT_FONT when empty) and its canvas name.
struct Font {
  QString key;
  QString name;
};

Font font_of(const QString& key) {
  Font f;
  f.key = key.isEmpty() ? DEFAULT_FONT() : key;
  f.name = rl_font(f.key);
  return f;
}

// The check functions answer with a message, or an empty string when the value is fine; this turns
// a message into an exception.
void require(const QString& problem) {
  if (!problem.isEmpty())
    throw ArgumentError(problem);
}

void check_size(double size) {
  if (!std::isfinite(size) || size < DECORATION_MIN_SIZE || size > DECORATION_MAX_SIZE)
    throw ArgumentError(tr("La dimensione deve essere tra 1 e 200 punti."));
}

// How much of each of the six text positions earlier decorations of a page took, in points
// from the edge (keys "TL", "TC", "TR", "BL", "BC", "BR"). Kept in the page dictionary, so that
// page numbers, a Bates number and a footer at one corner stack instead of overprinting.
using Slots = std::map<QString, double>;
// This name is stored in the documents written. With another name, the space recorded in existing
// files would no longer be found and new text would print over the old.
const char* const SLOTS_KEY = "/MorvenaDecorationSlots";

// The values come from the file, so anything that is not a positive finite number is dropped and
// counts as nothing taken. A page without the key gives an empty map.
Slots read_slots(QPDFPageObjectHelper& page) {
  Slots out;
  QPDFObjectHandle dict = page.getObjectHandle().getKey(SLOTS_KEY);
  if (!dict.isDictionary())
    return out;
  for (const std::string& key : dict.getKeys()) {
    QPDFObjectHandle v = dict.getKey(key);
    // substr(1) drops the slash of the PDF name, so "/BR" becomes "BR"; write_slots puts it back.
    if (v.isNumber() && std::isfinite(v.getNumericValue()) && v.getNumericValue() > 0)
      out[QString::fromStdString(key.substr(1))] = v.getNumericValue();
  }
  return out;
}

// Replaces the whole dictionary, so the map passed in must still contain what read_slots found for
// the other positions. Values are rounded to two decimals.
void write_slots(QPDFPageObjectHelper& page, const Slots& taken_at) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  for (const auto& [key, used] : taken_at)
    dict.replaceKey("/" + key.toStdString(), QPDFObjectHandle::newReal(used, 2));
  page.getObjectHandle().replaceKey(SLOTS_KEY, dict);
}

// Draws `text` on one line at the band or number position of the page, above (or below, at
// the top) what earlier decorations put there, and takes its line from the position.
void place_text(pdfcanvas::Canvas& canvas, Slots& taken_at, const DecorationScope& scope,
                const Font& font, double size, const QString& text, Horizontal h, bool top) {
  const QString slot =
      QString(QLatin1Char(top ? 'T' : 'B')) + QLatin1Char(h == Horizontal::Left    ? 'L'
                                                          : h == Horizontal::Right ? 'R'
                                                                                   : 'C');
  // A position used for the first time is inserted here with 0.
  const double taken = taken_at[slot];
  // Shaped as text boxes are: a header in Hebrew or Chinese shows in the fallback font
  // that has it, in its own order.
  const ShapedLine line = shape_line(text, font.key, size, paragraph_is_rtl(text));
  // PDF coordinates grow upwards, so bottom lines stack up and top lines stack down. If 12 points
  // are taken, a bottom baseline of 20 moves to 32 and a top one of 814 to 802.
  const double baseline = baseline_for(top, canvas.height(), scope, size) + (top ? -taken : taken);
  pdfcanvas::draw_shaped_line(
      canvas, line,
      x_for(h, canvas.width(), line.width, scope.margin.value_or(DECORATION_MARGIN_X)), baseline,
      size);
  // The advance depends on the font size alone, not on the height of the glyphs drawn.
  taken_at[slot] = taken + size * DECORATION_LINE_ADVANCE;
}

// Draws a layer for every page with `draw` (canvas, index, count) and lays the ones that
// received marks over the content, or under it with `under`. The whole document is written
// with compressed streams, also when no page received a layer.
using DrawStep = std::function<void(pdfcanvas::Canvas&, int, int, Slots&)>;

QByteArray overlay_pages(const QByteArray& bytes, const DrawStep& draw, bool under,
                         const DecorationScope& scope) {
  std::unique_ptr<QPDF> pdf = open_qpdf(bytes, QString());
  QByteArray result;
  qpdf_guard([&] {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    const int count = int(pages.size());
    QSet<int> chosen;
    // An empty list selects every page. Indexes are 0-based and checked before anything is drawn,
    // so one bad index fails the whole call; the message shows it 1-based. Duplicates collapse in
    // the set, so no page is decorated twice.
    for (int i : scope.pages) {
      if (i < 0 || i >= count)
        throw ArgumentError(page_out_of_range(i + 1, count));
      chosen.insert(i);
    }
    // Every page's decoration names the same subset of each font.
    auto fonts = std::make_shared<pdfcanvas::FontBook>();
    for (int i = 0; i < count; ++i) {
      // The corners of a media box may come in either order, and its origin need not be 0,0. A box
      // [10 20 605 862] gives a canvas of 595 by 842, and the offset 10,20 goes to lay_form.
      const QPDFObjectHandle::Rectangle r = pages[size_t(i)].getMediaBox().getArrayAsRectangle();
      const double x0 = std::min(r.llx, r.urx), y0 = std::min(r.lly, r.ury);
      const double w = std::fabs(r.urx - r.llx), h = std::fabs(r.ury - r.lly);
      if (!(w > 0) || !(h > 0))
        continue; // a page without area has nowhere to show a decoration
      if (!chosen.isEmpty() && !chosen.contains(i))
        continue;
      pdfcanvas::Canvas canvas(w, h, fonts);
      Slots taken_at = read_slots(pages[size_t(i)]);
      const Slots before = taken_at;
      draw(canvas, i, count, taken_at);
      // A step that drew nothing, such as a skipped first page, leaves the page as it was.
      if (!canvas.has_marks())
        continue;
      // Steps that never touch the positions, as the watermark's does, add no dictionary to the
      // page.
      if (taken_at != before)
        write_slots(pages[size_t(i)], taken_at);
      // The layer is built straight into the document: no separate file to write and parse.
      if (!lay_form(*pdf, pages[size_t(i)], canvas.form_xobject(*pdf), under, x0, y0))
        warn(QStringLiteral("decorazioni: il contenuto della pagina %1 non si legge per intero")
                 .arg(i + 1));
    }
    // Must follow the last page, when the characters used by all the canvases are known, and
    // precede the write.
    fonts->embed_all();
    // A document recovered from a file whose trailer had no /Size would be written with an
    // empty cross-reference stream.
    QPDFObjectHandle trailer = pdf->getTrailer();
    // PDF defines Size as the highest object number plus one, so 40 objects give 41. It comes
    // after the fonts are embedded, so that their objects are counted too.
    if (!trailer.getKey("/Size").isInteger())
      trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(pdf->getObjectCount() + 1));
    result = write_qpdf(*pdf, WriteMode::GenerateObjStm);
  });
  return result;
}

} // namespace

// The order matters: placement uses the index of a label to find its alignment and edge.
const QStringList& number_positions() {
  static const QStringList labels = {
      QStringLiteral("In basso al centro"),  QStringLiteral("In basso a destra"),
      QStringLiteral("In basso a sinistra"), QStringLiteral("In alto al centro"),
      QStringLiteral("In alto a destra"),    QStringLiteral("In alto a sinistra"),
  };
  return labels;
}

// These are ready-made choices, not the only valid ones: add_page_numbers takes any text that
// passes check_decoration_text.
const QStringList& number_formats() {
  static const QStringList formats = {QStringLiteral("Pagina {n} di {N}"),
                                      QStringLiteral("{n} di {N}"), QStringLiteral("{n}"),
                                      QStringLiteral("- {n} -")};
  return formats;
}

QString check_decoration_start(qint64 start) {
  if (start < 0 || start > DECORATION_MAX_START)
    return QStringLiteral("Il numero iniziale deve essere tra 0 e 999999999.");
  return {};
}

// The length is counted in UTF-16 units, so an emoji outside the basic plane counts as two. Line
// breaks are refused because the text is drawn as a single line.
QString check_decoration_text(const QString& text) {
  if (text.size() > DECORATION_MAX_TEXT)
    return QStringLiteral("Il testo può avere al massimo 500 caratteri.");
  for (QChar c : text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return QStringLiteral("Il testo deve stare su una sola riga.");
  return {};
}

QString check_bates_digits(int digits) {
  if (digits < 1 || digits > BATES_MAX_DIGITS)
    return QStringLiteral("Le cifre devono essere tra 1 e 10.");
  return {};
}

QString check_watermark_opacity(double opacity) {
  if (!std::isfinite(opacity) || opacity < 0 || opacity > 1)
    return QStringLiteral("L'intensità deve essere tra 0 e 1.");
  return {};
}

// The index is 0-based and both numbers shift with start: index 2 of 10 pages starting from 5
// turns "{n} di {N}" into "7 di 14", where 14 is the number of the last page.
QString page_number_label(const QString& format, int index, int total, qint64 start) {
  // One pass, so that nothing a placeholder put in is read again.
  const QString& label = format;
  QString out;
  out.reserve(label.size() + 8);
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label.at(i) == QLatin1Char('{') && i + 2 < label.size() &&
        label.at(i + 2) == QLatin1Char('}')) {
      const QChar key = label.at(i + 1);
      if (key == QLatin1Char('n')) {
        out += QString::number(index + start);
        // The loop's own increment skips the third character of the placeholder. Unknown ones such
        // as "{x}" are copied as they are.
        i += 2;
        continue;
      }
      if (key == QLatin1Char('N')) {
        out += QString::number(total + start - 1);
        i += 2;
        continue;
      }
    }
    out += label.at(i);
  }
  return out;
}

QString bates_label(const QString& prefix, qint64 number, int digits, const QString& suffix) {
  // Digits is a minimum width: 42 with 6 digits gives 000042, while 1234567 keeps its seven. The
  // prefix and suffix are joined outside arg, so a "%1" in them stays literal text.
  return prefix + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0')) + suffix;
}

// Unlike page_number_label, this counts from 1 and has no start value: {n} is the position in the
// document and {N} the page count. The date is inserted as given, and braces inside it are not
// expanded.
QString band_text(const QString& text, int index, int total, const QString& date) {
  QString out;
  out.reserve(text.size() + 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QStringView rest = QStringView(text).mid(i);
    if (rest.startsWith(u"{n}")) {
      out += QString::number(index + 1);
      i += 2;
    } else if (rest.startsWith(u"{N}")) {
      out += QString::number(total);
      i += 2;
    } else if (rest.startsWith(u"{date}")) {
      out += date;
      i += 5;
    } else {
      out += text.at(i);
    }
  }
  return out;
}

QByteArray add_page_numbers(const QByteArray& bytes, const QString& format, const QString& position,
                            const QString& font_key, double size, DecorationColor color,
                            qint64 start, bool skip_first, const DecorationScope& scope) {
  require(check_decoration_start(start));
  require(check_decoration_text(format));
  check_size(size);
  check_scope(scope);
  const Placement where = placement(position, QStringLiteral("In basso al centro"));
  const Font font = font_of(font_key);
  return overlay_pages(
      bytes,
      [&](pdfcanvas::Canvas& canvas, int i, int total, Slots& taken_at) {
        // The skipped page still counts: with start 1 the second page shows 2. With a page
        // selection, too, numbers follow the position in the document, so selecting only index 4
        // shows 5.
        if (skip_first && i == 0)
          return;
        const QString label = page_number_label(format, i, total, start);
        if (label.trimmed().isEmpty())
          return;
        canvas.set_fill_rgb(color.r, color.g, color.b);
        place_text(canvas, taken_at, scope, font, size, label, where.horizontal, where.top);
      },
      false, scope);
}

// Numbers follow the position in the document, not in the selection: with start 100 and only index
// 3 selected, that page gets 103.
QByteArray add_bates(const QByteArray& bytes, const QString& prefix, qint64 start, int digits,
                     const QString& suffix, const QString& position, const QString& font_key,
                     double size, DecorationColor color, const DecorationScope& scope) {
  require(check_decoration_start(start));
  require(check_bates_digits(digits));
  require(check_decoration_text(prefix));
  require(check_decoration_text(suffix));
  check_size(size);
  check_scope(scope);
  const Placement where = placement(position, QStringLiteral("In basso a destra"));
  const Font font = font_of(font_key);
  return overlay_pages(
      bytes,
      [&](pdfcanvas::Canvas& canvas, int i, int, Slots& taken_at) {
        canvas.set_fill_rgb(color.r, color.g, color.b);
        place_text(canvas, taken_at, scope, font, size,
                   bates_label(prefix, i + start, digits, suffix), where.horizontal, where.top);
      },
      false, scope);
}

QByteArray add_header_footer(const QByteArray& bytes, const QVariantMap& header,
                             const QVariantMap& footer, const QString& font_key, double size,
                             DecorationColor color, const DecorationScope& scope) {
  // The two arrays run in parallel: the text under zones[z] is aligned by aligns[z].
  static const char* const zones[] = {"left", "center", "right"};
  static const Horizontal aligns[] = {Horizontal::Left, Horizontal::Centre, Horizontal::Right};
  // Everything is checked before the document is opened. A missing key reads as an empty string,
  // which passes here and is skipped when drawing.
  for (const QVariantMap* band : {&header, &footer}) {
    for (const char* zone : zones)
      require(check_decoration_text(band->value(QLatin1String(zone)).toString()));
    require(check_decoration_text(band->value(QStringLiteral("date")).toString()));
  }
  check_size(size);
  check_scope(scope);
  const Font font = font_of(font_key);
  return overlay_pages(
      bytes,
      [&](pdfcanvas::Canvas& canvas, int i, int total, Slots& taken_at) {
        canvas.set_fill_rgb(color.r, color.g, color.b);
        // Each band uses its own date, so the header and footer may show different ones.
        const std::pair<const QVariantMap*, bool> bands[] = {{&header, true}, {&footer, false}};
        for (const auto& [band, top] : bands) {
          const QString date = band->value(QStringLiteral("date")).toString();
          for (int z = 0; z < 3; ++z) {
            const QString text = band->value(QLatin1String(zones[z])).toString();
            if (text.isEmpty())
              continue;
            const QString shown = band_text(text, i, total, date);
            if (!shown.trimmed().isEmpty())
              place_text(canvas, taken_at, scope, font, size, shown, aligns[z], top);
          }
        }
      },
      false, scope);
}

QByteArray add_watermark(const QByteArray& bytes, const QString& text, const QString& font_key,
                         DecorationColor color, double opacity, bool diagonal, bool on_top,
                         std::optional<double> angle, const DecorationScope& scope) {
  const QString shown = text.trimmed();
  require(check_decoration_text(shown));
  require(check_watermark_opacity(opacity));
  if (angle && !std::isfinite(*angle))
    throw ArgumentError(tr("L'angolo della filigrana non è valido."));
  check_scope(scope);
  // Blank text hands back the input without rewriting it, but only after the checks, so a bad
  // opacity or angle still throws.
  if (shown.isEmpty())
    return bytes;
  const Font font = font_of(font_key);
  // The width at size 1 acts as a factor: at size s the line is taken to be s times as wide. The
  // floor of 0.001 on the next line keeps the later division valid.
  const ShapedLine unit_line = shape_line(shown, font.key, 1.0, paragraph_is_rtl(shown));
  const double unit = std::max(unit_line.width, 0.001);
  return overlay_pages(
      bytes,
      [&](pdfcanvas::Canvas& canvas, int, int, Slots&) {
        const double w = canvas.width(), h = canvas.height();
        double degrees = 0, span = w;
        if (angle) {
          degrees = *angle;
          // The line through the centre at that angle, up to where it leaves the page.
          const double radians = degrees * std::numbers::pi / 180;
          const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
          // On a page of 595 by 842, an angle of 90 gives 842, and 45 gives min(841, 1191) = 841.
          // A direction parallel to an edge never meets it, hence the infinite length; sine and
          // cosine cannot both be near 0, so one side always limits the span.
          span = std::min(c > 1e-9 ? w / c : HUGE_VAL, s > 1e-9 ? h / s : HUGE_VAL);
        } else if (diagonal) {
          // The diagonal from bottom left to top right: on 595 by 842 that is about 54.7 degrees
          // and a span of 1031 points.
          degrees = std::atan2(h, w) * 180 / std::numbers::pi;
          span = std::hypot(w, h);
        }
        // The text aims at 70 % of the span: with a unit width of 5 and a span of 1031 the size is
        // about 144. The limits win over that aim, so very long text stays at 8 and can run past
        // the page.
        const double size = std::clamp(0.7 * span / unit, 8.0, 220.0);
        canvas.save_state();
        // The origin moves to the centre before the rotation, so the text turns about the middle
        // of the page and not its corner.
        canvas.translate(w / 2, h / 2);
        canvas.rotate(degrees);
        canvas.set_fill_rgb(color.r, color.g, color.b);
        canvas.set_fill_opacity(opacity);
        // Half the width to the left centres the line, and 0.35 of the size downwards brings the
        // middle of the letters near the origin: at size 100 and unit width 5 it starts at -250,
        // -35.
        pdfcanvas::draw_shaped_line(canvas,
                                    shape_line(shown, font.key, size, paragraph_is_rtl(shown)),
                                    -unit * size / 2, -0.35 * size, size);
        canvas.restore_state();
      },
      !on_top, scope);
}
