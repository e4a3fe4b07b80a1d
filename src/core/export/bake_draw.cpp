/*
 * Draws one overlay record, a loosely typed map, as canvas operators. Control enters at
 * draw_record, which picks a drawing function from the record's type; that function reads its keys
 * through the small readers at the top, then draws. Optional keys that are absent or null take a
 * default, while malformed values throw ArgumentError. Records count y downwards and the canvas
 * upwards, so every drawing function flips y with the page height. Warnings and decoded pictures
 * travel through PageContext, and outside_page is a separate test made before drawing that answers
 * instead of throwing.
 */
#include "core/export/bake_draw.h"

#include "core/content/picture.h"
#include "core/document/jpeg_header.h"
#include "core/export/bake.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/export/shaped_text.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_layout.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QBuffer>
#include <QImageReader>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace bake {
namespace {

// Accepts whatever converts to a finite double, so the text "12" passes while infinity and NaN do
// not. Null is refused first because a typed null can convert to 0 with ok set.
bool is_number(const QVariant& v) {
  if (!v.isValid() || v.isNull())
    return false;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && std::isfinite(d);
}

// [x0, y0, x1, y1] ordered so that x0 <= x1 and y0 <= y1.
QRectF required_rect(const QVariantMap& r) {
  const QVariantList l = r.value(QStringLiteral("rect")).toList();
  // toList gives an empty list for a missing key, so the size test covers absence as well as a
  // wrong length.
  if (l.size() != 4 || !std::all_of(l.begin(), l.end(), is_number))
    throw ArgumentError(tr("rettangolo mancante o non valido"));
  const double x0 = l[0].toDouble(), y0 = l[1].toDouble();
  const double x1 = l[2].toDouble(), y1 = l[3].toDouble();
  // [300, 50, 100, 20] becomes left 100, top 20, right 300, bottom 50, so the callers can rely on
  // a width and height that are never negative.
  return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)),
                QPointF(std::max(x0, x1), std::max(y0, y1)));
}

// The fallback stands in only for an absent or null key; a value that is present but unusable
// throws, so that a damaged record is reported rather than drawn with a default.
double number_or(const QVariantMap& r, const QString& key, double fallback) {
  const QVariant v = r.value(key);
  if (!v.isValid() || v.isNull())
    return fallback;
  if (!is_number(v))
    throw ArgumentError(fill(tr("valore non numerico per '{}'"), {key}));
  return v.toDouble();
}

// Scalars that convert are accepted: a number 12 stored under "text" is drawn as "12".
QString string_or(const QVariantMap& r, const QString& key, const QString& fallback) {
  const QVariant v = r.value(key);
  if (!v.isValid() || v.isNull())
    return fallback;
  // A map or a list would turn into an empty text and draw nothing without a word.
  if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList ||
      !v.canConvert<QString>())
    throw ArgumentError(fill(tr("valore non testuale per '{}'"), {key}));
  return v.toString();
}

struct Rgb {
  double r, g, b;
};

// Takes the first three entries and ignores further ones. The components are passed on as stored,
// without clamping.
Rgb color_or(const QVariantMap& r, Rgb fallback) {
  const QVariant v = r.value(QStringLiteral("color"));
  if (!v.isValid() || v.isNull())
    return fallback;
  const QVariantList l = v.toList();
  if (l.size() < 3 || !is_number(l[0]) || !is_number(l[1]) || !is_number(l[2]))
    throw ArgumentError(tr("colore non valido"));
  return {l[0].toDouble(), l[1].toDouble(), l[2].toDouble()};
}

constexpr Rgb BLACK{0, 0, 0};

// The first n code points of a text.
QString first_code_points(const QString& text, int n) {
  // Cutting by code point rather than by UTF-16 unit keeps a surrogate pair from being split at
  // the limit.
  const QList<uint> cps = text.toUcs4();
  const qsizetype k = std::min<qsizetype>(n, cps.size());
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), k);
}

// The characters no installed font has, once per character and page however many boxes or
// lines hold them.
void warn_missing(const ShapedLine& shaped, const PageContext& page) {
  for (char32_t cp : shaped.missing) {
    const QString warning = fill(tr("Pagina {}: carattere non disponibile: {}"),
                                 {QString::number(page.page_number), QString::fromUcs4(&cp, 1)});
    if (!page.warnings->contains(warning))
      page.warnings->append(warning);
  }
}

