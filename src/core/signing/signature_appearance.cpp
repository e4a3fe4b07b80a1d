#include "core/signing/signature_appearance.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_shaping.h"
#include "core/i18n/i18n.h"

#include <QImage>
#include <QLocale>
#include <algorithm>
#include <set>

namespace signing {

namespace {

// Margins and the frame, in points.
constexpr double PAD = 3.0;
constexpr double FRAME = 0.8;

int normal_turn(int rotate) { return ((rotate % 360) + 360) % 360 / 90 * 90; }

// Every indirect object reachable from `object` that the writer's document made after its
// first `known` objects: the canvas's fonts and images are new objects of the document too.
void add_new_objects(IncrementalWriter& writer, QPDFObjectHandle object, int known) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> todo{object};
  while (!todo.empty()) {
    QPDFObjectHandle o = todo.back();
    todo.pop_back();
    if (o.isIndirect()) {
      if (!seen.insert(o.getObjGen()).second)
        continue;
      if (o.getObjectID() > known)
        writer.add(o);
      else
        continue; // an object of the original document: not ours to write or follow
    }
    QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
    if (d.isArray())
      for (QPDFObjectHandle item : d.getArrayAsVector())
        todo.push_back(item);
    else if (d.isDictionary())
      for (const std::string& k : d.getKeys())
        todo.push_back(d.getKey(k));
  }
}

// Draws `text` with its left end at x and its baseline at y, shaped with fallback fonts.
void draw_line(pdfcanvas::Canvas& canvas, const QString& text, double x, double y, double size) {
  const QString key = DEFAULT_FONT();
  const ShapedLine shaped = shape_line(text, key, size, paragraph_is_rtl(text));
  for (const ShapedRun& run : shaped.runs) {
    canvas.set_font(pdfcanvas::font_for_file(run.font_file), size);
    std::vector<pdfcanvas::PlacedGlyph> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (const ShapedGlyph& g : run.glyphs)
      glyphs.push_back({g.glyph, x + g.x, y + g.y, g.text});
    canvas.draw_glyphs(glyphs);
  }
}

// The width of `text` at a size of one point.
double unit_width(const QString& text) {
  return std::max(1e-3, shape_line(text, DEFAULT_FONT(), 1.0, paragraph_is_rtl(text)).width);
}

} // namespace

QString signing_date_text(const QDateTime& when) {
  const QLocale locale(language());
  return locale.toString(when, QStringLiteral("d MMMM yyyy HH:mm"));
}

QRectF shown_rect_to_pdf(const QRectF& shown, const QRectF& crop, int rotate) {
  const double llx = crop.left(), lly = crop.top(), urx = crop.right(), ury = crop.bottom();
  auto map = [&](double u, double v) -> QPointF {
    switch (normal_turn(rotate)) {
    case 90:
      return {llx + v, lly + u};
    case 180:
      return {urx - u, lly + v};
    case 270:
      return {urx - v, ury - u};
    default:
      return {llx + u, ury - v};
    }
  };
  const QPointF a = map(shown.left(), shown.top());
  const QPointF b = map(shown.right(), shown.bottom());
  QRectF box(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
             QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  box = box.intersected(QRectF(QPointF(llx, lly), QPointF(urx, ury)));
  return box.isValid() ? box : QRectF();
}

QPDFObjectHandle visible_signature_appearance(IncrementalWriter& writer, const QRectF& rect,
                                              int rotate, const AppearanceText& text) {
  QPDF& pdf = writer.pdf();
  const int turn = normal_turn(rotate);
  const bool sideways = turn == 90 || turn == 270;
  // The box as the reader sees it.
  const double w = std::max(1.0, sideways ? rect.height() : rect.width());
  const double h = std::max(1.0, sideways ? rect.width() : rect.height());
  pdfcanvas::Canvas canvas(w, h);
  canvas.save_state();
  canvas.set_stroke_rgb(0.2, 0.3, 0.6);
  canvas.set_line_width(FRAME);
  canvas.rect(FRAME / 2, FRAME / 2, w - FRAME, h - FRAME);
  canvas.stroke();
  canvas.restore_state();

  double text_left = PAD + FRAME;
  if (!text.picture.isEmpty()) {
    const QImage picture = QImage::fromData(text.picture);
    if (!picture.isNull() && picture.height() > 0) {
      const double ph = h - 2 * (PAD + FRAME);
      const double pw = std::min(w * 0.4, ph * picture.width() / double(picture.height()));
      const double scaled_h = pw * picture.height() / double(picture.width());
      canvas.draw_image(text.picture, PAD + FRAME, (h - scaled_h) / 2, pw, scaled_h);
      text_left += pw + PAD;
    }
  }

  QStringList lines{text.signer, text.date};
  if (!text.reason.isEmpty())
    lines.append(fill(tr("Motivo: {}"), {text.reason}));
  if (!text.location.isEmpty())
    lines.append(fill(tr("Luogo: {}"), {text.location}));
  const double avail_w = std::max(1.0, w - text_left - PAD - FRAME);
  const double avail_h = std::max(1.0, h - 2 * (PAD + FRAME));
  const QString key = DEFAULT_FONT();
  const double ascender = font_ascender(key), descender = font_descender(key);
  const double em = std::max(0.5, ascender - descender) * 1.15; // line height per point
  // The name a little larger than the rest; every line within the box's width.
  double size = avail_h / (em * (lines.size() + 0.4));
  double name_size = size * 1.4;
  name_size = std::min(name_size, avail_w / unit_width(lines[0]));
  for (qsizetype i = 1; i < lines.size(); ++i)
    size = std::min(size, avail_w / unit_width(lines[i]));
  size = std::min({size, name_size, 14.0});
  name_size = std::min(name_size, 18.0);
  canvas.save_state();
  canvas.rect(PAD, PAD, std::max(0.0, w - 2 * PAD), std::max(0.0, h - 2 * PAD));
  canvas.clip();
  canvas.set_fill_rgb(0, 0, 0);
  double y = h - PAD - FRAME - ascender * name_size;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const double s = i == 0 ? name_size : size;
    if (s > 0.5)
      draw_line(canvas, lines[i], text_left, y, s);
    // Below the name by its descent and the next line's ascent; then a line height each.
    y -= i == 0 ? (-descender * name_size + ascender * size) * 1.15 : em * size;
  }
  canvas.restore_state();

  const int known = int(pdf.getObjectCount());
  QPDFObjectHandle form = canvas.form_xobject(pdf);
  // Turned with the page, so the reader sees it upright: the same turn as the widget's /MK.
  static const char* const matrices[] = {"[1 0 0 1 0 0]", "[0 1 -1 0 0 0]", "[-1 0 0 -1 0 0]",
                                         "[0 -1 1 0 0 0]"};
  if (turn != 0)
    form.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse(matrices[turn / 90]));
  add_new_objects(writer, form, known);
  return form;
}

} // namespace signing
