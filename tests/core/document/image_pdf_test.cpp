// The lossless image-to-PDF converter and the flatten-on-white fallback.
#include "core/document/image_pdf.h"
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>

using namespace doccore_test;

namespace {

// Writes the image with Qt's own encoder, so the expected bytes are made at run time. A failed
// write is recorded but does not stop the caller, which then works with whatever was written. The
// progressive flag matters for JPEG only.
QByteArray encode(const QImage& img, const char* codec, bool progressive = false) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, codec);
  w.setQuality(100);
  w.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(w.write(img)) << codec;
  return out;
}

// A new QImage has undefined pixels, so it must be filled before use.
QImage filled(int w, int h, QImage::Format f, QColor c) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

// The one image XObject of a converted page.
struct Converted {
  // Kept next to the handles because qpdf object handles stop working once the QPDF they came from
  // is destroyed.
  Parsed parsed;
  QPDFObjectHandle page;
  QPDFObjectHandle image;
};
// Follows the fixed path from the first page to /Im0, the name under which the converter stores
// its image.
Converted converted(const QByteArray& pdf) {
  Converted c{parse(pdf), {}, {}};
  c.page = c.parsed.pages().at(0);
  c.image = c.page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
  return c;
}

// Takes the stream bytes without applying the filter, so a DCT stream can be compared with the
// JPEG file itself. The QByteArray copies them, since the qpdf buffer is released on return.
QByteArray raw_data(QPDFObjectHandle stream) {
  std::shared_ptr<Buffer> b = stream.getRawStreamData();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()),
                    static_cast<qsizetype>(b->getSize()));
}

// Averages qGray over the pixels, giving a value from 0 (black) to 255 (white). The image must
// have at least one pixel, since the sum is divided by their number.
double mean_luma(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      sum += qGray(img.pixel(x, y));
  return sum / (img.width() * img.height());
}

} // namespace

TEST(JpegHeader, ReadsFrameAndAdobeMarker) {
  // Width and height differ, so a reader that swapped the two would be caught.
  const QByteArray rgb = encode(filled(33, 17, QImage::Format_RGB32, Qt::red), "JPEG");
  std::optional<JpegInfo> info = read_jpeg_header(rgb);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 33);
  EXPECT_EQ(info->height, 17);
  EXPECT_EQ(info->components, 3);
  EXPECT_EQ(info->bits, 8);
  EXPECT_FALSE(info->adobe);
  EXPECT_TRUE(info->huffman_dct());

  const QByteArray grey =
      encode(filled(8, 9, QImage::Format_Grayscale8, Qt::gray), "JPEG", /*progressive=*/true);
  info = read_jpeg_header(grey);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->components, 1);
  // A progressive JPEG has another frame type than a baseline one but is still a Huffman-coded
  // DCT, so it must be accepted too.
  EXPECT_TRUE(info->huffman_dct());

  // Unusable data gives an empty optional, not an exception.
  EXPECT_FALSE(read_jpeg_header("not a jpeg"));
  EXPECT_FALSE(read_jpeg_header(rgb.left(12))); // cut before the frame header
}

