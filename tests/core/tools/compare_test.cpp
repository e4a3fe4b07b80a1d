// The visual comparison: the cell diff on synthetic images, the merge of touching cells, and
// whole documents compared through PDFium (text changed, a re-encoded scan, sizes and page
// counts that differ, protected, damaged and empty inputs, cancelling).
#include "core/platform/errors.h"
#include "core/tools/compare.h"
#include "core/tools/page_decorations.h"
#include "core/tools/pdf_tools.h"
#include "support/pdf_fixtures.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

using namespace compare;

namespace {

// Builds small PDFs and images in memory and checks what the comparison reports about them, from
// single cells up to whole documents. The cell tests call diff_boxes and merge_cells directly on
// white images with a few pixels changed. The document tests wrap PDF bytes with input(), pass two
// of them to compare_pdfs, and read the resulting map through pages_of and statuses or through
// changed_pages and page_boxes. Page numbers in that map count from 0. Inputs that cannot be
// opened and cancelled runs are expected as exceptions, not as a status in the map.
QImage white(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::white);
  return img;
}

// A page with "Hello" at (72, 700) and `word` at (300, 700), Helvetica 24 (the fixture's F1).
fixtures::PageSpec words_page(const QString& word, double w = 612, double h = 792) {
  return {
      w, h,
      QString("BT /F1 24 Tf 72 700 Td (Hello) Tj ET BT /F1 24 Tf 300 700 Td (%1) Tj ET").arg(word)};
}

// The fixed name "test.pdf" is what the damaged-input test later looks for in the error message,
// so the two must change together.
Input input(const QByteArray& bytes, const QByteArray& password = {}) {
  return {bytes, password, "test.pdf"};
}

QVariantList pages_of(const QVariantMap& result) { return result.value("pages").toList(); }

// Gives one status per page in page order, so a single list comparison checks both the page count
// and the verdicts. A page without a status would show up as an empty string.
QStringList statuses(const QVariantMap& result) {
  QStringList out;
  for (const QVariant& v : pages_of(result))
    out << v.toMap().value("status").toString();
  return out;
}

// A one-page PDF of w × h points covered by an RGB image of pw × ph pixels (Flate).
QByteArray scan_pdf(const QImage& picture, double w, double h) {
  // The samples below are copied as three bytes per pixel in R, G, B order, which is what
  // /DeviceRGB with 8 bits reads. Any other image format has to be converted first.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  std::string samples;
  // QImage pads its rows to a multiple of four bytes, while a PDF image has no such padding.
  // Copying width × 3 bytes per row drops it: at 1275 pixels a row holds 3825 bytes of picture in
  // 3828 bytes of memory. Copying the buffer in one go would shear the picture.
  for (int y = 0; y < rgb.height(); ++y)
    samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
  QPDF pdf;
  pdf.emptyPDF();
  // The stream starts out with raw samples and no filter. The Flate compression comes only from
  // the writer's setting further down.
  QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, samples);
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(rgb.width()));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(rgb.height()));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  QPDFObjectHandle page =
      QPDFObjectHandle::parse(QString("<< /Type /Page /MediaBox [0 0 %1 %2] /Resources << "
                                      "/XObject << >> >> >>")
                                  .arg(w)
                                  .arg(h)
                                  .toStdString());
  // The image goes in after parsing because a stream cannot be written inside a dictionary
  // literal. The name /Im0 must match the one drawn by the content stream.
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
  // A PDF image fills the unit square, so the matrix "w 0 0 h 0 0" stretches it over the whole
  // page. The resolution follows from that: 1275 pixels on 306 points (4.25 inches) are 300 dpi.
  page.replaceKey("/Contents",
                  QPDFObjectHandle::newStream(
                      &pdf, QString("q %1 0 0 %2 0 0 cm /Im0 Do Q").arg(w).arg(h).toStdString()));
  // The page was parsed as a direct object, but the page tree refers to pages by reference, so it
  // is made indirect first. The false appends it at the end.
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  QPDFWriter writer(pdf);
  // The output target has to be chosen before write(), and the buffer can be fetched only after
  // it.
  writer.setOutputMemory();
  writer.setCompressStreams(true);
  writer.write();
  // getBuffer hands over ownership, hence the unique_ptr. The QByteArray takes its own copy of the
  // bytes before the buffer is freed.
  std::unique_ptr<Buffer> buf(writer.getBuffer());
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
}

