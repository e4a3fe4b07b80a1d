// Images on the canvas: JPEG bytes kept untouched, other formats as Flate samples with the
// alpha channel as a soft mask.
#include "canvas_helpers.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/image_embed.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <qpdf/QPDF.hh>

#include <QBuffer>
#include <QDir>
#include <gtest/gtest.h>

using namespace pdfcanvas;
using namespace canvas_test;

namespace {

// Draws images on a canvas, writes the PDF and checks it from two sides: qpdf reads the
// dictionaries and stored bytes of the image XObjects, and PDFium renders the page so that pixel
// colours can be compared. The helpers build solid test images, encode them in memory and pull raw
// streams back out of the finished PDF. JPEG input is expected to pass through byte for byte,
// while PNG input is expected as Flate samples with a soft mask only when some pixel is
// transparent. The preparation step and the JPEG header reader are also called directly, without a
// canvas.
QByteArray encode(const QImage& img, const char* format, int quality = 95) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, quality);
  return out;
}

QImage solid(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32) {
  QImage img(size, format);
  img.fill(colour);
  return img;
}

// The image XObjects of page 0, by resource name.
std::map<std::string, QPDFObjectHandle> page_images(QPDF& q, const QByteArray& pdf) {
  // QPDF reads from this memory without copying it, so `pdf` must outlive `q`. The caller supplies
  // `q` because the returned handles belong to it and are read after this function ends.
  q.processMemoryFile("t", pdf.constData(), pdf.size());
  auto page = q.getAllPages().at(0);
  auto xobjects = page.getKey("/Resources").getKey("/XObject");
  std::map<std::string, QPDFObjectHandle> out;
  // A page without images has no /XObject dictionary; the map then comes back empty.
  if (xobjects.isDictionary())
    for (const auto& k : xobjects.getKeys())
      out[k] = xobjects.getKey(k);
  return out;
}

QByteArray raw(QPDFObjectHandle stream) {
  // The raw data is the stream as stored, with its filter still applied. Decoding it would give
  // pixels, which could not be compared with the JPEG file that went in.
  auto data = stream.getRawStreamData();
  return QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                    static_cast<qsizetype>(data->getSize()));
}

} // namespace

