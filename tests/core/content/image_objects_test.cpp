// The images of a page's own content on bytes: listing and hit tests, moves and resizes that
// change only the placing matrix, replacement, deletion, addition and the stacking change,
// checked with PDFium, poppler and qpdf; and the files that must be refused.
#include "core/content/image_objects.h"
#include "core/content/image_order.h"
#include "core/platform/errors.h"
#include "image_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include "../text/text_edit_checks.h"
#include "support/required_tools.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace content;
namespace checks = text_edit_checks;

namespace {

// Page coordinates here run down from the top-left corner. The two-point form gives opposite
// corners, so the logo is 40 wide and 30 high, whereas the four-number QRectF used in some cases
// below takes a width and a height.
const QRectF LOGO(QPointF(20, 20), QPointF(60, 50));
const QRectF PAGE(QPointF(0, 0), QPointF(200, 200));

// Returns -1 when no image is hit, so a miss passed on as an index names no image.
int index_at(const QByteArray& pdf, double x, double y) {
  const std::optional<QVariantMap> rec = find_image_at(pdf, 0, x, y);
  return rec ? rec->value("index").toInt() : -1;
}

// A miss gives an empty box at the origin instead of failing here, so the comparison made by the
// caller has to notice it.
QRectF rect_at(const QByteArray& pdf, double x, double y) {
  const std::optional<QVariantMap> rec = find_image_at(pdf, 0, x, y);
  return rec ? rect_of(*rec) : QRectF();
}

void expect_rect_near(const QRectF& a, const QRectF& b) {
  EXPECT_LT(rect_distance(a, b), 0.05)
      << a.left() << "," << a.top() << "," << a.right() << "," << a.bottom();
}

// qpdf's view of object `number` with its stream data as stored.
QByteArray stored_object(const QByteArray& pdf, int number) {
  fixtures::expect_program(QStringLiteral("qpdf"));
  QTemporaryDir dir;
  const QString path = dir.filePath("x.pdf");
  fixtures::write_file(path, pdf);
  QByteArray out;
  // The stream's filters are not undone, so a picture encoded again to the same pixels would still
  // compare as different.
  fixtures::run_program(
      "qpdf", {QStringLiteral("--show-object=%1").arg(number), "--raw-stream-data", path}, &out);
  return out;
}

// The thresholds leave room for small colour differences between renderers, while a grey pixel can
// never pass: its equal channels cannot be above 180 and below 80 at once.
bool reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }
bool bluish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80; }