void draw_textbox(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QRectF box = required_rect(r);
  const QString text = string_or(r, QStringLiteral("text"), QString());
  const QString key = string_or(r, QStringLiteral("font"), DEFAULT_FONT());
  const double size = number_or(r, QStringLiteral("size"), 12.0);
  const Rgb color = color_or(r, BLACK);
  const double H = page.page_height;

  // Called for its effect: it registers the font, and throws before anything is drawn when the key
  // has no usable file.
  rl_font(key);
  const double a = font_ascender(key), d = font_descender(key);
  const double line_height = (a - d) * size;
  c.set_fill_rgb(color.r, color.g, color.b);
  // One point of margin is kept on each side, but the wrapping width never falls below the font
  // size: a box 10 points wide at size 12 wraps at 12, not at 8.
  const std::vector<LaidLine> lines =
      lay_out_text(text, key, size, std::max(box.width() - 2, size));
  // With the box top at 100, an ascender of 0.9 and size 10, the first baseline is 110 from the
  // page top, so on a page 842 high the canvas gets y = 732 once it is shifted down by the margin
  // of one: 731.
  double baseline = box.top() + 1 + a * size;
  for (const LaidLine& line : lines) {
    // The limit is the foot of the page, not of the box: text may run below its box, and stops at
    // the first baseline less than 2 points from the page's lower edge. One warning covers all the
    // lines left out.
    if (baseline > H - 2) {
      page.warnings->append(QStringLiteral("Pagina %1: testo troncato ('%2…')")
                                .arg(page.page_number)
                                .arg(first_code_points(text, 30)));
      break;
    }
    warn_missing(line.shaped, page);
    pdfcanvas::draw_shaped_line(c, line.shaped, box.left() + 1, H - baseline, size);
    baseline += line_height;
  }
}

void draw_combtext(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QRectF box = required_rect(r);
  const QString text = string_or(r, QStringLiteral("text"), QString());
  const QString key = string_or(r, QStringLiteral("font"), DEFAULT_FONT());
  const double size = number_or(r, QStringLiteral("size"), 12.0);
  const double pitch = number_or(r, QStringLiteral("pitch"), 14.0);
  // Checked before the layout is computed from it. The negated comparison also refuses NaN, which
  // a plain pitch <= 0 would let through.
  if (!(pitch > 0) || !std::isfinite(pitch))
    throw ArgumentError(tr("passo delle caselle non valido"));
  const Rgb color = color_or(r, BLACK);
  const double H = page.page_height;

  const QString font = rl_font(key);
  c.set_fill_rgb(color.r, color.g, color.b);
  c.set_font(font, size);
  const CombLayout layout = comb_layout(text, pitch, key, size, box.height());
  const QList<uint> cps = text.toUcs4();
  // The layout measures its baseline downwards from the box top; all cells share this one y.
  const double y = H - (box.top() + layout.baseline);
  const std::shared_ptr<const Metrics> m = metrics(key);
  // Cells and code points are paired by index, and the double bound keeps both lists in range if
  // their lengths differ.
  for (qsizetype i = 0; i < cps.size() && i < qsizetype(layout.cells.size()); ++i) {
    const char32_t cp = cps[i];
    const double x = box.left() + layout.cells[size_t(i)].x;
    // White space stays in the chosen font even when that font has no glyph for it, so it never
    // causes a missing character warning.
    if (QChar::isSpace(cp) || m->has_glyph(cp)) {
      c.draw_text(x, y, QString::fromUcs4(&cp, 1));
      continue;
    }
    // Drawn as a text box draws it: in the first installed font that has it.
    const ShapedLine shaped = shape_line(QString::fromUcs4(&cp, 1), key, size, false);
    warn_missing(shaped, page);
    pdfcanvas::draw_shaped_line(c, shaped, x, y, size);
    // The shaped line may have selected another font; the next plain character relies on this one
    // being current.
    c.set_font(font, size);
  }
}

// Changes the canvas state without restoring it, which is left to the caller's save and restore.
// Round caps reach half the width beyond the end points, the margin outside_page allows for ink.
void round_pen(pdfcanvas::Canvas& c, Rgb color, double width) {
  c.set_stroke_rgb(color.r, color.g, color.b);
  c.set_line_width(width);
  c.set_line_cap(pdfcanvas::LineCap::Round);
  c.set_line_join(pdfcanvas::LineJoin::Round);
}