TEST(ImageToPdf, JpegIsStoredUnchanged) {
  struct Case {
    QImage image;
    const char* colour_space;
  };
  const QList<Case> cases = {
      {filled(40, 20, QImage::Format_RGB32, QColor(200, 30, 30)), "/DeviceRGB"},
      {filled(40, 20, QImage::Format_Grayscale8, QColor(90, 90, 90)), "/DeviceGray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour_space);
    const QByteArray jpeg = encode(c.image, "JPEG");
    Converted out = converted(image_to_pdf(jpeg, 842, 421));
    EXPECT_EQ(out.image.getDict().getKey("/Filter").getName(), "/DCTDecode");
    // Equal bytes prove that the JPEG was embedded as it is; decoding and encoding it again would
    // lose quality.
    EXPECT_EQ(raw_data(out.image), jpeg);
    EXPECT_EQ(out.image.getDict().getKey("/ColorSpace").getName(), c.colour_space);
    EXPECT_EQ(out.image.getDict().getKey("/Width").getIntValue(), 40);
    EXPECT_EQ(out.image.getDict().getKey("/Height").getIntValue(), 20);
    // RGB and grey samples already have the meaning PDF expects. An array that inverts them would
    // show a negative.
    EXPECT_FALSE(out.image.getDict().hasKey("/Decode"));
    EXPECT_EQ(rect(out.page.getKey("/MediaBox")), (QList<double>{0, 0, 842, 421}));
  }
}

TEST(ImageToPdf, AdobeCmykJpegGetsTheInvertingDecode) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  // An Adobe-marked CMYK JPEG, taken from a corpus page (object 37).
  PermissiveDoc source(fixtures::read_file(corpus + "/scanned/cmyk-jpeg.pdf"));
  // The object number holds for this one corpus file only; the check after it stops the test if
  // that object is not a stream.
  QPDFObjectHandle xobj = source.qpdf().getObjectByID(37, 0);
  ASSERT_TRUE(xobj.isStream());
  const QByteArray jpeg = raw_data(xobj);
  // The rest of the test only makes sense for a JPEG with the Adobe marker, so its presence is
  // asserted first.
  ASSERT_TRUE(read_jpeg_header(jpeg)->adobe);

  const QByteArray pdf = image_to_pdf(jpeg, 200, 150);
  Converted out = converted(pdf);
  EXPECT_EQ(out.image.getDict().getKey("/ColorSpace").getName(), "/DeviceCMYK");
  EXPECT_EQ(raw_data(out.image), jpeg);
  // Each of the four pairs maps 0 to 1 and 1 to 0, which undoes the inversion while the JPEG bytes
  // stay untouched.
  EXPECT_EQ(out.image.getDict().getKey("/Decode").unparse(), "[ 1 0 1 0 1 0 1 0 ]");
  // The page looks as image viewers show the file (Qt's decoder reads Adobe CMYK inverted):
  // compare overall brightness, since the CMYK-to-RGB conversions differ.
  const QImage page = render_pdfium(pdf, 0, 72);
  const QImage viewer = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB888);
  EXPECT_NEAR(mean_luma(page), mean_luma(viewer), 40);
}