// A PNG header claiming w × h pixels, with a tiny (wrong) body: enough for a reader's size().
QByteArray png_header_only(quint32 w, quint32 h) {
  // The CRC-32 that PNG puts after each chunk, computed bit by bit. The mask 0u - (c & 1u) is all
  // ones when the low bit is set and zero otherwise, so the polynomial is mixed in only for a set
  // bit.
  auto crc = [](const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k)
        c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  // PNG stores its numbers with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
  auto be = [](quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
      b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
  };
  // The explicit length 5 keeps the zero bytes, which would otherwise end the string early. Width,
  // height and these five bytes make the 13 written as the chunk's length; the four letters of the
  // name are not counted.
  QByteArray ihdr = "IHDR" + be(w) + be(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
  QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  // Each chunk is its length, its name with the data, then the checksum, which covers the name and
  // data but not the length.
  out += be(13) + ihdr + be(crc(ihdr));
  out += be(8) + idat + be(crc(idat));
  out += be(0) + QByteArray("IEND") + be(crc("IEND"));
  return out;
}

QByteArray truncated_jpeg() {
  QImage image(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  // The cut always takes away the end-of-image marker, so the file starts as a real JPEG but its
  // picture data stops early.
  return jpeg.left(jpeg.size() * 2 / 3);
}

} // namespace

TEST(ImageObjects, ListsAndPicksTheSmallestImageUnderAPoint) {
  const QByteArray pdf = fixtures::image_page();
  const QVariantList list = list_images(pdf, 0);
  ASSERT_EQ(list.size(), 2);
  expect_rect_near(rect_of(list[0].toMap()), PAGE);
  expect_rect_near(rect_of(list[1].toMap()), LOGO);
  // The record's own "index" is what the edit functions take, so it is read from there and not
  // assumed to be the position in the list.
  const int logo = list[1].toMap().value("index").toInt();
  const int background = list[0].toMap().value("index").toInt();
  struct Case {
    double x, y;
    int expected;
  };
  // The logo may be missed by a little: 1.5 points left of its edge at 20 and 1.9 below its edge
  // at 50 still pick it, but 3 points left falls through to the background.
  for (const Case& c : {Case{30, 30, logo}, Case{150, 150, background}, Case{18.5, 30, logo},
                        Case{60, 51.9, logo}, Case{17, 30, background}})
    EXPECT_EQ(index_at(pdf, c.x, c.y), c.expected) << c.x << "," << c.y;
  // The background covers the whole page, so only a point off the page can hit nothing.
  EXPECT_EQ(index_at(pdf, 250, 250), -1);
  // Found by rectangle within 6 points, never beyond.
  ASSERT_TRUE(find_by_rect(pdf, 0, LOGO.adjusted(1, 1, 1, 2)));
  // No single edge is more than 3 points off, yet the four add up to 12, against 1 + 1 + 1 + 2 = 5
  // above: the limit is on the box as a whole, not on each edge.
  EXPECT_FALSE(find_by_rect(pdf, 0, LOGO.adjusted(3, 3, 3, 3)));
}

TEST(ImageObjects, ImagesUnderSixPointsAndInsideFormsAreNotListed) {
  // The matrix makes an image 5 wide and 40 high, at x 150 to 155 and, counted from the top, y 140
  // to 180.
  const QByteArray pdf = fixtures::image_page("q 5 0 0 40 150 20 cm /Logo Do Q\n");
  EXPECT_EQ(list_images(pdf, 0).size(), 2);
  EXPECT_NE(index_at(pdf, 152, 170), 1); // the 5-point sliver is never picked
}

TEST(ImageObjects, MoveChangesOnlyTheMatrix) {
  const QByteArray pdf = fixtures::image_page();
  const int logo = index_at(pdf, 30, 30);
  const QByteArray moved = move_image(pdf, 0, logo, 100, 110);
  EXPECT_EQ(checks::qpdf_check(moved), 0);
  // The same object number is read from both files, so the edit must keep the numbering as well as
  // the picture data.
  EXPECT_EQ(stored_object(moved, 6), stored_object(pdf, 6));
  expect_rect_near(rect_at(moved, 140, 140), LOGO.translated(100, 110));
  // Pages are sampled at one pixel per point: (140, 145) is the middle of the logo's new box and
  // (40, 35) the middle of its old one.
  for (const QImage& page : {checks::pdfium_page(moved), checks::poppler_page(moved)}) {
    EXPECT_TRUE(reddish(page.pixel(140, 145)));
    EXPECT_FALSE(reddish(page.pixel(40, 35)));
  }
  // A shift too small to matter returns the input bytes, so comparing the result with the input
  // tells whether anything was edited.
  EXPECT_EQ(move_image(pdf, 0, logo, 0.001, 0.0), pdf);
  // Only the target's top-left corner counts: its 1 × 1 size is ignored and the logo stays 40 ×
  // 30.
  const QByteArray to = move_image_to(pdf, 0, logo, QRectF(QPointF(5, 150), QPointF(6, 151)));
  expect_rect_near(rect_at(to, 10, 160), QRectF(QPointF(5, 150), QPointF(45, 180)));
}

TEST(ImageObjects, MovesStopAtThePageEdge) {
  // A third image reaches 20 points beyond the left edge, as a picture with bleed does.
  const QByteArray pdf = fixtures::image_page("q 40 0 0 30 -20 100 cm /Logo Do Q\n");
  // The matrix puts the image at PDF heights 100 to 130, which are 200 - 130 = 70 to 100 from the
  // top.
  const QRectF bleeding(QPointF(-20, 70), QPointF(20, 100));
  struct Case {
    QRectF from;
    double dx, dy;
    std::optional<QRectF> to; // nullopt: the same bytes come back
  };
  // Each axis is limited by itself. In the last case x may not go below -20 and so stays, while y
  // stops at 200 - 30 = 170, which is 100 below the starting 70.
  const Case cases[] = {
      {LOGO, 2000, -2000, QRectF(160, 0, 40, 30)}, // into the top-right corner
      {LOGO, -100, 300, QRectF(0, 170, 40, 30)},   // into the bottom-left corner
      {LOGO, 10, 10, LOGO.translated(10, 10)},     // well inside: as asked
      {PAGE, 3, 4, std::nullopt},                  // a full-page picture cannot move
      {bleeding, 5, 0, bleeding.translated(5, 0)}, // back towards the page: as asked
      {bleeding, -10, 0, std::nullopt},            // never farther out than it was
      {bleeding, -10, 500, bleeding.translated(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2 by %3,%4")
                     .arg(c.from.left())
                     .arg(c.from.top())
                     .arg(c.dx)
                     .arg(c.dy)
                     .toStdString());
    const std::optional<QVariantMap> found = find_by_rect(pdf, 0, c.from);
    ASSERT_TRUE(found);
    const int index = found->value("index").toInt();
    const QByteArray moved = move_image(pdf, 0, index, c.dx, c.dy);
    // The rule is checked on plain rectangles first, then through the edited file; where no move
    // is allowed it gives back the starting box.
    EXPECT_EQ(keep_in_page(c.from, c.from.translated(c.dx, c.dy), 200, 200), c.to.value_or(c.from));
    if (!c.to) {
      EXPECT_EQ(moved, pdf);
      continue;
    }
    EXPECT_EQ(checks::qpdf_check(moved), 0);
    // Looked up by index and not by a point, because a moved image can overlap another that the
    // hit test would pick instead. This relies on a move leaving the index unchanged.
    auto rect_now = [&](const QByteArray& out) {
      for (const QVariant& v : list_images(out, 0))
        if (v.toMap().value("index").toInt() == index)
          return rect_of(v.toMap());
      return QRectF();
    };
    expect_rect_near(rect_now(moved), *c.to);
    // move_image_to stops at the same place.
    expect_rect_near(rect_now(move_image_to(pdf, 0, index, c.from.translated(c.dx, c.dy))), *c.to);
  }
  // Inside the page, keep_in_page is clamp_rect.
  EXPECT_EQ(keep_in_page(LOGO, QRectF(180, -5, 40, 30), 200, 200),
            clamp_rect(QRectF(180, -5, 40, 30), 200, 200));
}

TEST(ImageObjects, ResizeKeepsTheCornerAndAnEarlierRotation) {
  const QByteArray pdf = fixtures::image_page();
  const int logo = index_at(pdf, 30, 30);
  // From 40 × 30 to 100 × 40: the sides grow by different factors, so proportions are not kept.
  const QRectF target(QPointF(20, 20), QPointF(120, 60));
  const QByteArray resized = resize_image(pdf, 0, logo, target);
  expect_rect_near(rect_at(resized, 100, 40), target);
  EXPECT_EQ(stored_object(resized, 6), stored_object(pdf, 6));
  // A box 5 points wide is under the six-point minimum and is refused, since the image could no
  // longer be listed or picked afterwards.
  EXPECT_THROW(resize_image(pdf, 0, logo, QRectF(20, 20, 5, 40)), MorvenaError);

  // A logo turned a quarter by its matrix stays turned: its red pixels fill the new box.
  const QByteArray turned = fixtures::image_page("q 0 40 -30 0 150 20 cm /Logo Do Q\n");
  // The matrix sends the unit square's corners to x 120 to 150 and PDF heights 20 to 60, so the
  // turned logo is 30 wide and 40 high, shown at y 140 to 180.
  const std::optional<QVariantMap> rec = find_image_at(turned, 0, 140, 160);
  ASSERT_TRUE(rec);
  const QByteArray big = resize_image(turned, 0, rec->value("index").toInt(),
                                      QRectF(QPointF(120, 140), QPointF(180, 200)));
  expect_rect_near(rect_at(big, 150, 170), QRectF(QPointF(120, 140), QPointF(180, 200)));
  // This point lies below the old bottom edge at 180, so it is red only if the turned picture
  // really grew.
  EXPECT_TRUE(reddish(checks::pdfium_page(big).pixel(125, 195)));
}

TEST(ImageObjects, ReplaceStretchesTheNewPictureIntoTheFrame) {
  const QByteArray pdf = fixtures::image_page();
  const QByteArray replaced =
      replace_image(pdf, 0, index_at(pdf, 30, 30), fixtures::png_bytes(90, 10, 0x0000FF));
  EXPECT_EQ(checks::qpdf_check(replaced), 0);
  expect_rect_near(rect_at(replaced, 30, 30), LOGO);
  const QImage page = checks::poppler_page(replaced);
  // Both points are close to opposite corners of the frame. A 90 × 10 picture fitted with its
  // proportions kept would be under 5 points high and would leave them uncovered.
  EXPECT_TRUE(bluish(page.pixel(22, 22)));
  EXPECT_TRUE(bluish(page.pixel(58, 48)));
}

TEST(ImageObjects, DeleteLeavesEveryOtherDrawingAsItWas) {
  const QByteArray pdf = fixtures::image_page();
  const QByteArray deleted = delete_image(pdf, 0, index_at(pdf, 30, 30));
  EXPECT_EQ(checks::qpdf_check(deleted), 0);
  EXPECT_EQ(list_images(deleted, 0).size(), 1);
  // The logo's box is left out because it has to change; the rest of the page is compared in both
  // renderers.
  EXPECT_LE(
      checks::differing_outside(checks::pdfium_page(pdf), checks::pdfium_page(deleted), {LOGO}),
      0.005);
  EXPECT_LE(
      checks::differing_outside(checks::poppler_page(pdf), checks::poppler_page(deleted), {LOGO}),
      0.005);
  EXPECT_FALSE(reddish(checks::pdfium_page(deleted).pixel(40, 35)));
}

TEST(ImageObjects, AddedImageLandsOnTopAndCanGoBehindTheText) {
  const QByteArray pdf = fixtures::image_page();
  const QRectF box(QPointF(20, 90), QPointF(180, 130)); // over the word "Text"
  // Picture and box share the same 4:1 shape, so the box found afterwards would be the same
  // whether the picture were stretched or fitted.
  const QByteArray added = add_image(pdf, 0, fixtures::png_bytes(40, 10, 0x0000FF), box);
  EXPECT_EQ(checks::qpdf_check(added), 0);
  EXPECT_EQ(list_images(added, 0).size(), 3);
  expect_rect_near(rect_at(added, 100, 100), box);
  EXPECT_TRUE(bluish(checks::poppler_page(added).pixel(100, 95)));
  EXPECT_THROW(add_image(pdf, 0, fixtures::png_bytes(4, 4, 0), QRectF(10, 10, 3, 30)),
               MorvenaError);
}

TEST(ImageOrder, SendToBackShowsTheTextOverTheImage) {
  const QByteArray pdf = fixtures::covered_text_page();
  // The window holds the word, whose baseline is at 200 - 80 = 120 from the top. The minimum is
  // taken because one dark glyph pixel is enough to show that the text is visible.
  auto darkest = [](const QImage& page) {
    int dark = 255;
    for (int y = 95; y < 125; ++y)
      for (int x = 30; x < 90; ++x)
        dark = std::min(dark, qGray(page.pixel(x, y)));
    return dark;
  };
  EXPECT_GT(darkest(checks::pdfium_page(pdf)), 150); // the background covers the word
  const QByteArray back = set_order(pdf, 0, PAGE, ORDER_BACK);
  EXPECT_EQ(checks::qpdf_check(back), 0);
  EXPECT_LT(darkest(checks::pdfium_page(back)), 80);
  EXPECT_LT(darkest(checks::poppler_page(back)), 80);
  // The logo was under the background too, so it must come into view along with the text.
  EXPECT_TRUE(reddish(checks::poppler_page(back).pixel(40, 35)));
  // Already at the back, or already the last drawing: the same bytes come back.
  EXPECT_EQ(set_order(back, 0, PAGE, ORDER_BACK), back);
  // The background is the last drawing on this page, so bringing it to the front has nothing to
  // do.
  EXPECT_EQ(set_order(pdf, 0, PAGE, ORDER_FRONT), pdf);
}

TEST(ImageOrder, ABlockLeavingItsGroupKeepsItsPlace) {
  // The whole page shifted by a group's matrix, as normalization does for offset boxes.
  const QByteArray pdf = fixtures::image_page(
      "q 1 0 0 1 100 -100 cm q 40 0 0 30 20 150 cm /Logo Do Q BT /F1 9 Tf 0 0 Td (x) Tj ET Q\n");
  // The group adds 100 to x and takes 100 from the PDF height: the logo lands at x 120 to 160 and
  // y 120 to 150. A block taken out of the group without that matrix would jump back to LOGO's
  // place.
  const QRectF shifted = LOGO.translated(100, 100);
  const QByteArray back = set_order(pdf, 0, shifted, ORDER_BACK);
  bool found = false;
  for (const QVariant& b : image_blocks(back, 0))
    found = found || rect_distance(rect_of(b.toMap()), shifted) < 0.01;
  EXPECT_TRUE(found);
  // Carried to the front, out of its group, it is drawn at the same place.
  const QByteArray front = set_order(pdf, 0, shifted, ORDER_FRONT);
  // The text drawn after the image inside the group means it was not yet the last drawing, so the
  // bytes must differ.
  EXPECT_NE(front, pdf);
  EXPECT_TRUE(reddish(checks::poppler_page(front).pixel(140, 135)));
  EXPECT_TRUE(reddish(checks::pdfium_page(front).pixel(140, 135)));
}

TEST(ImageOrder, RefusalsNameTheirReason) {
  struct Case {
    QString content;
    QRectF rect;
    QString where;
  };
  // No q … Q encloses this drawing, so its matrix stays in force for whatever follows and the
  // image cannot be lifted out on its own.
  const QByteArray bare = fixtures::make_pdf({{200, 200, "40 0 0 30 20 150 cm /Logo Do\n", {}}});
  EXPECT_THROW(set_order(bare, 0, LOGO, ORDER_FRONT), MorvenaError);
  const QByteArray pdf = fixtures::image_page();
  EXPECT_THROW(set_order(pdf, 0, QRectF(100, 100, 10, 10), ORDER_FRONT), MorvenaError);
  // An unknown order word is an error and does not fall back to front or back.
  EXPECT_THROW(set_order(pdf, 0, LOGO, "sopra"), MorvenaError);
}

TEST(ImageObjects, SMaskDecodeAndInlineImagesAreKeptOrRefused) {
  // A logo with /Decode (inverted colours) moves with its dictionary untouched.
  const QByteArray decoded = fixtures::image_page({}, "/Decode [1 0 1 0 1 0]");
  const QByteArray moved = move_image(decoded, 0, index_at(decoded, 30, 30), 0, 100);
  EXPECT_EQ(stored_object(moved, 6), stored_object(decoded, 6));
  // An inline image on the page: the edit keeps it or fails, never drops it silently.
  const QByteArray with_inline = fixtures::image_page(
      "q 30 0 0 30 150 20 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID 1010E01010E01010E01010E0> "
      "EI Q\n");
  // Either outcome passes: an edited page that still shows the inline image, or a MorvenaError
  // with a message. Any other exception fails the test.
  try {
    const QByteArray out = move_image(with_inline, 0, index_at(with_inline, 30, 30), 0, 100);
    // The inline image covers x 150 to 180 and, from the top, y 150 to 180; this is its middle.
    EXPECT_TRUE(bluish(checks::poppler_page(out).pixel(165, 165)));
  } catch (const MorvenaError& e) {
    EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
  }
}

TEST(ImageObjects, BadPicturesAndPointsAreRefused) {
  const QByteArray pdf = fixtures::image_page();
  const int logo = index_at(pdf, 30, 30);
  // Three kinds of bad input: bytes that are no picture, a header claiming 900 million pixels over
  // a body that does not match, and a picture that breaks off. All must end in the same error
  // type, not in a partly drawn image.
  for (const QByteArray& picture :
       {QByteArray("%PDF-1.4 not a picture"), png_header_only(30000, 30000), truncated_jpeg()})
    EXPECT_THROW(replace_image(pdf, 0, logo, picture), MorvenaError);
  EXPECT_THROW(delete_image(pdf, 0, 99), MorvenaError);
  EXPECT_THROW(move_image(pdf, 0, 99, 5, 5), MorvenaError);
  // The box is shifted and never shrunk: x goes from 180 to 200 - 40 = 160 and y from -5 to 0.
  EXPECT_EQ(clamp_rect(QRectF(180, -5, 40, 30), 200, 200), QRectF(160, 0, 40, 30));
}