TEST(PdfCanvasImage, JpegBytesAreEmbeddedUnchangedWithTheirColourSpace) {
  struct Case {
    QImage image;
    const char* space;
    QColor colour;
  };
  // The second image is converted to 8-bit grey before encoding, so its JPEG has one component and
  // must be declared as /DeviceGray.
  const QList<Case> cases = {
      {solid({40, 20}, QColor(200, 40, 40)), "/DeviceRGB", QColor(200, 40, 40)},
      {solid({40, 20}, QColor(90, 90, 90)).convertToFormat(QImage::Format_Grayscale8),
       "/DeviceGray", QColor(90, 90, 90)},
  };
  for (const Case& k : cases) {
    const QByteArray jpeg = encode(k.image, "JPG");
    const auto info = read_jpeg_header(jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 40);
    EXPECT_EQ(info->height, 20);

    Canvas c(100, 100);
    // The 40x20 pixels are stretched to 80x40 points and cover x 10 to 90 and y 10 to 50. The
    // points sampled below follow from that: (50, 30) is the centre, (50, 60) lies 10 points above
    // the top edge and (5, 30) lies 5 points left of it.
    c.draw_image(jpeg, 10, 10, 80, 40);
    const QByteArray pdf = c.to_pdf();
    QPDF q;
    auto images = page_images(q, pdf);
    ASSERT_EQ(images.size(), 1u);
    auto im = images.begin()->second;
    EXPECT_EQ(im.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(im.getDict().getKey("/ColorSpace").getName(), k.space);
    EXPECT_EQ(im.getDict().getKey("/Width").getIntValue(), 40);
    EXPECT_FALSE(im.getDict().hasKey("/SMask"));
    EXPECT_EQ(raw(im), jpeg); // byte for byte
    // A JPEG whose header is fine but whose image data is missing is refused.
    EXPECT_THROW(c.draw_image(jpeg.left(jpeg.indexOf("\xFF\xDA")), 0, 0, 1, 1), MorvenaError);

    const QImage img = render_page(pdf);
    // JPEG is lossy, so the colour may be off by up to 6 per channel. The white points outside the
    // image are compared exactly.
    EXPECT_TRUE(near(pixel_at(img, 50, 30), k.colour, 6))
        << k.space << " " << pixel_at(img, 50, 30).name().toStdString();
    EXPECT_EQ(pixel_at(img, 50, 60), QColor(Qt::white)); // above the rectangle
    EXPECT_EQ(pixel_at(img, 5, 30), QColor(Qt::white));  // left of it
  }
}

// A CMYK JPEG must look on the page as Qt decodes it for the editor.
TEST(PdfCanvasImage, CmykJpegLooksAsQtShowsIt) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not available";
  const QByteArray source = fixtures::read_file(QDir(corpus).filePath("scanned/cmyk-jpeg.pdf"));
  QPDF src;
  src.processMemoryFile("cmyk", source.constData(), source.size());
  QByteArray jpeg;
  // Takes the JPEG out of the source PDF undecoded. If several streams match, the last one is
  // kept.
  for (auto& obj : src.getAllObjects())
    if (obj.isStream() && obj.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"))
      jpeg = raw(obj);
  ASSERT_FALSE(jpeg.isEmpty());
  const auto info = read_jpeg_header(jpeg);
  ASSERT_TRUE(info);
  // The /DeviceCMYK check below only makes sense for a four-component file, so the test stops here
  // if the corpus file is something else.
  ASSERT_EQ(info->components, 4);
  const QImage shown = QImage::fromData(jpeg);
  ASSERT_FALSE(shown.isNull());

  // With the page as large as the image and rendered at scale 1, pixel (x, y) of one image
  // corresponds to pixel (x, y) of the other, and no scaling enters the comparison.
  Canvas c(shown.width(), shown.height()); // one point per pixel
  c.draw_image(jpeg, 0, 0, shown.width(), shown.height());
  const QByteArray pdf = c.to_pdf();
  const QImage page = render_page(pdf);
  QPDF q;
  auto images = page_images(q, pdf);
  EXPECT_EQ(images.begin()->second.getDict().getKey("/ColorSpace").getName(), "/DeviceCMYK");
  EXPECT_EQ(raw(images.begin()->second), jpeg);
  // Colour conversions of CMYK differ between engines; an inverted image would be far off.
  long total = 0;
  int samples = 0;
  // Samples every tenth pixel in both directions, starting at 5: x = 5, 15, 25 and so on.
  for (int y = 5; y < shown.height(); y += 10)
    for (int x = 5; x < shown.width(); x += 10) {
      const QColor a = shown.pixelColor(x, y), b = page.pixelColor(x, y);
      total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
      ++samples;
    }
  // `total` adds three channel differences per sample, so the division gives the mean per channel.
  // A sample off by 30, 20 and 10 adds 60, which counts as 20. The 3.0 keeps the division in
  // floating point.
  EXPECT_LT(total / (3.0 * samples), 40.0);
}

TEST(PdfCanvasImage, PngAlphaBecomesASoftMaskAndShowsTheBackground) {
  QImage img(20, 20, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x)
      img.setPixelColor(x, y, QColor(0, 0, 255)); // left half opaque blue
  const QByteArray png = encode(img, "PNG");

  Canvas c(100, 100);
  c.set_fill_rgb(1, 0, 0);
  c.rect(0, 0, 100, 100); // red background
  c.fill();
  // Each image pixel is 4 points wide here, so the blue half covers x 10 to 50 and the transparent
  // half x 50 to 90. Points (30, 50) and (70, 50) fall well inside each.
  c.draw_image(png, 10, 10, 80, 80);
  c.draw_image(png, 0, 0, 5, 5); // same bytes: one XObject
  const QByteArray pdf = c.to_pdf();
  // At scale 2 the page is 200x200 pixels, and the same scale must be passed to pixel_at: point
  // (30, 50) becomes column 60, row 200 - 1 - 100 = 99.
  const QImage page = render_page(pdf, 2.0);
  EXPECT_EQ(pixel_at(page, 30, 50, 2), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(page, 70, 50, 2), QColor(255, 0, 0)); // transparent half
  EXPECT_EQ(pixel_at(page, 95, 95, 2), QColor(255, 0, 0));

  QPDF q;
  auto images = page_images(q, pdf);
  // The mask is not counted here, because it hangs from the image's own /SMask entry and not from
  // the page resources.
  ASSERT_EQ(images.size(), 1u);
  auto dict = images.begin()->second.getDict();
  EXPECT_EQ(dict.getKey("/Filter").getName(), "/FlateDecode");
  EXPECT_EQ(dict.getKey("/ColorSpace").getName(), "/DeviceRGB");
  ASSERT_TRUE(dict.getKey("/SMask").isStream());
  EXPECT_EQ(dict.getKey("/SMask").getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
  EXPECT_EQ(dict.getKey("/SMask").getDict().getKey("/Filter").getName(), "/FlateDecode");
}

TEST(PdfCanvasImage, OpaqueAndGreyImagesNeedNoMask) {
  struct Case {
    QImage image;
    int components;
  };
  const QList<Case> cases = {
      {solid({8, 8}, QColor(10, 200, 30), QImage::Format_ARGB32), 3}, // alpha channel, opaque
      {solid({8, 8}, QColor(77, 77, 77), QImage::Format_Grayscale8), 1},
      {solid({8, 8}, QColor(77, 77, 77), QImage::Format_RGB32), 1}, // grey pixels in RGB
  };
  for (const Case& k : cases) {
    // The expected component count follows the pixels and not the format: an alpha channel that is
    // fully opaque gives no mask, and RGB pixels that are all grey give one component.
    const PreparedImage p = prepare_image(encode(k.image, "PNG"));
    EXPECT_FALSE(p.jpeg);
    EXPECT_EQ(p.components, k.components);
    EXPECT_TRUE(p.alpha.isEmpty());
    // 8x8 pixels make 64 samples per component: 192 bytes for RGB and 64 for grey, with no padding
    // at the row ends.
    EXPECT_EQ(p.data.size(), 64 * k.components);
  }
}

TEST(PdfCanvasImage, JpegHeaderReading) {
  // SOI, APP14 "Adobe", SOF2 (progressive) 3x2 with 4 components, then SOS.
  const QByteArray cmyk = QByteArray::fromHex("FFD8"
                                              "FFEE000E41646F626500640000000002"
                                              "FFC2001408000200030401110002110003110004110"
                                              "0FFDA");
  const auto info = read_jpeg_header(cmyk);
  ASSERT_TRUE(info);
  // A JPEG frame header stores the height before the width, so a reader that took them the other
  // way round would swap 3 and 2.
  EXPECT_EQ(info->width, 3);
  EXPECT_EQ(info->height, 2);
  EXPECT_EQ(info->components, 4);
  EXPECT_EQ(info->bits, 8);
  EXPECT_TRUE(info->adobe);
  EXPECT_EQ(info->frame, 0xC2);

  EXPECT_FALSE(read_jpeg_header(cmyk.left(20)));                         // cut in the APP14
  EXPECT_FALSE(read_jpeg_header(QByteArray::fromHex("FFD8FFDA000200"))); // scan, no frame
  EXPECT_FALSE(read_jpeg_header(QByteArray("GIF89a")));
  EXPECT_FALSE(read_jpeg_header(QByteArray()));
  // read_jpeg_header reports a missing frame with an empty result; prepare_image turns the same
  // bytes into an exception.
  EXPECT_THROW(prepare_image(QByteArray::fromHex("FFD8FFDA000200")), MorvenaError);
}