// A scan-like picture: paper with a slight gradient and grain, soft dark lines of "text".
QImage scan_picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  // A fixed seed gives the same grain in every run, so the share of differing cells after
  // compression does not vary between runs. The multiplication wraps around, which is well defined
  // for unsigned numbers.
  unsigned seed = 777;
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The remainder is 0 to 8, so the grain runs from -4 to 4.
      const int grain = int((seed >> 16) % 9) - 4;
      // The two gradients take off at most 9 and 7, so v stays between 215 and 239. Even the third
      // channel, 10 lower, is at least 205, and the casts to uchar cannot wrap.
      const int v = 235 - x * 10 / w - y * 8 / h + grain;
      row[3 * x] = uchar(v);
      row[3 * x + 1] = uchar(v - 3);
      row[3 * x + 2] = uchar(v - 10);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int line = 0; line < 8; ++line) {
    for (int k = 6; k >= 0; --k) { // a soft edge: concentric strokes getting darker
      // The order matters: k = 6 draws a stroke 30 wide in light grey (210), k = 0 one 12 wide in
      // dark grey (60) on top. Counting upwards would cover the dark core with the wide light
      // stroke.
      QColor c(60 + k * 25, 60 + k * 25, 70 + k * 25);
      p.setPen(QPen(c, 12 + 3 * k, Qt::SolidLine, Qt::RoundCap));
      // Line lengths vary by 0, 120 or 240 pixels at the right end, like ragged text. The last
      // line lies at y = 90 + 7 × 70 = 580, so the picture must be taller than that to show all
      // eight.
      p.drawLine(80, 90 + line * 70, w - 80 - (line % 3) * 120, 90 + line * 70);
    }
  }
  // The painter has to let go of the image before it is returned.
  p.end();
  return img;
}

} // namespace

TEST(CompareCells, DiffOfSyntheticImages) {
  struct Case {
    const char* what;
    QPoint pixel;  // where the pixel is changed
    QColor colour; // to what
    int boxes;     // boxes expected
  };
  const Case cases[] = {
      {"no change", {-1, -1}, Qt::white, 0},
      {"sampled pixel, one channel by 41", {20, 36}, QColor(255, 214, 255), 1},
      {"sampled pixel, every channel by 40", {20, 36}, QColor(215, 215, 215), 0},
      {"pixel between the sampled ones", {21, 37}, Qt::black, 0},
      {"cut last cell at the edge", {96, 48}, Qt::black, 1},
  };
  // A pale tint over a whole cell, which no single pixel shows: 18 on average is a change, 8
  // (what a re-encoded scan's noise stays below) is not.
  const struct {
    const char* what;
    int by;
    int boxes;
  } tints[] = {{"tint of 18", 18, 1}, {"tint of 8", 8, 0}};
  for (const auto& t : tints) {
    QImage a = white(100, 50), b = white(100, 50);
    for (int y = 16; y < 32; ++y)
      for (int x = 32; x < 48; ++x)
        b.setPixelColor(x, y, QColor(255 - t.by, 255 - t.by, 255 - t.by));
    EXPECT_EQ(diff_boxes(a, b).boxes.size(), t.boxes) << t.what;
  }
  for (const Case& c : cases) {
    QImage a = white(100, 50), b = white(100, 50);
    if (c.pixel.x() >= 0)
      b.setPixelColor(c.pixel, c.colour);
    const CellDiff d = diff_boxes(a, b);
    ASSERT_EQ(d.boxes.size(), c.boxes) << c.what;
    // 7 × 4 cells over 100 × 50 pixels.
    EXPECT_DOUBLE_EQ(d.share, c.boxes / 28.0) << c.what;
  }
  // The changed cell of the sampled pixel (20, 36) is the one at (16, 32).
  QImage b = white(100, 50);
  b.setPixelColor(20, 36, Qt::black);
  EXPECT_EQ(diff_boxes(white(100, 50), b).boxes.first(), QRect(16, 32, 16, 16));
  // The last cell is cut at the image edge.
  b = white(100, 50);
  b.setPixelColor(96, 48, Qt::black);
  EXPECT_EQ(diff_boxes(white(100, 50), b).boxes.first(), QRect(96, 48, 4, 2));
}

