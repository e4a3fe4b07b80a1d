// What the editor paints is what the export writes: one overlay of every kind, built into a
// scene from its record and rendered by Qt, against the exported page rendered by PDFium,
// both at 2x.
#include "app/startup.h"
#include "core/document/document.h"
#include "core/export/bake.h"
#include "core/export/bake_output.h"
#include "core/fonts/font_fallback.h"
#include "core/fonts/font_metrics.h"
#include "support/pdf_fixtures.h"
#include "ui/items/items.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr double W = 320, H = 470, SCALE = 2.0;

QVariantList L(std::initializer_list<double> v) {
  QVariantList out;
  for (double d : v)
    out.append(d);
  return out;
}

// A disc fading to transparent: partly transparent pixels over the page and the highlight.
QByteArray transparent_png() {
  QImage img(48, 48, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  QRadialGradient g(24, 24, 24);
  g.setColorAt(0, QColor(200, 30, 30, 255));
  g.setColorAt(1, QColor(30, 30, 200, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(0, 0, 48, 48));
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QVariantList records() {
  return {
      QVariantMap{
          {"type", "highlight"}, {"rect", L({18, 40, 190, 56})}, {"color", L({1.0, 0.92, 0.23})}},
      QVariantMap{{"type", "textbox"},
                  {"rect", L({20, 20, 200, 90})},
                  {"text", QStringLiteral("Perché la città è già così bella, più di ieri: "
                                          "ÀÉÈÌÒÙ àéèìòù «virgolette» e nient’altro")},
                  {"font", "Arial"},
                  {"size", 12.0},
                  {"color", L({0.0784, 0.0784, 0.5882})}},
      QVariantMap{{"type", "textbox"},
                  {"rect", L({210, 20, 310, 60})},
                  {"text", QStringLiteral("Città\nTimes AVA")},
                  {"font", "Times New Roman Grassetto"},
                  {"size", 14.0},
                  {"color", L({0, 0, 0})}},
      QVariantMap{{"type", "combtext"},
                  {"rect", L({20, 110, 132, 129.2})},
                  {"text", "RSSMRA80"},
                  {"font", "Courier New"},
                  {"size", 12.0},
                  {"pitch", 14.0},
                  {"color", L({0, 0, 0})}},
      QVariantMap{{"type", "stamp"},
                  {"kind", "check"},
                  {"rect", L({20, 150, 44, 174})},
                  {"color", L({0, 0.5, 0})},
                  {"width", 2.0}},
      QVariantMap{{"type", "stamp"},
                  {"kind", "cross"},
                  {"rect", L({60, 150, 84, 174})},
                  {"color", L({0.8, 0, 0})},
                  {"width", 2.5}},
      QVariantMap{{"type", "stamp"},
                  {"kind", "dot"},
                  {"rect", L({100, 150, 124, 174})},
                  {"color", L({0, 0, 0})},
                  {"width", 2.0}},
      QVariantMap{{"type", "ink"},
                  {"strokes", QVariantList{QVariantList{L({150, 160}), L({170, 150}), L({190, 175}),
                                                        L({210, 155})},
                                           QVariantList{L({150, 190}), L({215, 200})}}},
                  {"color", L({0, 0, 0.55})},
                  {"width", 1.6}},
      QVariantMap{
          {"type", "image"}, {"rect", L({230, 150, 290, 210})}, {"asset", "sig_0a1b2c3d.png"}},
      // Line breaking: at the hyphen, double and leading spaces kept, a tab to its stop, the
      // "ffi" ligature of Calibri.
      QVariantMap{{"type", "textbox"},
                  {"rect", L({20, 220, 118, 300})},
                  {"text", QStringLiteral("  Un benvenuto-ritrovato  a\ttutti\nufficio  efficace")},
                  {"font", "Calibri"},
                  {"size", 12.0},
                  {"color", L({0, 0, 0})}},
      // Recorded after the text box, drawn under it as in the editor.
      QVariantMap{
          {"type", "highlight"}, {"rect", L({18, 236, 120, 250})}, {"color", L({0.3, 0.9, 1.0})}},
  };
}

struct ScriptCase {
  const char* what;
  QString font;
  QString text;
  char32_t needs; // a character some installed font must have
  double size = 13;
};

// Lines in scripts the catalogue fonts lack or shape: each in its own box, left out (with a
// note) when no installed font can draw it.
QVariantList script_records() {
  const std::vector<ScriptCase> cases = {
      {"Hebrew", "Arial", QStringLiteral("שלום עולם"), 0x05E9},
      {"Arabic", "Arial", QStringLiteral("مرحبا بالعالم"), 0x0645},
      {"a combining accent", "Calibri", QStringLiteral("q\u0301 e\u0301 n\u0303"), 0x0301},
      // Its snowflakes are specks smaller than a pixel at 13 points, grey around the
      // threshold of "dark" in either picture: large enough to be strokes.
      {"the snowman", "Arial", QStringLiteral("neve ☃"), 0x2603, 32},
      {"a CJK character", "Arial", QStringLiteral("中 文"), 0x4E2D},
  };
  QVariantList out;
  double y = 310;
  for (const ScriptCase& c : cases) {
    if (!metrics(c.font)->has_glyph(c.needs) &&
        fallback_font_for("Arial", QString(), c.needs).isEmpty() &&
        fallback_font_for("Arial", QStringLiteral("he"), c.needs).isEmpty() &&
        fallback_font_for("Arial", QStringLiteral("ar"), c.needs).isEmpty() &&
        fallback_font_for("Arial", QStringLiteral("zh"), c.needs).isEmpty()) {
      std::printf("case left out: %s (no installed font has U+%04X)\n", c.what, unsigned(c.needs));
      continue;
    }
    out.append(QVariantMap{{"type", "textbox"},
                           {"rect", L({170, y, 310, y + 1.6 * c.size})},
                           {"text", c.text},
                           {"font", c.font},
                           {"size", c.size},
                           {"color", L({0, 0, 0})}});
    y += 1.25 * c.size + 5;
    if (c.needs == 0x4E2D) // comb cells take their fallback too
      out.append(QVariantMap{{"type", "combtext"},
                             {"rect", L({20, 330, 90, 352})},
                             {"text", QStringLiteral("A中B文Z")},
                             {"font", "Courier New"},
                             {"size", 14.0},
                             {"pitch", 14.0},
                             {"color", L({0, 0, 0})}});
  }
  return out;
}

QImage editor_view(const QVariantList& recs, const AssetMap& assets) {
  QGraphicsScene scene;
  scene.setSceneRect(0, 0, W, H);
  auto* page = scene.addRect(QRectF(0, 0, W, H), Qt::NoPen, Qt::white);
  page->setZValue(-10);
  for (const QVariant& r : recs)
    if (auto item = item_from_dict(r.toMap(), assets))
      scene.addItem(item.release());
  QImage img(int(W * SCALE), int(H * SCALE), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  scene.render(&p, QRectF(0, 0, img.width(), img.height()), QRectF(0, 0, W, H));
  p.end();
  return img;
}

int channel_diff(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

bool dark(QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}) < 128; }

// Dark pixels of `a` with no dark pixel within `radius` in `b`.
qint64 displaced(const QImage& a, const QImage& b, int radius) {
  qint64 bad = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!dark(a.pixel(x, y)))
        continue;
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          const int xx = x + dx, yy = y + dy;
          found = xx >= 0 && yy >= 0 && xx < b.width() && yy < b.height() && dark(b.pixel(xx, yy));
        }
      bad += found ? 0 : 1;
    }
  return bad;
}

