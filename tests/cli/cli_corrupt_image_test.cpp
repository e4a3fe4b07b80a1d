// A picture that is cut short or whose header claims a huge size is refused by insert-image
// and skipped with a warning by stamp, never embedded.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {

QByteArray jpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // Each channel follows its own ramp, wrapping at 256 (x = 40 gives red 280 % 256 = 24), so the
  // compressed picture data has real content to cut into, which a flat colour would hardly give.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 90);
  return b;
}

// The JPEG with its frame header claiming 65 500 × 65 500 pixels.
QByteArray huge_header_jpeg() {
  QByteArray b = jpeg(64, 64);
  // The marker FF C0 opens a baseline frame header. Two length bytes and one precision byte follow
  // it, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte first: 0xFFDC is
  // 65500. A progressive JPEG has another marker and would not be found.
  const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2));
  b[sof + 5] = char(0xFF);
  b[sof + 6] = char(0xDC);
  b[sof + 7] = char(0xFF);
  b[sof + 8] = char(0xDC);
  return b;
}

struct Case {
  const char* name;
  QByteArray image;
  const char* reason;
};

QList<Case> corrupt_cases() {
  const QByteArray whole = jpeg(64, 64);
  // The cut leaves the start of the file as it was, so the header still looks right and the damage
  // shows only when the picture data is read to its end.
  return {{"truncated", whole.left(whole.size() * 2 / 3), "troncato"},
          {"huge header", huge_header_jpeg(), "troppo grande"}};
}

} // namespace

TEST(CliCorruptImage, InsertImageRefusesAndWritesNothing) {
  for (const Case& c : corrupt_cases()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf"), img = dir.filePath("img.jpg"),
                  out = dir.filePath("out.pdf");
    fixtures::write_file(in, fixtures::blank_pdf(200, 200, 1));
    fixtures::write_file(img, c.image);
    const CliRun r = fixtures::run_cli({"insert-image", in, img, "-o", out});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST(CliCorruptImage, StampWarnsAndLeavesTheImageOut) {
  for (const Case& c : corrupt_cases()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf"), overlays = dir.filePath("o.json"),
                  assets = dir.filePath("assets"), out = dir.filePath("out.pdf");
    QDir().mkpath(assets);
    fixtures::write_file(in, fixtures::blank_pdf(200, 200, 1));
    fixtures::write_file(assets + "/a.jpg", c.image);
    fixtures::write_file(
        overlays, R"({"1": [{"type": "image", "asset": "a.jpg", "rect": [10, 10, 90, 90]}]})");
    const CliRun r =
        fixtures::run_cli({"stamp", in, "--overlays", overlays, "--assets", assets, "-o", out});
    // Unlike insert-image, where the picture is the whole job, stamp drops the one bad record and
    // still succeeds.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The warnings are the JSON list on standard output.
    EXPECT_TRUE(r.out.contains("Pagina 1: elemento 'image' non esportato")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(c.reason)) << r.out.toStdString();
    // /DCTDecode is the filter name that marks JPEG data in a PDF. A stream's dictionary cannot be
    // packed into a compressed object stream, so a plain search of the bytes would find it.
    EXPECT_FALSE(fixtures::read_file(out).contains("/DCTDecode"));
  }
}