TEST(ImageToPdf, OtherFormatsAreStoredLosslessly) {
  QImage rgb(3, 2, QImage::Format_RGB32);
  // Distinct colours with unequal channels, so swapped channels or a wrong pixel order change the
  // samples.
  const QRgb colours[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0),     qRgb(0, 0, 255),
                           qRgb(1, 2, 3),   qRgb(250, 251, 252), qRgb(128, 64, 32)};
  // The six colours fill the image row by row: i = 4 lands at x = 1, y = 1.
  for (int i = 0; i < 6; ++i)
    rgb.setPixel(i % 3, i / 3, colours[i]);
  // The samples expected in the PDF are packed as red, green, blue without padding: 3 x 2 pixels
  // make 18 bytes. QImage pads its scan lines to multiples of 4 bytes, so rows of 9 bytes would
  // show whether that padding leaked in.
  QByteArray expected_rgb;
  for (QRgb c : colours)
    expected_rgb += char(qRed(c)), expected_rgb += char(qGreen(c)), expected_rgb += char(qBlue(c));
  QImage grey(3, 1, QImage::Format_Grayscale8);
  grey.setPixel(0, 0, qRgb(0, 0, 0));
  // The grey level 77 is the 0x4d among the expected samples below.
  grey.setPixel(1, 0, qRgb(77, 77, 77));
  grey.setPixel(2, 0, qRgb(255, 255, 255));

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* colour_space;
    QByteArray samples;
  };
  // Two pixels, red then blue, in a hand-written GIF (Qt writes no GIF).
  const QByteArray gif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff,\x00\x00\x00"
                       "\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                       36);
  // The expected samples that contain zero bytes are given with their length, because a QByteArray
  // made from a plain C string stops at the first zero.
  const QList<Case> cases = {
      {"png rgb", encode(rgb, "PNG"), "/DeviceRGB", expected_rgb},
      {"bmp rgb", encode(rgb, "BMP"), "/DeviceRGB", expected_rgb},
      {"png grey", encode(grey, "PNG"), "/DeviceGray", QByteArray("\x00\x4d\xff", 3)},
      {"gif", gif, "/DeviceRGB", QByteArray("\xff\x00\x00\x00\x00\xff", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted out = converted(image_to_pdf(c.bytes, 100, 50));
    EXPECT_EQ(out.image.getDict().getKey("/ColorSpace").getName(), c.colour_space);
    EXPECT_EQ(out.image.getDict().getKey("/BitsPerComponent").getIntValue(), 8);
    EXPECT_EQ(out.image.getDict().getKey("/Filter").getName(), "/FlateDecode");
    // The stream is compared after decompression, so the test depends on the samples and not on
    // how Flate packed them.
    EXPECT_EQ(stream_text(out.image), c.samples);
  }
  // WebP comes from an optional Qt image plugin, so this part runs only where a writer for it is
  // installed.
  if (QImageWriter::supportedImageFormats().contains("webp")) {
    // Lossless WebP at quality 100 keeps the samples.
    QByteArray webp;
    QBuffer buf(&webp);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "webp");
    w.setQuality(101);
    ASSERT_TRUE(w.write(rgb));
    Converted out = converted(image_to_pdf(webp, 100, 50));
    EXPECT_EQ(out.image.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
    EXPECT_EQ(out.image.getDict().getKey("/Width").getIntValue(), 3);
  }
}

TEST(ImageToPdf, RefusesAlphaAndUnknownData) {
  // An alpha of 128 makes each pixel half transparent, which the lossless converter refuses.
  const QByteArray rgba =
      encode(filled(4, 4, QImage::Format_ARGB32, QColor(0, 0, 255, 128)), "PNG");
  EXPECT_THROW(image_to_pdf(rgba, 10, 10), ImageRefused);
  EXPECT_THROW(image_to_pdf("certainly not an image", 10, 10), ImageRefused);
  // The fallback cannot rescue data that is no image at all; it reports an error of its own.
  EXPECT_THROW(flatten_on_white_png("certainly not an image"), MorvenaError);
}

// insert_image_page accepts the image with alpha that image_to_pdf refuses, and the transparent
// part has to come out white.
TEST(ImageToPdf, PageIsFilledAndAlphaIsFlattenedOnWhite) {
  // Left half transparent, right half opaque blue.
  QImage img(20, 10, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x)
      img.setPixel(x, y, qRgba(0, 0, 255, 255));
  PermissiveDoc doc(fixtures::blank_pdf(100, 100));
  // The 20 x 10 image fills a 200 x 100 point page, so each image pixel covers 10 x 10 points.
  doc.insert_image_page(encode(img, "PNG"), 0, 200, 100);
  ASSERT_EQ(doc.page_count(), 2);
  EXPECT_EQ(doc.page_size(0), std::make_pair(200.0, 100.0));
  // At 72 dots per inch one point is one pixel, so the positions below are page coordinates as
  // well.
  const QImage page = render_pdfium(doc.tobytes(), 0, 72);
  ASSERT_EQ(page.size(), QSize(200, 100));
  // Position 50 falls on image column 5, in the transparent half, and 150 on column 15, in the
  // blue half. Both lie far from the border between them, where scaling could blend the colours.
  EXPECT_EQ(page.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(150, 50), QColor(Qt::blue));
  // The image reaches every edge of the page.
  EXPECT_EQ(page.pixelColor(199, 0), QColor(Qt::blue));
  EXPECT_EQ(page.pixelColor(199, 99), QColor(Qt::blue));

  const QByteArray red = encode(filled(30, 15, QImage::Format_RGB32, Qt::red), "PNG");
  // Index 2 equals the page count, so the image is added at the end.
  doc.insert_image_page(red, 2, 60, 30);
  const QImage full = render_pdfium(doc.tobytes(), 2, 72);
  ASSERT_EQ(full.size(), QSize(60, 30));
  // The four corners and the centre: a margin or a shift of even one pixel would let the white
  // page show in a corner.
  for (QPoint p : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29), QPoint(30, 15)})
    EXPECT_EQ(full.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
}
