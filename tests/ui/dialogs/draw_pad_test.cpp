// The drawing pad under real mouse events, and the PNG it makes: cropped to the ink with a
// 4-pixel frame, at three times the pad's resolution, transparent elsewhere.
#include "ui/dialogs/draw_pad.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool is_ink(QRgb px) { return qAlpha(px) > 60; }

// The smallest rectangle holding every inked pixel (empty when there is none).
QRect ink_bounds(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (is_ink(img.pixel(x, y)))
        r |= QRect(x, y, 1, 1);
  return r;
}

TEST(DrawPad, StrokeIsCroppedToTheInkAtThreeTimesTheResolution) {
  DrawPad pad;
  pad.show();
  EXPECT_EQ(pad.size(), QSize(460, 180));
  EXPECT_TRUE(pad.to_png_bytes().isEmpty());

  QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseMove(&pad, QPoint(150, 90));
  QTest::mouseMove(&pad, QPoint(200, 120));
  QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(200, 120));
  QTest::mouseMove(&pad, QPoint(300, 150)); // no button: not part of the stroke
  ASSERT_EQ(pad.strokes().size(), 1);
  EXPECT_EQ(pad.strokes()[0].size(), 3);

  const QImage img = QImage::fromData(pad.to_png_bytes(), "PNG");
  ASSERT_FALSE(img.isNull());
  // Points span 100 x 70; the frame adds 4 on each side: 108 x 78, times 3.
  EXPECT_EQ(img.size(), QSize(324, 234));
  EXPECT_TRUE(img.hasAlphaChannel());
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(323, 0)), 0);
  // The ink (pen 2.6 wide, round caps) reaches from the frame's edge minus 4 pixels of
  // margin less half the pen, scaled by 3: about 8 pixels in from every side.
  const QRect ink = ink_bounds(img);
  EXPECT_NEAR(ink.left(), 3 * (4 - 1.3), 2.5);
  EXPECT_NEAR(ink.top(), 3 * (4 - 1.3), 2.5);
  EXPECT_NEAR(img.width() - 1 - ink.right(), 3 * (4 - 1.3), 2.5);
  EXPECT_NEAR(img.height() - 1 - ink.bottom(), 3 * (4 - 1.3), 2.5);
  // The ink is the pad's dark blue, at the middle point (150, 90) → ((150-96)·3, (90-46)·3).
  const QColor mid = img.pixelColor(54 * 3, 44 * 3);
  EXPECT_EQ(mid.alpha(), 255);
  EXPECT_EQ(mid.rgb(), QColor(20, 20, 150).rgb());

  pad.clear();
  EXPECT_TRUE(pad.strokes().isEmpty());
  EXPECT_TRUE(pad.to_png_bytes().isEmpty());
}

TEST(DrawPad, SingleClickDrawsNothingButFramesTheCrop) {
  DrawPad pad;
  pad.show();
  QTest::mouseClick(&pad, Qt::LeftButton, {}, QPoint(40, 40));
  const QImage img = QImage::fromData(pad.to_png_bytes(), "PNG");
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(24, 24)); // 8 x 8 frame round one point, times 3
  EXPECT_TRUE(ink_bounds(img).isEmpty());

  // A later stroke and that point share one frame.
  QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(60, 40));
  QTest::mouseMove(&pad, QPoint(80, 40));
  QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(80, 40));
  EXPECT_EQ(QImage::fromData(pad.to_png_bytes(), "PNG").size(), QSize(3 * 48, 3 * 8));
}

TEST(DrawPad, PaintsWhiteWithTheGuideAndTheInk) {
  DrawPad pad;
  pad.show();
  QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(100, 60));
  QTest::mouseMove(&pad, QPoint(300, 60));
  QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(300, 60));
  const QImage shot = pad.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(200, 60).rgb(), QColor(20, 20, 150).rgb());
  // The dashed guide at h − 40 from x = 30 to w − 30, light grey (#c9ccd1, antialiased over
  // the two rows round y = 140): dashes and gaps, nothing outside that span.
  auto grey_at = [&](int x) {
    for (int y : {139, 140})
      if (shot.pixelColor(x, y).lightness() < 245)
        return true;
    return false;
  };
  int guide = 0;
  for (int x = 30; x <= 430; ++x)
    guide += grey_at(x);
  EXPECT_GT(guide, 100);
  EXPECT_LT(guide, 380);
  EXPECT_FALSE(grey_at(10));
  EXPECT_FALSE(grey_at(450));
  EXPECT_EQ(shot.pixelColor(10, 140), QColor(Qt::white));
}

} // namespace