void draw_stamp(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QRectF box = required_rect(r);
  const QString kind = string_or(r, QStringLiteral("kind"), QStringLiteral("check"));
  const Rgb color = color_or(r, BLACK);
  const double lw = number_or(r, QStringLiteral("width"), 2.0);
  const double H = page.page_height;
  const double x0 = box.left(), y0 = box.top(), x1 = box.right(), y1 = box.bottom();
  const double w = box.width(), h = box.height();
  round_pen(c, color, lw);
  // Points are given top-down and flipped here.
  const auto move = [&](double x, double y) { c.move_to(x, H - y); };
  const auto line = [&](double x, double y) { c.line_to(x, H - y); };
  if (kind == QLatin1String("check")) {
    // The points are fractions of the box, so the mark scales with it: a 20 by 20 box at (100,
    // 200) gives (102.4, 211), (108, 216.4) and (117.6, 203.6), before the flip.
    move(x0 + 0.12 * w, y0 + 0.55 * h);
    line(x0 + 0.4 * w, y0 + 0.82 * h);
    line(x0 + 0.88 * w, y0 + 0.18 * h);
    c.stroke();
  } else if (kind == QLatin1String("cross")) {
    move(x0 + 0.15 * w, y0 + 0.15 * h);
    line(x1 - 0.15 * w, y1 - 0.15 * h);
    move(x1 - 0.15 * w, y0 + 0.15 * h);
    line(x0 + 0.15 * w, y1 - 0.15 * h);
    c.stroke();
  } else if (kind == QLatin1String("dot")) {
    c.set_fill_rgb(color.r, color.g, color.b);
    // The radius follows the shorter side, so the dot stays round and inside the box: 40 by 20
    // gives 7. It is filled, so the pen width has no effect on it.
    c.circle(x0 + w / 2, H - (y0 + h / 2), 0.35 * std::min(w, h));
    c.fill();
  }
}

void draw_ink(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QVariant sv = r.value(QStringLiteral("strokes"));
  // The type is tested because toList would turn a wrong value into an empty list and draw nothing
  // silently. A list that is really empty is accepted and draws nothing.
  if (!sv.isValid() || sv.isNull() || !sv.canConvert<QVariantList>())
    throw ArgumentError(tr("tratti mancanti"));
  const Rgb color = color_or(r, BLACK);
  const double lw = number_or(r, QStringLiteral("width"), 1.5);
  const double H = page.page_height;
  // Read every point first, so that a malformed one leaves no half-built path behind.
  std::vector<std::vector<QPointF>> strokes;
  for (const QVariant& s : sv.toList()) {
    std::vector<QPointF> pts;
    for (const QVariant& p : s.toList()) {
      const QVariantList xy = p.toList();
      if (xy.size() < 2 || !is_number(xy[0]) || !is_number(xy[1]))
        throw ArgumentError(tr("punto del tratto non valido"));
      pts.emplace_back(xy[0].toDouble(), H - xy[1].toDouble());
    }
    // A stroke with a single point has no segment to draw and is skipped.
    if (pts.size() >= 2)
      strokes.push_back(std::move(pts));
  }
  round_pen(c, color, lw);
  for (const auto& pts : strokes) {
    c.move_to(pts[0].x(), pts[0].y());
    for (size_t i = 1; i < pts.size(); ++i)
      c.line_to(pts[i].x(), pts[i].y());
    c.stroke();
  }
}

void draw_highlight(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QRectF box = required_rect(r);
  const Rgb color = color_or(r, Rgb{1.0, 0.92, 0.23});
  c.set_fill_rgb(color.r, color.g, color.b);
  // The layer lies over the page content, so the opacity is what keeps the text beneath readable.
  // It lasts until the caller restores the canvas state.
  c.set_fill_opacity(0.4);
  // The canvas wants the lower left corner, hence the box bottom: top 100 and bottom 120 on a page
  // 842 high give y = 722 and height 20.
  c.rect(box.left(), page.page_height - box.bottom(), box.width(), box.height());
  c.fill();
}

