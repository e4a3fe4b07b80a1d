// What the items paint, checked on rendered pixels.
#include "ui/items/items.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Renders the scene's rectangle `area` at `scale` pixels per point on white.
QImage render(QGraphicsScene& scene, const QRectF& area, double scale = 4.0) {
  QImage img(int(area.width() * scale), int(area.height() * scale), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  scene.render(&p, QRectF(img.rect()), area);
  return img;
}

// Count of pixels in the image rectangle (in points of `area`) that are not white.
int inked(const QImage& img, const QRectF& pts, double scale = 4.0) {
  int n = 0;
  const QRect px = QRectF(pts.topLeft() * scale, pts.size() * scale).toRect() & img.rect();
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255))
        ++n;
  return n;
}

QByteArray png(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

const QVariantMap IMAGE_RECORD{{"type", "image"},
                               {"rect", QVariantList{10.0, 10.0, 110.0, 60.0}},
                               {"asset", "sig_deadbeef.png"}};

} // namespace

TEST(ItemsPaint, ImageWithAMissingAssetPaintsOnlyItsFrame) {
  QGraphicsScene scene;
  auto item = item_from_dict(IMAGE_RECORD, AssetMap{});
  ASSERT_TRUE(item);
  auto* img = static_cast<ImageItem*>(item.get());
  EXPECT_TRUE(img->image().isNull());
  EXPECT_EQ(img->to_dict(), IMAGE_RECORD); // the record is kept for the export to report
  scene.addItem(item.release());
  const QRectF area(0, 0, 130, 80);
  EXPECT_EQ(inked(render(scene, area), area), 0);
  img->setSelected(true);
  const QImage sel = render(scene, area);
  EXPECT_GT(inked(sel, QRectF(9, 9, 102, 2)), 0);         // the dashed top edge
  EXPECT_EQ(inked(sel, QRectF(15, 15, 85, 35)), 0);       // nothing inside
  const QRgb grip = sel.pixel(int(110 * 4), int(60 * 4)); // the grip on the corner
  EXPECT_EQ(grip, SELECTION_COLOR.rgb());

  // With its bytes present the picture fills the box.
  QGraphicsScene with;
  auto shown = item_from_dict(IMAGE_RECORD, AssetMap{{"sig_deadbeef.png", png(20, 10, Qt::red)}});
  with.addItem(shown.release());
  EXPECT_EQ(render(with, area).pixel(60 * 4, 35 * 4), qRgb(255, 0, 0));
}

TEST(ItemsPaint, CombShowsItsCellsOnlyWhenEmptySelectedOrFocused) {
  QGraphicsScene scene;
  auto* empty = new CombTextItem("", 14.0, "Arial", 12.0, Qt::black);
  empty->setPos(10, 10);
  auto* full = new CombTextItem("ABC", 14.0, "Arial", 12.0, Qt::black);
  full->setPos(10, 50);
  scene.addItem(empty);
  scene.addItem(full);
  const QRectF area(0, 0, 80, 90);
  const QImage img = render(scene, area);
  // Empty: the three cell borders (at 10, 24, 38, 52) are drawn, the fourth cell is not.
  for (double x : {10.0, 24.0, 38.0, 52.0})
    EXPECT_GT(inked(img, QRectF(x - 0.5, 15, 1, 5)), 0) << x;
  EXPECT_EQ(inked(img, QRectF(55, 5, 20, 30)), 0);
  // With text and not selected: letters only, so the top strip of the cells stays blank.
  EXPECT_EQ(inked(img, QRectF(9, 49.2, 45, 2)), 0);
  EXPECT_GT(inked(img, QRectF(10, 50, 42, 19.2)), 0);
  full->setSelected(true);
  EXPECT_GT(inked(render(scene, area), QRectF(23.5, 52, 1, 2)), 0);
}

TEST(ItemsPaint, CombLettersSitCentredInTheirCells) {
  QGraphicsScene scene;
  auto* comb = new CombTextItem("I", 40.0, "Arial", 30.0, Qt::black, 48.0);
  comb->setPos(0, 0);
  scene.addItem(comb);
  const QImage img = render(scene, QRectF(0, 0, 40, 48), 4.0);
  int left = img.width(), right = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0 / 4.0, 20.0, 1.0); // the stem of the I at the cell's middle
}

