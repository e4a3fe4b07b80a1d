// The Lanczos-3 resampler of the compression tool.
#include "core/tools/lanczos.h"

#include <gtest/gtest.h>

TEST(Lanczos, FlatAreasStayFlatAndSizesAreExact) {
  struct Case {
    QImage::Format format;
    int w, h, nw, nh;
  } cases[] = {
      {QImage::Format_Grayscale8, 300, 200, 97, 61},
      {QImage::Format_RGB888, 64, 64, 17, 130}, // shrinking one way, enlarging the other
      {QImage::Format_ARGB32, 10, 10, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nw);
    QImage src(c.w, c.h, c.format);
    src.fill(QColor(120, 60, 200));
    const QImage out = lanczos_resample(src, c.nw, c.nh);
    ASSERT_EQ(out.size(), QSize(c.nw, c.nh));
    EXPECT_EQ(out.format(), c.format == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8
                                                                  : QImage::Format_RGB888);
    for (int y = 0; y < out.height(); y += 7)
      for (int x = 0; x < out.width(); x += 5)
        EXPECT_EQ(out.pixelColor(x, y), src.pixelColor(0, 0).toRgb()) << x << "," << y;
  }
  EXPECT_TRUE(lanczos_resample(QImage(), 5, 5).isNull());
}

TEST(Lanczos, AnEdgeStaysSharperThanABoxAverage) {
  // Black left half, white right half, shrunk by 4: the edge spans at most two pixels and
  // the halves keep their values away from it.
  QImage src(400, 8, QImage::Format_Grayscale8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 400; ++x)
      src.scanLine(y)[x] = x < 200 ? 0 : 255;
  const QImage out = lanczos_resample(src, 100, 2);
  const uchar* row = out.constScanLine(1);
  EXPECT_LE(row[10], 2);
  EXPECT_GE(row[90], 253);
  int grey = 0;
  for (int x = 0; x < 100; ++x)
    grey += row[x] > 20 && row[x] < 235;
  EXPECT_LE(grey, 2);
}
