// The painted icons: every kind draws something in both themes, no two kinds look alike, an
// unknown kind is transparent, and the colour follows the theme unless one is given.
#include "ui/theme/theme.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage draw(const QString& kind, const QColor& c = QColor(), int size = 22) {
  return theme::icon_pixmap(kind, c, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

int inked_pixels(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (qAlpha(im.pixel(x, y)) > 40)
        ++n;
  return n;
}

struct ThemeGuard {
  ~ThemeGuard() { theme::set_theme("scuro"); }
};

} // namespace

TEST(ThemeIcons, EveryKindIsDrawnAndDistinctInBothThemes) {
  ThemeGuard guard;
  const QStringList kinds = theme::icon_kinds();
  ASSERT_EQ(kinds.size(), 44);
  for (const QString& t : theme::THEMES) {
    theme::set_theme(t);
    QList<QImage> images;
    for (const QString& k : kinds) {
      const QImage im = draw(k);
      EXPECT_EQ(im.size(), QSize(44, 44)) << k.toStdString();
      EXPECT_GT(inked_pixels(im), 20) << t.toStdString() << " " << k.toStdString() << " is blank";
      for (int j = 0; j < images.size(); ++j)
        EXPECT_NE(im, images[j]) << t.toStdString() << ": " << k.toStdString() << " looks like "
                                 << kinds[j].toStdString();
      images << im;
    }
  }
}

TEST(ThemeIcons, InkIsTheThemeTextColourOrTheGivenOne) {
  ThemeGuard guard;
  // The "dot" is a solid disc: its centre pixel is exactly the ink.
  for (const QString& t : theme::THEMES) {
    theme::set_theme(t);
    const QImage im = draw("dot", QColor(), 24);
    EXPECT_EQ(QColor(im.pixel(24, 24)), QColor(theme::role_color("fg"))) << t.toStdString();
  }
  const QImage red = draw("dot", QColor(200, 10, 20), 24);
  EXPECT_EQ(QColor(red.pixel(24, 24)), QColor(200, 10, 20));
}

TEST(ThemeIcons, UnknownKindIsTransparentAtTheAskedSize) {
  const QPixmap pm = theme::icon_pixmap("no_such_kind", QColor(), 20);
  EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(20, 20));
  EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), 2.0);
  EXPECT_EQ(inked_pixels(pm.toImage().convertToFormat(QImage::Format_ARGB32)), 0);
  EXPECT_FALSE(theme::icon("no_such_kind").isNull());
}

TEST(ThemeIcons, TableShapesLandOnTheGrid) {
  // Spot checks of the drawn outlines at size 24 (2 device pixels per grid unit).
  const QImage next = draw("next", Qt::black, 24);
  EXPECT_GT(qAlpha(next.pixel(32, 24)), 200); // the tip (16, 12)
  EXPECT_EQ(qAlpha(next.pixel(16, 24)), 0);   // (8, 12) is on the prev side
  const QImage prev = draw("prev", Qt::black, 24);
  EXPECT_GT(qAlpha(prev.pixel(16, 24)), 200);
  const QImage hl = draw("highlight", Qt::black, 24);
  const QColor bar = QColor::fromRgba(hl.pixel(2 * 18, 2 * 15)); // inside the bar only
  EXPECT_EQ(bar.red(), 255);
  EXPECT_EQ(bar.green(), 235);
  EXPECT_NEAR(bar.alpha(), 130, 2);
}
