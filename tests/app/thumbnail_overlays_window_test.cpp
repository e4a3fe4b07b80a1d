// The window's organizer draws image overlays (signatures) on the thumbnails from the window's
// own asset map, and shows overlays placed in the editor once the view returns to the grid.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/pdf_fixtures.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_test_access.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ThumbnailOverlaysWindow, SignaturesFromTheAssetMapAppearOnTheCard) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("firma.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(300, 400, 1));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // The asset is one flat colour, so scaling it to the rectangle cannot change the colour sampled
  // at the end.
  QImage green(8, 8, QImage::Format_RGB888);
  green.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  green.save(&buffer, "PNG");
  // The key must equal the item's "asset" value below; that name is the only link between the item
  // and its PNG.
  peek(*w).assets()->insert("sig_test.png", png);
  // The rectangle covers the upper half of the 300 x 400 page, from 0 to 200 down.
  peek(*w).document().set_page_items(0, {QVariantMap{{"type", "image"},
                                                     {"rect", QVariantList{0, 0, 300, 200}},
                                                     {"asset", "sig_test.png"}}});
  OrganizerView* org = peek(*w).organizer();
  QImage white(300, 400, QImage::Format_RGB888);
  white.fill(Qt::white);
  // Hands over a blank page picture directly, in place of a finished render, under the document's
  // current generation. As the picture is all white, any green on the card must come from the
  // overlay.
  org->on_image_ready("thumb:0", peek(*w).document().generation(), 0, white, "thumb");
  const QImage card = OrganizerViewTestAccess::page_list(*org)
                          ->item(0)
                          ->icon()
                          .pixmap(QSize(org->thumb_width(), org->thumb_h()), 2.0)
                          .toImage();
  ASSERT_FALSE(card.isNull());
  // Sampling by fractions keeps the test independent of the thumbnail's size and the 2.0 pixel
  // ratio. A quarter of the way down is page y = 100, inside the image; three quarters is y = 300,
  // below it.
  EXPECT_EQ(QColor(card.pixel(card.width() / 2, card.height() / 4)), QColor(Qt::green));
  EXPECT_EQ(QColor(card.pixel(card.width() / 2, card.height() * 3 / 4)), QColor(Qt::white));
}