TEST(ItemsPaint, StampKindsDrawTheirShapesAndAnUnknownKindNothing) {
  for (const char* kind : {"check", "cross", "dot", "star"}) {
    QGraphicsScene scene;
    auto* s = new StampItem(kind, Qt::black, 2.0, QSizeF(20, 20));
    s->setPos(5, 5);
    scene.addItem(s);
    const QImage img = render(scene, QRectF(0, 0, 30, 30));
    const int n = inked(img, QRectF(0, 0, 30, 30));
    if (QString(kind) == "star")
      EXPECT_EQ(n, 0);
    else
      EXPECT_GT(n, 100) << kind;
  }
  // The dot is a filled disc: its centre is the colour.
  QGraphicsScene scene;
  auto* dot = new StampItem("dot", QColor(0, 0, 255), 2.0, QSizeF(20, 20));
  scene.addItem(dot);
  EXPECT_EQ(render(scene, QRectF(0, 0, 20, 20)).pixel(40, 40), qRgb(0, 0, 255));
}

TEST(ItemsPaint, HighlightIsTranslucent) {
  QGraphicsScene scene;
  scene.addItem(new HighlightItem(QSizeF(20, 10), QColor(255, 0, 0)));
  const QRgb px = render(scene, QRectF(0, 0, 20, 10)).pixel(40, 20);
  // 0.4 × red over white.
  EXPECT_NEAR(qRed(px), 255, 2);
  EXPECT_NEAR(qGreen(px), 153, 3);
  EXPECT_NEAR(qBlue(px), 153, 3);
}

TEST(ItemsPaint, FieldPreviewUsesItsBackgroundProperty) {
  QGraphicsScene scene;
  auto* f = new FieldItem("text", "nome", {{"bg", QVariantList{0.0, 1.0, 0.0}}}, QSizeF(100, 20));
  scene.addItem(f);
  EXPECT_EQ(render(scene, QRectF(0, 0, 100, 20)).pixel(360, 8), qRgb(0, 255, 0));
  auto* plain = new FieldItem("check", "", {}, QSizeF(16, 16));
  plain->setPos(0, 40);
  scene.addItem(plain);
  // The default veil: the selection colour at alpha 26 over white.
  const QRgb veil = render(scene, QRectF(0, 40, 16, 16)).pixel(8, 8);
  EXPECT_NEAR(qBlue(veil), 255 - (255 - 213) * 26 / 255, 2);
  EXPECT_LT(qRed(veil), 255);
}

TEST(ItemsPaint, FieldPreviewShowsTheValueAtItsSize) {
  // A list shows its chosen entry, as the exported field does, at the size it is written
  // with (page points); without a value it shows its name.
  QGraphicsScene scene;
  const QVariantMap props = {{"size", 10.0}, {"options", QStringList{"Prima voce"}}};
  QVariantMap with_value = props;
  with_value.insert("value", "Prima voce");
  auto* chosen = new FieldItem("choice", "c", with_value, QSizeF(170, 22));
  auto* unchosen = new FieldItem("choice", "c", props, QSizeF(170, 22));
  unchosen->setPos(0, 40);
  scene.addItem(chosen);
  scene.addItem(unchosen);
  // The text's dark pixels, left of the list's arrow and inside the frame.
  struct Ink {
    int count = 0, top = -1, bottom = -1;
  };
  auto ink = [&](double y0) {
    const QImage img = render(scene, QRectF(2, y0 + 2, 120, 18));
    Ink out;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          ++out.count;
          out.bottom = y;
          if (out.top < 0)
            out.top = y;
        }
    return out;
  };
  const Ink value = ink(0), name = ink(40);
  EXPECT_GT(value.count, 2 * name.count);
  // "Prima voce" at 10 points: its capitals are about 7 points high.
  EXPECT_NEAR((value.bottom - value.top + 1) / 4.0, 7.2, 1.0) << value.top << ".." << value.bottom;
}