void draw_image(pdfcanvas::Canvas& c, const QVariantMap& r, const PageContext& page) {
  const QRectF box = required_rect(r);
  const QVariant av = r.value(QStringLiteral("asset"));
  // A record without an asset name is malformed and throws; a name that the map does not hold only
  // adds a warning further down.
  if (!av.isValid() || av.isNull())
    throw ArgumentError(tr("immagine senza nome"));
  const QString asset = av.toString();
  // Without a map the iterator is a mere placeholder; the test below checks the pointer first, so
  // it is never compared.
  const auto it = page.assets ? page.assets->constFind(asset) : AssetMap::const_iterator();
  if (!page.assets || it == page.assets->constEnd()) {
    page.warnings->append(
        QStringLiteral("Pagina %1: immagine '%2' mancante").arg(page.page_number).arg(asset));
    return;
  }
  const QByteArray& bytes = it.value();
  const double x = box.left(), y = page.page_height - box.bottom();
  // JPEG files go into the PDF as they are; the canvas checks and passes them through.
  if (!page.decoded || read_jpeg_header(bytes))
    return c.draw_image(bytes, x, y, box.width(), box.height());
  // A picture that fails to decode throws before the insertion, so nothing is cached for it and
  // the next record using it tries again.
  auto cached = page.decoded->constFind(asset);
  if (cached == page.decoded->constEnd()) {
    // Decoded whole, with the size its header claims bounded first.
    cached = page.decoded->insert(asset, content::decode_picture(bytes));
  }
  c.draw_image(cached.value(), x, y, box.width(), box.height());
}

} // namespace

bool outside_page(const QVariantMap& record, double width, double height) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const QString type = record.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("ink")) {
    // The first point sets the box. Starting from the zeros instead would stretch it to the page
    // corner and hide that the ink lies outside.
    bool any = false;
    for (const QVariant& s : record.value(QStringLiteral("strokes")).toList())
      for (const QVariant& p : s.toList()) {
        const QVariantList xy = p.toList();
        // One unreadable point makes the whole answer false, so the record goes on to draw_ink,
        // whose exception says what is wrong.
        if (xy.size() < 2 || !is_number(xy[0]) || !is_number(xy[1]))
          return false;
        const double x = xy[0].toDouble(), y = xy[1].toDouble();
        x0 = any ? std::min(x0, x) : x;
        x1 = any ? std::max(x1, x) : x;
        y0 = any ? std::min(y0, y) : y;
        y1 = any ? std::max(y1, y) : y;
        any = true;
      }
    if (!any)
      return false;
    const QVariant pen = record.value(QStringLiteral("width"));
    // 0.75 is half of draw_ink's default width of 1.5, so the two must change together. The
    // absolute value keeps a negative width from shrinking the box.
    const double half = is_number(pen) ? std::fabs(pen.toDouble()) / 2 : 0.75;
    x0 -= half, y0 -= half, x1 += half, y1 += half;
  } else {
    // The same test as in required_rect, answered with false instead of an exception.
    const QVariantList l = record.value(QStringLiteral("rect")).toList();
    if (l.size() != 4 || !std::all_of(l.begin(), l.end(), is_number))
      return false;
    x0 = std::min(l[0].toDouble(), l[2].toDouble());
    x1 = std::max(l[0].toDouble(), l[2].toDouble());
    y0 = std::min(l[1].toDouble(), l[3].toDouble());
    y1 = std::max(l[1].toDouble(), l[3].toDouble());
  }
  // The comparisons are strict, so touching an edge counts as inside: ink at x = -0.5 with a pen
  // of 2 reaches 0.5 and is still drawn.
  return x1 < 0 || y1 < 0 || x0 > width || y0 > height;
}

// Records of type "field" would end in the final throw, so the caller has to filter them out
// first, as draw_layer does. A redaction mark is accepted and draws nothing, which keeps it from
// being reported as a failure.
void draw_record(pdfcanvas::Canvas& canvas, const QVariantMap& record, const PageContext& page) {
  const QString type = record.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("textbox"))
    draw_textbox(canvas, record, page);
  else if (type == QLatin1String("combtext"))
    draw_combtext(canvas, record, page);
  else if (type == QLatin1String("stamp"))
    draw_stamp(canvas, record, page);
  else if (type == QLatin1String("ink"))
    draw_ink(canvas, record, page);
  else if (type == QLatin1String("highlight"))
    draw_highlight(canvas, record, page);
  else if (type == QLatin1String("image"))
    draw_image(canvas, record, page);
  else if (type == QLatin1String("redaction"))
    return; // a mark of an area to redact: what it does is done by applying the redaction
  else
    throw ArgumentError(tr("tipo di elemento sconosciuto"));
}

} // namespace bake