struct Shift {
  int shapes = 0;
  double worst = 0; // largest centroid offset, pixels
};

// Shapes are runs of columns with ink inside bands of rows with ink (in either image): a
// glyph, a few touching glyphs, a stroke. Compares the ink centroid of each shape.
Shift shape_shift(const QImage& a, const QImage& b) {
  const auto ink = [](const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return 255 - std::min({qRed(c), qGreen(c), qBlue(c)});
  };
  const auto any = [&](int x, int y) { return dark(a.pixel(x, y)) || dark(b.pixel(x, y)); };
  Shift out;
  int y = 0;
  while (y < a.height()) {
    const auto row_has = [&](int r) {
      for (int x = 0; x < a.width(); ++x)
        if (any(x, r))
          return true;
      return false;
    };
    if (!row_has(y)) {
      ++y;
      continue;
    }
    int y1 = y;
    while (y1 < a.height() && row_has(y1))
      ++y1;
    int x = 0;
    while (x < a.width()) {
      const auto col_has = [&](int c) {
        for (int r = y; r < y1; ++r)
          if (any(c, r))
            return true;
        return false;
      };
      if (!col_has(x)) {
        ++x;
        continue;
      }
      int x1 = x;
      while (x1 < a.width() && col_has(x1))
        ++x1;
      double sa = 0, sb = 0, ax = 0, ay = 0, bx = 0, by = 0;
      for (int r = y; r < y1; ++r)
        for (int c = x; c < x1; ++c) {
          const int va = ink(a, c, r), vb = ink(b, c, r);
          sa += va, ax += va * c, ay += va * r;
          sb += vb, bx += vb * c, by += vb * r;
        }
      if (sa > 0 && sb > 0) {
        ++out.shapes;
        out.worst = std::max({out.worst, std::abs(ax / sa - bx / sb), std::abs(ay / sa - by / sb)});
      }
      x = x1;
    }
    y = y1;
  }
  return out;
}