TEST(CompareCells, CommonAreaOnlyAndEmptyImages) {
  QImage big = white(64, 64);
  // The temporary painter is destroyed at the end of this statement, so the image is finished
  // before diff_boxes reads it.
  QPainter(&big).fillRect(QRect(40, 40, 24, 24), Qt::black); // outside the small one
  const CellDiff d = diff_boxes(big, white(32, 32));
  EXPECT_TRUE(d.boxes.isEmpty());
  EXPECT_DOUBLE_EQ(d.share, 0.0);
  // Without any common area there is nothing to draw a box around, yet the share is 1, not 0: a
  // missing image must not pass for an equal one.
  const CellDiff none = diff_boxes(QImage(), white(10, 10));
  EXPECT_TRUE(none.boxes.isEmpty());
  EXPECT_DOUBLE_EQ(none.share, 1.0);
  // Other formats are compared as RGB.
  QImage argb = white(32, 32).convertToFormat(QImage::Format_ARGB32);
  EXPECT_DOUBLE_EQ(diff_boxes(argb, white(32, 32)).share, 0.0);
}

TEST(CompareCells, MergeJoinsTouchingCellsOnly) {
  // An L of three cells, a separate cell touching only at a corner, a cell cut at the edge.
  const QList<QPoint> cells{{0, 0}, {16, 0}, {16, 16}, {32, 32}, {80, 0}};
  QList<QRect> boxes = merge_cells(cells, 16, 90, 40);
  // The order in which merge_cells returns its boxes is not part of the check. The left edges 0,
  // 32 and 80 are all different, so sorting by x gives a fixed order.
  std::sort(boxes.begin(), boxes.end(),
            [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  ASSERT_EQ(boxes.size(), 3);
  // The box is the bounding rectangle of the L, so it also covers the cell at (0, 16), which is
  // not in the list.
  EXPECT_EQ(boxes[0], QRect(0, 0, 32, 32));
  // Its corner touches the L at (32, 32), but only a shared side joins cells. The height is cut
  // from 16 to 8 because the image ends at y = 40.
  EXPECT_EQ(boxes[1], QRect(32, 32, 16, 8));
  // The width is cut to 10, as 80 + 16 would pass the image width of 90.
  EXPECT_EQ(boxes[2], QRect(80, 0, 10, 16));
  EXPECT_TRUE(merge_cells({}, 16, 10, 10).isEmpty());
}

TEST(CompareDocuments, ADocumentAgainstItselfHasNoChanges) {
  const QByteArray doc =
      fixtures::make_pdf({words_page("World"), words_page("Again"), words_page("More")});
  const QVariantMap r = compare_pdfs(input(doc), input(doc));
  EXPECT_EQ(statuses(r), QStringList({"uguale", "uguale", "uguale"}));
  for (const QVariant& v : pages_of(r)) {
    EXPECT_TRUE(v.toMap().value("boxes_pt").toList().isEmpty());
    // Both sides are the same bytes and render alike, so exactly 0 is expected here and not just a
    // value below the limit.
    EXPECT_DOUBLE_EQ(v.toMap().value("diff_frac").toDouble(), 0.0);
  }
  EXPECT_TRUE(changed_pages(pages_of(r)).isEmpty());
}

TEST(CompareDocuments, OneReplacedWordGivesOneBoxOverThatWord) {
  // The second page is the same in both documents and shows that a change on page 0 does not spill
  // over to its neighbour.
  const QByteArray a = fixtures::make_pdf({words_page("World"), words_page("Same")});
  const QByteArray b = fixtures::make_pdf({words_page("Earth"), words_page("Same")});
  const QVariantMap r = compare_pdfs(input(a), input(b));
  EXPECT_EQ(statuses(r), QStringList({"modificata", "uguale"}));
  EXPECT_EQ(changed_pages(pages_of(r)), QList<int>({0}));
  const QList<QRectF> boxes = page_boxes(pages_of(r).first().toMap());
  ASSERT_EQ(boxes.size(), 1);
  // The words' ink, from the fixture: x from 300 to 300 + width of "World" in Helvetica 24
  // (0.944 + 0.556 + 0.333 + 0.222 + 0.556 em = 62.6 pt); the glyphs rise up to the cap
  // height (0.718 em) above the baseline at y = 792 − 700 = 92 and have no descenders.
  const QRectF ink(QPointF(300, 92 - 0.718 * 24), QPointF(300 + 62.6, 92));
  // CELL is in pixels and SCALE in pixels per point, so the quotient is the side of a cell in
  // points, the unit of the boxes.
  const double cell_pt = CELL / SCALE;
  const QRectF box = boxes.first();
  // Two checks hold the box from both sides: it must cover the ink, with one point of slack, and
  // may stick out by no more than one cell and one point, because boxes grow in whole cells.
  EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(ink)) << box.x() << " " << box.y();
  EXPECT_TRUE(ink.adjusted(-cell_pt - 1, -cell_pt - 1, cell_pt + 1, cell_pt + 1).contains(box))
      << box.x() << " " << box.y() << " " << box.width() << " " << box.height();
  // "Hello" at x 72 … 130 is the same in both: the box starts right of it.
  EXPECT_GT(box.left(), 140);
}

TEST(CompareDocuments, ReencodedScanShowsNoChange) {
  const QByteArray scan = scan_pdf(scan_picture(1275, 660), 306, 158.4); // 300 dpi
  const QByteArray jpeg = compress_pdf(scan, "Equilibrata");
  // If the compression handed back the same bytes, the test would compare a document with itself
  // and prove nothing.
  ASSERT_NE(jpeg, scan);
  const QVariantMap r = compare_pdfs(input(scan), input(jpeg));
  ASSERT_EQ(statuses(r), QStringList({"uguale"}));
  // Re-encoding may shift pixel values, so a small share is accepted: "uguale" means below
  // EQUAL_LIMIT, not identical.
  EXPECT_LT(pages_of(r).first().toMap().value("diff_frac").toDouble(), EQUAL_LIMIT);
}

TEST(CompareDocuments, APaleWatermarkIsFound) {
  // The decoration's own light grey at a quarter of opacity: about 18 below white.
  const QByteArray plain = fixtures::blank_pdf(612, 792, 1);
  const QByteArray marked =
      add_watermark(plain, "BOZZA", {}, {0.72, 0.72, 0.72}, 0.25, true, false);
  const QVariantMap r = compare_pdfs(input(plain), input(marked));
  ASSERT_EQ(statuses(r), QStringList({"modificata"}));
  EXPECT_FALSE(pages_of(r).first().toMap().value("boxes_pt").toList().isEmpty());
}

TEST(CompareDocuments, PagesOfDifferentSizesOnTheirCommonArea) {
  // B is smaller; the change lies in its area, and A's extra area is not compared.
  const QByteArray a = fixtures::make_pdf(
      {{612, 792, "BT /F1 24 Tf 20 770 Td (Top) Tj ET 0 0 1 rg 400 20 100 100 re f"}});
  // The baselines match when measured from the top: 792 - 770 = 22 and 400 - 378 = 22. Only the
  // middle letter differs. A's blue square starts at x = 400, beyond B's width of 300, so it must
  // not add a second box.
  const QByteArray b = fixtures::make_pdf({{300, 400, "BT /F1 24 Tf 20 378 Td (Tap) Tj ET"}});
  const QVariantMap r = compare_pdfs(input(a), input(b));
  const QList<QRectF> boxes = page_boxes(pages_of(r).first().toMap());
  ASSERT_EQ(boxes.size(), 1);
  // Both pages' text sits 22 points below their top edge.
  EXPECT_LT(boxes.first().top(), 22);
  EXPECT_LT(boxes.first().right(), 80);
  EXPECT_EQ(pages_of(r).first().toMap().value("status"), "modificata");
}

TEST(CompareDocuments, DifferentPageCountsAreReportedAsOneSided) {
  const QByteArray three = fixtures::blank_pdf(612, 792, 3);
  const QByteArray one = fixtures::blank_pdf(612, 792, 1);
  // Both directions run, since the extra pages are named after the side that has them.
  for (bool b_longer : {false, true}) {
    const QVariantMap r =
        b_longer ? compare_pdfs(input(one), input(three)) : compare_pdfs(input(three), input(one));
    const QString side = b_longer ? "solo_B" : "solo_A";
    EXPECT_EQ(statuses(r), QStringList({"uguale", side, side}));
    for (int i : {1, 2}) {
      const QVariantMap page = pages_of(r).at(i).toMap();
      EXPECT_EQ(page.value("page").toInt(), i);
      // A page without a counterpart counts as wholly different but carries no boxes, so code that
      // looks only at the boxes would miss it.
      EXPECT_DOUBLE_EQ(page.value("diff_frac").toDouble(), 1.0);
      EXPECT_TRUE(page.value("boxes_pt").toList().isEmpty());
    }
    EXPECT_EQ(changed_pages(pages_of(r)), QList<int>({1, 2}));
  }
}

TEST(CompareDocuments, ProtectedSecondDocumentNeedsItsPassword) {
  const QByteArray doc = fixtures::make_pdf({words_page("World")});
  const QByteArray locked = encrypt_pdf(doc, "Chiave7");
  try {
    compare_pdfs(input(doc), input(locked));
    FAIL() << "compared without the password";
  } catch (const CompareInputError& e) {
    // which() counts from 0, so 1 is the second document. A caller needs it to know whose password
    // to ask for.
    EXPECT_EQ(e.which(), 1);
    EXPECT_TRUE(e.needs_password());
    EXPECT_TRUE(e.message().contains("password"));
  }
  // A wrong password ends in the same exception type as a missing one.
  EXPECT_THROW(compare_pdfs(input(doc), input(locked, "sbagliata")), CompareInputError);
  EXPECT_EQ(statuses(compare_pdfs(input(doc), input(locked, "Chiave7"))), QStringList({"uguale"}));
}

TEST(CompareDocuments, DamagedAndUnreadableInputs) {
  const QByteArray doc = fixtures::make_pdf({words_page("World"), words_page("Two")});
  // A broken cross-reference table: repaired (by PDFium or by qpdf), then compared.
  QByteArray damaged = doc;
  const qsizetype xref = damaged.lastIndexOf("startxref");
  // lastIndexOf gives -1 when the word is absent, and the replacement below needs a real position.
  ASSERT_GT(xref, 0);
  // Everything from the last "startxref" on is replaced, so the file now names offset 999999 in
  // place of its table. The objects themselves stay intact and can be found by a scan.
  damaged.replace(xref, damaged.size() - xref, "startxref\n999999\n%%EOF\n");
  EXPECT_EQ(statuses(compare_pdfs(input(doc), input(damaged))), QStringList({"uguale", "uguale"}));
  // Not a PDF at all.
  try {
    compare_pdfs(input(doc), input("not a pdf, only text"));
    FAIL() << "compared garbage";
  } catch (const CompareInputError& e) {
    EXPECT_EQ(e.which(), 1);
    // Garbage must not be mistaken for a locked file, or the user would be asked for a password
    // that cannot help.
    EXPECT_FALSE(e.needs_password());
    EXPECT_TRUE(e.message().contains("test.pdf"));
  }
  EXPECT_THROW(compare_pdfs(input(QByteArray()), input(doc)), CompareInputError);
}

TEST(CompareDocuments, ZeroPageDocument) {
  QPDF pdf;
  // This creates a valid document whose page tree is empty, which is different from the empty byte
  // array refused in the test above.
  pdf.emptyPDF();
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buf(writer.getBuffer());
  const QByteArray empty(reinterpret_cast<const char*>(buf->getBuffer()),
                         qsizetype(buf->getSize()));
  const QByteArray two = fixtures::blank_pdf(612, 792, 2);
  EXPECT_EQ(statuses(compare_pdfs(input(empty), input(two))), QStringList({"solo_B", "solo_B"}));
  // Two documents without pages give an empty list and no exception.
  EXPECT_TRUE(pages_of(compare_pdfs(input(empty), input(empty))).isEmpty());
}

TEST(CompareDocuments, ProgressReportsEveryIndexAndCancels) {
  const QByteArray a = fixtures::blank_pdf(200, 200, 4), b = fixtures::blank_pdf(200, 200, 2);
  QList<QPair<int, int>> seen;
  Options options;
  // The callback returns whether to go on. It is called with 0 before any page is finished and the
  // last time with done equal to total, so four pages give five calls.
  options.progress = [&](int done, int total) {
    seen.append({done, total});
    return true;
  };
  int images = 0;
  options.page_done = [&](int, const QImage& image, const QVariantMap&) {
    ++images;
    // With the default options 200 points become 300 pixels, that is 1.5 pixels per point.
    EXPECT_EQ(image.size(), QSize(300, 300));
  };
  compare_pdfs(input(a), input(b), options);
  EXPECT_EQ(seen, (QList<QPair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
  // The total counts the longer document, 4 pages, but page_done comes only for the 2 pages that
  // both documents have.
  EXPECT_EQ(images, 2);
  // The call with done = 0 passes and the one with done = 1 stops the run, so cancelling is tested
  // after work has begun.
  options.progress = [](int done, int) { return done < 1; };
  EXPECT_THROW(compare_pdfs(input(a), input(b), options), CompareCancelled);
}

TEST(CompareDocuments, WorkersGiveTheSameResultInPageOrder) {
  QList<fixtures::PageSpec> a, b;
  for (int i = 0; i < 12; ++i) {
    a.append(words_page(QStringLiteral("Pagina%1").arg(i)));
    // Pages 1, 5 and 9 get another word, the rest are equal. With the extra page 12 at the end
    // this gives the list 1, 5, 9, 12 expected below.
    b.append(words_page(i % 4 == 1 ? QStringLiteral("Altro%1").arg(i)
                                   : QStringLiteral("Pagina%1").arg(i)));
  }
  b.append(words_page("Extra"));
  const QByteArray da = fixtures::make_pdf(a), db = fixtures::make_pdf(b);
  QVariantMap results[2];
  QList<int> seen[2];
  for (const int k : {0, 1}) {
    Options options;
    options.scale = 0.5;
    // The first run with one job is the reference for the second with four.
    options.jobs = k == 0 ? 1 : 4;
    options.page_done = [&](int index, const QImage& image, const QVariantMap&) {
      EXPECT_FALSE(image.isNull());
      // The indexes are recorded as they arrive, so comparing the two lists checks that several
      // workers still report pages in the order of a single one.
      seen[k].append(index);
    };
    results[k] = compare_pdfs(input(da), input(db), options);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(seen[0], seen[1]);
  // Page 12 exists only in the second document and brings no image, hence 12 calls for 13 pages.
  EXPECT_EQ(seen[1].size(), 12);
  EXPECT_EQ(changed_pages(pages_of(results[1])), QList<int>({1, 5, 9, 12}));
  // A stop half-way through works the same with workers.
  Options options;
  options.jobs = 4;
  options.progress = [](int done, int) { return done < 6; };
  EXPECT_THROW(compare_pdfs(input(da), input(db), options), CompareCancelled);
}
