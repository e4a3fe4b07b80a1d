// Thumbnails carry the page's overlays, drawn by the editor's own items, and follow them when
// the records change.
#include "ui/organizer/organizer_fixture.h"
#include "ui/organizer/thumb_overlays.h"

#include <QBuffer>
#include <QPainter>

using namespace orgtest;

namespace {

QImage white_page(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::white);
  return img;
}

// A filled red dot in the page's top-left quarter (points).
QVariantMap red_dot() {
  return {{"type", "stamp"},
          {"kind", "dot"},
          {"rect", QVariantList{20, 20, 120, 120}},
          {"color", QVariantList{1, 0, 0}},
          {"width", 2.0}};
}

QVariantMap png_image(const QString& asset) {
  return {{"type", "image"}, {"rect", QVariantList{150, 250, 250, 350}}, {"asset", asset}};
}

QImage card_picture(Org& o, int row) {
  return o.list()->item(row)->icon().pixmap(QSize(150, 195), 2.0).toImage();
}

bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

} // namespace

TEST(OrganizerOverlayThumbs, RecordsArePaintedAtThumbnailScale) {
  // 300 x 400 points drawn 600 x 800 pixels: two pixels per point.
  const QImage out = paint_overlays(white_page(600, 800), QSizeF(300, 400), {red_dot()}, {});
  ASSERT_EQ(out.size(), QSize(600, 800));
  EXPECT_TRUE(reddish(out.pixel(140, 140)));           // the dot's centre, (70, 70) points
  EXPECT_EQ(out.pixel(300, 600), qRgb(255, 255, 255)); // the rest of the page untouched
  EXPECT_EQ(out.pixel(20, 20), qRgb(255, 255, 255));   // outside the disc, inside its rect
  // No records, no change (the same picture).
  const QImage plain = white_page(60, 80);
  EXPECT_EQ(paint_overlays(plain, QSizeF(300, 400), {}, {}).cacheKey(), plain.cacheKey());
}

TEST(OrganizerOverlayThumbs, ImageOverlaysTakeTheirPicturesFromTheAssets) {
  QImage blue(10, 10, QImage::Format_RGB888);
  blue.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  blue.save(&buffer, "PNG");
  const AssetMap assets{{"sig.png", png}};
  const QImage out =
      paint_overlays(white_page(300, 400), QSizeF(300, 400), {png_image("sig.png")}, assets);
  EXPECT_EQ(QColor(out.pixel(200, 300)), QColor(Qt::blue));
  // An asset the map lacks leaves the page as it was rather than failing the thumbnail.
  const QImage missing =
      paint_overlays(white_page(300, 400), QSizeF(300, 400), {png_image("gone.png")}, {});
  EXPECT_EQ(missing.pixel(200, 300), qRgb(255, 255, 255));
}

TEST(OrganizerOverlayThumbs, CardsShowOverlaysAndFollowTheirChanges) {
  Org o(2);
  o.doc.set_page_items(0, {red_dot()});
  o.view.on_image_ready("thumb:0", o.doc.generation(), 0, white_page(300, 400), "thumb");
  o.view.on_image_ready("thumb:1", o.doc.generation(), 1, white_page(301, 400), "thumb");
  // Page 1 is 300 x 400 points shown 292 x 390 pixels: the dot's centre near (68, 68).
  EXPECT_TRUE(reddish(card_picture(o, 0).pixel(68, 68)));
  EXPECT_FALSE(reddish(card_picture(o, 1).pixel(68, 68)));

  // The editor writes other records back: the next rebuild redraws from the cached picture,
  // without asking the renderer again.
  o.thumbs.requests.clear();
  o.doc.set_page_items(0, {});
  o.doc.set_page_items(1, {red_dot()});
  o.view.refresh();
  EXPECT_TRUE(o.thumbs.requests.isEmpty());
  EXPECT_FALSE(reddish(card_picture(o, 0).pixel(68, 68)));
  EXPECT_TRUE(reddish(card_picture(o, 1).pixel(68, 68)));
}
