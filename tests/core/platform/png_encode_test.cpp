// The fast PNG writer: every kind of image decodes (through Qt's libpng reader) to exactly
// the pixels it was given, in the narrowest colour type that holds them.
#include "core/platform/png_encode.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QImage decode(const QByteArray& png) {
  QBuffer buffer;
  buffer.setData(png);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "PNG");
  return reader.read();
}

QImage noise(int w, int h, QImage::Format format, bool grey) {
  QImage img(w, h, format);
  QRandomGenerator gen(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = gen.bounded(256);
      img.setPixelColor(x, y, grey ? QColor(v, v, v) : QColor(v, 255 - v, (x * y) & 255, x & 255));
    }
  return img;
}

} // namespace

TEST(PngEncode, DecodesToTheSamePixelsInTheNarrowestType) {
  QImage page(317, 211, QImage::Format_RGB888); // odd sizes: no row padding assumed
  page.fill(Qt::white);
  {
    QPainter p(&page);
    p.setPen(QPen(Qt::red, 3));
    p.drawLine(20, 40, 300, 7);
    p.fillRect(100, 100, 50, 30, QColor(10, 200, 30));
  }
  struct Case {
    const char* what;
    QImage image;
    QImage::Format expect; // the format Qt gives back: grey, RGB or RGBA in the file
  };
  const Case cases[] = {
      {"rendered page", page, QImage::Format_RGB32},
      {"grey content in RGB", noise(64, 33, QImage::Format_RGB888, true),
       QImage::Format_Grayscale8},
      {"grey image", noise(5, 3, QImage::Format_Grayscale8, true), QImage::Format_Grayscale8},
      {"RGB32 colour", noise(40, 41, QImage::Format_RGB32, false), QImage::Format_RGB32},
      {"alpha", noise(33, 17, QImage::Format_ARGB32, false), QImage::Format_ARGB32},
      {"one pixel", QImage(1, 1, QImage::Format_RGB888), QImage::Format_Grayscale8},
  };
  for (const Case& c : cases) {
    QImage image = c.image;
    if (QStringLiteral("one pixel") == QLatin1String(c.what))
      image.fill(QColor(9, 9, 9));
    const QByteArray png = encode_png(image);
    ASSERT_FALSE(png.isEmpty()) << c.what;
    const QImage back = decode(png);
    ASSERT_FALSE(back.isNull()) << c.what;
    EXPECT_EQ(back.format(), c.expect) << c.what;
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32),
              image.convertToFormat(QImage::Format_ARGB32))
        << c.what;
  }
  EXPECT_TRUE(encode_png(QImage()).isEmpty());
}

TEST(PngEncode, LargeImagesSpanSeveralDataChunks) {
  // 2500 × 2000 pixels of noise hardly compress: more than one IDAT chunk.
  QImage img(2500, 2000, QImage::Format_RGB888);
  QRandomGenerator gen(11);
  for (int y = 0; y < img.height(); ++y)
    gen.fillRange(reinterpret_cast<quint32*>(img.scanLine(y)), img.width() * 3 / 4);
  const QByteArray png = encode_png(img);
  EXPECT_GE(png.count("IDAT"), 2);
  EXPECT_EQ(decode(png).convertToFormat(QImage::Format_RGB888), img);
}