TEST(BakePixels, EditorAndExportAgree) {
  register_bundled_fonts();
  const AssetMap assets{{"sig_0a1b2c3d.png", transparent_png()}};
  const QVariantList recs = records() + script_records();

  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(W, H));
  doc.set_page_items(0, recs);
  QStringList warnings;
  const QByteArray out = bake_bytes(doc, assets, true, &warnings);
  ASSERT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();

  const QImage editor = editor_view(recs, assets);
  const QImage exported = render_pdf_page(out, 0, SCALE).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(editor.size(), exported.size());

  // Allowed: antialiasing. Qt and PDFium rasterize glyph edges differently (Qt snaps glyph
  // origins, PDFium places them exactly), so edge pixels may differ by any amount; measured
  // 99.23 % of all pixels within 24 per channel, required 99 %. Not allowed: displacement.
  // Every dark pixel of one image has a dark pixel at most one pixel away in the other, and
  // no shape (glyph, stroke) has its ink centroid moved by more than half a pixel (measured
  // 0.44; kerning in the editor moved "AVA" by 5.7, Qt's whole-pixel line height moved the
  // third line of a box by 2.4, breaking at spaces only moved a hyphenated word's second
  // half a whole line).
  qint64 close = 0;
  for (int y = 0; y < editor.height(); ++y)
    for (int x = 0; x < editor.width(); ++x)
      close += channel_diff(editor.pixel(x, y), exported.pixel(x, y)) <= 24 ? 1 : 0;
  const double share = double(close) / (qint64(editor.width()) * editor.height());
  const qint64 moved = displaced(editor, exported, 1) + displaced(exported, editor, 1);
  const Shift shift = shape_shift(editor, exported);
  std::printf(
      "within 24: %.4f, dark pixels without a partner: %lld, shapes %d, worst shift %.3f px\n",
      share, (long long)moved, shift.shapes, shift.worst);
  if (share < 0.99 || moved > 0 || shift.worst > 0.5) {
    editor.save(QDir::temp().filePath("morvena_bake_editor.png"));
    exported.save(QDir::temp().filePath("morvena_bake_export.png"));
  }
  EXPECT_GE(share, 0.99);
  EXPECT_EQ(moved, 0);
  EXPECT_GT(shift.shapes, 60);
  EXPECT_LE(shift.worst, 0.5);
}

} // namespace
