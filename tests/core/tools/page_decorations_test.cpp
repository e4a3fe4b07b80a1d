// Page numbers, Bates numbers, header and footer and watermark, read back with pdftotext,
// qpdf, the text words of morvena-cli and PDFium's rendering.
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "core/render/render_doc.h"
#include "core/tools/page_decorations.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Pages count from 1. The -layout option keeps words that stand on one line together in the
// output. The temporary directory goes away on return, after the output has been read.
QString pdftotext(const QByteArray& pdf, int page) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("pdftotext",
          {"-f", QString::number(page), "-l", QString::number(page), "-layout", path, "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool qpdf_check(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("qpdf", {"--check", path});
  p.waitForFinished(60000);
  // The exit code has a meaning just for a process that ended normally, so a crash is ruled out
  // first. Warnings also give a non-zero code, hence a damaged but readable file counts as bad.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Word {
  double x0, y0, x1, y1; // from the page's top-left corner
  QString text;
};

// The words of every page as morvena-cli text gives them.
QList<QList<Word>> words_of(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.pdf");
  fixtures::write_file(path, pdf);
  const fixtures::CliRun r = fixtures::run_cli({"text", path});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  // Pages without words still add an empty list, so an index into the result is the zero-based
  // page index.
  QList<QList<Word>> pages;
  for (const QJsonValue& page : QJsonDocument::fromJson(r.out).array()) {
    QList<Word> words;
    for (const QJsonValue& w : page.toObject().value("words").toArray()) {
      const QJsonArray a = w.toArray();
      words.append(
          {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toString()});
    }
    pages.append(words);
  }
  return pages;
}

// Returns the first exact match, case included, or null. The pointer leads into the caller's list,
// so it must not be used after that list changes or goes away, and a temporary list must not be
// passed in if the result is kept.
const Word* find_word(const QList<Word>& words, const QString& text) {
  for (const Word& w : words)
    if (w.text == text)
      return &w;
  return nullptr;
}

// The font sizes ("... Tf") used by the decoration layer of each page.
QList<double> layer_font_sizes(const QByteArray& pdf) {
  QList<double> sizes;
  auto doc = open_qpdf(pdf, {});
  static const QRegularExpression tf(QStringLiteral("([0-9.]+) Tf"));
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*doc).getAllPages()) {
    // Resources may be inherited from the page tree, which getAttribute follows; false asks for
    // them as they are, without making a private copy.
    QPDFObjectHandle xobjects = page.getAttribute("/Resources", false).getKey("/XObject");
    for (const std::string& name : xobjects.getKeys()) {
      // Generalized decoding undoes ordinary compression such as Flate; on compressed bytes the
      // pattern would find nothing.
      auto data = xobjects.getKey(name).getStreamData(qpdf_dl_generalized);
      const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data->getBuffer()),
                                               qsizetype(data->getSize()));
      // One size is taken per XObject, from its first Tf. An XObject without text adds none, so an
      // empty result means that no text layer was found, and a page with several layers adds
      // several entries.
      const auto m = tf.match(text);
      if (m.hasMatch())
        sizes.append(m.captured(1).toDouble());
    }
  }
  return sizes;
}

// A page covered by an opaque white image, as a scanned page is.
QByteArray image_page_pdf() {
  QPDF pdf;
  pdf.emptyPDF();
  // Three bytes of 0xff form a single white RGB pixel; the content stream's matrix stretches it
  // over the 400 by 300 page, so it covers the full area.
  auto image = QPDFObjectHandle::newStream(&pdf, std::string(3, '\xff'));
  auto dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(1));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(1));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 300] >>");
  auto resources = QPDFObjectHandle::newDictionary();
  auto xobjects = QPDFObjectHandle::newDictionary();
  // PDF requires streams to be indirect objects, so the dictionary holds a reference to the image
  // rather than the image itself.
  xobjects.replaceKey("/Im0", pdf.makeIndirectObject(image));
  resources.replaceKey("/XObject", xobjects);
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents",
                  pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, "q 400 0 0 300 0 0 cm "
                                                                           "/Im0 Do Q")));
  // False appends the page at the end instead of the front, which makes no difference in an empty
  // document.
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  // The shared pointer keeps the writer's buffer alive until QByteArray has copied it.
  auto b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

// The darkest grey level of a rendered page.
int darkest(const QImage& image) {
  // Starts at white, so an empty image yields 255, and that would satisfy the hidden case but fail
  // the visible one.
  int low = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      low = std::min(low, qGray(image.pixel(x, y)));
  return low;
}

} // namespace

// The index counts from 0 and the number shown is start + index. {N} stands for the last number,
// start + total - 1, not for the page count: three pages from 0 end at 2, hence "2 di 2".
// Placeholders that are not known stay as typed.
TEST(PageDecorations, LabelsFollowTheirFormats) {
  struct Case {
    QString format;
    int index, total;
    qint64 start;
    QString label;
  } cases[] = {
      {"Pagina {n} di {N}", 1, 5, 1, "Pagina 2 di 5"},
      {"- {n} -", 0, 3, 10, "- 10 -"},
      {"{n} di {N}", 2, 3, 0, "2 di 2"},
      {"Senza segnaposto {x} {}", 4, 9, 1, "Senza segnaposto {x} {}"},
      {"{n}{n}/{N}", 0, 2, 1, "11/2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_number_label(c.format, c.index, c.total, c.start), c.label)
        << c.format.toStdString();
  // The digit count is a minimum width filled with zeros; 123 in six digits becomes 000123, while
  // 11 in one digit stays 11.
  EXPECT_EQ(bates_label("ACME", 123, 6, ""), "ACME000123");
  EXPECT_EQ(bates_label("", 11, 1, "-X"), "11-X"); // never cut
  EXPECT_EQ(band_text("{n}/{N} {date} {d}", 2, 7, "05/03/2025"), "3/7 05/03/2025 {d}");
}

TEST(PageDecorations, TwentyPagesCarryTheirTextsWhereTheyBelong) {
  const QByteArray src = fixtures::blank_pdf(612, 792, 20);
  // Each call takes the bytes returned by the one before, so the final document also shows that a
  // later decoration leaves the earlier ones in place.
  QByteArray out = add_page_numbers(src);
  out = add_bates(out, "ACME", 123, 6, "", "In basso a destra");
  out = add_header_footer(out, {{"left", "Łódź — strona {n} z {N}"}}, {});
  ASSERT_TRUE(qpdf_check(out));
  const QList<QList<Word>> pages = words_of(out);
  ASSERT_EQ(pages.size(), 20);
  for (int i = 0; i < 20; ++i) {
    const QString text = pdftotext(out, i + 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 di 20").arg(i + 1))) << i;
    // The number is padded to six digits in base 10, so the pages run from ACME000123 to
    // ACME000142.
    EXPECT_TRUE(text.contains(QStringLiteral("ACME%1").arg(123 + i, 6, 10, QChar('0')))) << i;
    EXPECT_TRUE(text.contains(QStringLiteral("Łódź — strona %1 z 20").arg(i + 1)))
        << text.toStdString();

    const QList<Word>& words = pages[i];
    const Word* bates = find_word(words, QStringLiteral("ACME%1").arg(123 + i, 6, 10, QChar('0')));
    ASSERT_NE(bates, nullptr) << i;
    // The right edge is expected 44 points in from the page edge, at 568; the tolerance allows for
    // rounding in the reported boxes.
    EXPECT_NEAR(bates->x1, 612 - 44, 1.5);
    // Word boxes measure downwards from the top. A baseline 22 points above the bottom lies at
    // 770, so the box must end between 768 and 774.
    EXPECT_GT(bates->y1, 792 - 22 - 2); // its box ends just below the baseline
    EXPECT_LT(bates->y1, 792 - 22 + 4);
    const Word* city = find_word(words, QStringLiteral("Łódź"));
    ASSERT_NE(city, nullptr) << i;
    EXPECT_NEAR(city->x0, 44, 1.5);
    EXPECT_LT(city->y0, 30);
    EXPECT_GT(city->y1, 28);
    // The number is centred: "Pagina" starts as far left of the middle as the total ends
    // right of it.
    const Word* first = find_word(words, QStringLiteral("Pagina"));
    const Word* last = nullptr; // the total of the footer, not the header's
    // The header says "z 20" as well, so the position decides: below 700 points just the footer's
    // total is left.
    for (const Word& w : words)
      if (w.text == QLatin1String("20") && w.y0 > 700)
        last = &w;
    ASSERT_TRUE(first && last);
    // The midpoint between the two outer edges must lie at half of 612, whatever the width of the
    // number in between.
    EXPECT_NEAR((first->x0 + last->x1) / 2, 306, 2.0);
  }
}

TEST(PageDecorations, SkippedCoverStillCountsAndTextWithoutPlaceholdersStaysAsWritten) {
  const QByteArray out =
      add_page_numbers(fixtures::blank_pdf(612, 792, 5), "Pagina {n} di {N}", "In basso al centro",
                       {}, 10, {0.25, 0.25, 0.25}, 1, true);
  EXPECT_FALSE(pdftotext(out, 1).contains("Pagina"));
  EXPECT_TRUE(pdftotext(out, 2).contains("Pagina 2 di 5"));
  EXPECT_TRUE(pdftotext(out, 5).contains("Pagina 5 di 5"));
  const QByteArray fixed = add_page_numbers(fixtures::blank_pdf(300, 300, 2), "Riservato");
  EXPECT_TRUE(pdftotext(fixed, 1).contains("Riservato"));
  EXPECT_TRUE(pdftotext(fixed, 2).contains("Riservato"));
}

TEST(PageDecorations, BatesIsNotCutAndFollowsEachPageSize) {
  // With a width of one digit, pages 11 and 12 carry 10 and 11 and must show both digits. Trimming
  // the page text is enough because nothing else stands on these blank pages.
  const QByteArray twelve = add_bates(fixtures::blank_pdf(612, 792, 12), "", 0, 1);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(pdftotext(twelve, i + 1).trimmed(), QString::number(i)) << i;

  // Two page sizes in one file show that the position is worked out per page: the right edges
  // belong at 256 and 756, the lower ones near 378 and 478.
  const QByteArray mixed = fixtures::make_pdf({{300, 400, ""}, {800, 500, ""}});
  const QByteArray out = add_bates(mixed, "B", 1, 3);
  const QList<QList<Word>> pages = words_of(out);
  ASSERT_EQ(pages.size(), 2);
  const Word* a = find_word(pages[0], "B001");
  const Word* b = find_word(pages[1], "B002");
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->x1, 300 - 44, 1.5);
  EXPECT_NEAR(b->x1, 800 - 44, 1.5);
  EXPECT_NEAR(a->y1, 400 - 22, 4);
  EXPECT_NEAR(b->y1, 500 - 22, 4);
}

TEST(PageDecorations, OnlyTheFilledZoneIsDrawnAndEmptyBandsLeaveThePageAlone) {
  const QByteArray out =
      add_header_footer(fixtures::blank_pdf(612, 792, 1), {{"right", "Destra"}, {"left", ""}}, {});
  const QList<QList<Word>> pages = words_of(out);
  ASSERT_EQ(pages[0].size(), 1);
  EXPECT_EQ(pages[0][0].text, "Destra");
  EXPECT_NEAR(pages[0][0].x1, 612 - 44, 1.5);

  // No zone drew: no page received a layer.
  const QByteArray none = add_header_footer(fixtures::blank_pdf(612, 792, 2), {}, {});
  EXPECT_TRUE(layer_font_sizes(none).isEmpty());
  EXPECT_TRUE(qpdf_check(none));
}

TEST(PageDecorations, WatermarkSizeIsClampedAndBlanksChangeNothing) {
  const QByteArray src = fixtures::make_pdf({{612, 792, ""}, {200, 200, ""}});
  // Text of nothing but spaces and tabs hands back the input bytes themselves, without writing the
  // document again.
  EXPECT_EQ(add_watermark(src, "   \t "), src);
  // A single letter would fit at a huge size and stops at 220 on both pages; 400 wide letters
  // would need a tiny one and stop at 8.
  EXPECT_EQ(layer_font_sizes(add_watermark(src, "X")), (QList<double>{220, 220}));
  EXPECT_EQ(layer_font_sizes(add_watermark(src, QString(400, 'W'))), (QList<double>{8, 8}));
  // The diagonals are about 1001 and 283 points, and this word is sized between the limits on at
  // least one of the pages, so the two sizes differ.
  const QList<double> sizes = layer_font_sizes(add_watermark(src, "BOZZA"));
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_GT(sizes[0], sizes[1]); // each page is sized from its own diagonal
  // Diagonal text is searchable as typed (poppler splits rotated text into letters).
  QTemporaryDir dir;
  // The watermark is given with outer spaces and searched in lower case; one hit on each of the
  // two pages makes the expected 2.
  fixtures::write_file(dir.filePath("w.pdf"), add_watermark(src, "  BOZZA "));
  const fixtures::CliRun r = fixtures::run_cli({"search", dir.filePath("w.pdf"), "bozza"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(r.out).array().size(), 2);
}

TEST(PageDecorations, WatermarkUnderAnImageIsHiddenAndOverItIsNot) {
  const QByteArray scan = image_page_pdf();
  // Black at opacity 0.6 over white leaves about 0.4 * 255 = 102, well under the limit of 160 used
  // for the visible case. The last argument decides whether the mark goes under or over the page
  // content.
  const QByteArray under = add_watermark(scan, "BOZZA", {}, {0, 0, 0}, 0.6, true, false);
  const QByteArray over = add_watermark(scan, "BOZZA", {}, {0, 0, 0}, 0.6, true, true);
  ASSERT_TRUE(qpdf_check(under) && qpdf_check(over));
  // The opaque image hides a mark drawn beneath it, so nothing darker than near white may remain;
  // the few levels of slack allow for rendering differences.
  EXPECT_GE(darkest(PdfiumRenderDoc(under).render(0, 0.5)), 250);
  EXPECT_LT(darkest(PdfiumRenderDoc(over).render(0, 0.5)), 160);
}

TEST(PageDecorations, BadValuesAreRefusedWithAClearMessage) {
  const QByteArray src = fixtures::blank_pdf(612, 792, 1);
  // The calls are stored as functions so that each runs inside the try block below rather than
  // while the table is being built. They hold src by reference, which outlives them.
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"start -5", [&] { add_page_numbers(src, "{n}", {}, {}, 10, {}, -5); }},
      {"start 10^12", [&] { add_bates(src, "", 1000000000000LL, 6); }},
      {"40 digits", [&] { add_bates(src, "", 1, 40); }},
      {"opacity 7", [&] { add_watermark(src, "BOZZA", {}, {}, 7); }},
      {"5000 characters",
       [&] {
         add_header_footer(src, {{"center", QString(5000, 'a')}}, {});
       }},
      {"two lines", [&] { add_bates(src, "A\nB", 1, 6); }},
      {"size 0", [&] { add_page_numbers(src, "{n}", {}, {}, 0); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached when the call returned normally. An exception of a type other than ArgumentError
      // is not caught here and fails the test as well.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ArgumentError& e) {
      EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty()) << c.what;
    }
  }
  // Bytes that are no PDF are checked apart, against the more general MorvenaError, since here the
  // document is at fault and not an argument.
  EXPECT_THROW(add_page_numbers(QByteArray("not a pdf")), MorvenaError);
}

TEST(PageDecorations, RotatedAndCroppedPagesGetTheirNumberAtTheVisibleBottomRight) {
  const QString corpus = fixtures::corpus_dir();
  // Without the corpus there is nothing to decorate; the test is reported as skipped, not as
  // passed.
  if (corpus.isEmpty())
    GTEST_SKIP() << "no corpus";
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  const fixtures::CliRun r =
      fixtures::run_cli({"decorate", corpus + "/rotate-boxes/boxes-rotate-crop-offset.pdf", "-o",
                         out, "--numbers", "N{n}", "--position", "In basso a destra"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray pdf = fixtures::read_file(out);
  EXPECT_TRUE(qpdf_check(pdf));
  auto doc = open_qpdf(pdf, {});
  std::vector<QPDFPageObjectHelper> helpers = QPDFPageDocumentHelper(*doc).getAllPages();
  const QList<QList<Word>> pages = words_of(pdf);
  // The loop below uses one index for both lists, so their lengths must agree first.
  ASSERT_EQ(pages.size(), int(helpers.size()));
  for (int i = 0; i < pages.size(); ++i) {
    // Width and height come from the media box of the written file, with no swap for a rotation
    // and no crop box. The expected corner therefore relies on the decorated pages having boxes
    // that match the page as it is read.
    const auto box = helpers[size_t(i)].getMediaBox().getArrayAsRectangle();
    const double w = box.urx - box.llx, h = box.ury - box.lly;
    const Word* number = find_word(pages[i], QStringLiteral("N%1").arg(i + 1));
    ASSERT_NE(number, nullptr) << i;
    // Same margins as on plain pages, 44 from the right and 22 from the bottom, measured in
    // top-left coordinates.
    EXPECT_NEAR(number->x1, w - 44, 1.5) << i;
    EXPECT_NEAR(number->y1, h - 22, 4) << i;
  }
}

// Decorations at one position stack: page numbers, then a Bates number and a footer at the
// same corner sit one above the other (as poppler reads them), and the page remembers what
// the next one must clear, also once the working copy was written again.
TEST(PageDecorations, TextsAtOnePositionStackInsteadOfOverprinting) {
  // The order of the three calls fixes the order of the stack: the number takes the lowest line,
  // the Bates number the next, the footer the third. Each call works on bytes written by the
  // previous one, so the space already taken has to be carried in the document itself.
  QByteArray pdf =
      add_page_numbers(fixtures::blank_pdf(612, 792, 2), "{n}", "In basso a destra", {}, 10.0);
  pdf = add_bates(pdf, "ABC", 1, 6, {}, "In basso a destra", {}, 9.0);
  pdf = add_header_footer(pdf, {}, {{"right", "Riservato"}}, {}, 9.0);
  ASSERT_TRUE(qpdf_check(pdf));
  QTemporaryDir dir;
  const QString path = dir.filePath("d.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
  ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  // yMin of each word, from the top of the page.
  QMap<QString, QPair<double, double>> rows;
  // Captures yMin, yMax and the text of a word element. The pattern is static and shared with y_of
  // below.
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="[^"]+" yMin="([^"]+)" xMax="[^"]+" yMax="([^"]+)">([^<]*)</word>)re"));
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // A word that occurs twice keeps its last position; the three words checked here are different
    // from each other.
    rows.insert(m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  // Checked before the lookups, because operator[] on a missing key would insert a pair of zeros
  // and the comparisons would run on those.
  ASSERT_TRUE(rows.contains("1") && rows.contains("ABC000001") && rows.contains("Riservato"))
      << html.toStdString();
  // Each later one lies wholly above the one before it, close to it.
  EXPECT_LT(rows["ABC000001"].second, rows["1"].first + 0.5);
  // The bottom edge of the upper word is compared with the top edge of the lower one, where
  // smaller values are higher on the page; half a point of overlap is accepted.
  EXPECT_LT(rows["Riservato"].second, rows["ABC000001"].first + 0.5);
  // The upper limit on the distance keeps the stack close together: a Bates number 30 points or
  // more above the page number would also be free of overlap, but fails here.
  EXPECT_GT(rows["ABC000001"].first, rows["1"].first - 30);
  // Another position is not pushed: a footer on the left stays on the first line.
  const QByteArray left = add_header_footer(pdf, {}, {{"left", "Sinistra"}}, {}, 9.0);
  const auto text = [&](const QByteArray& bytes) {
    // The same path is overwritten, which is harmless because the first document's positions are
    // already held in rows.
    fixtures::write_file(path, bytes);
    QProcess q;
    q.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    EXPECT_TRUE(q.waitForFinished(30000));
    return QString::fromUtf8(q.readAllStandardOutput());
  };
  const auto y_of = [&](const QString& html_text, const QString& w) {
    for (auto it = word.globalMatch(html_text); it.hasNext();) {
      const auto m = it.next();
      if (m.captured(3) == w)
        return m.captured(2).toDouble();
    }
    // No word can end above the top of the page here, so -1 marks a missing word and is far from
    // the expected height, which makes the comparison fail.
    return -1.0;
  };
  // Lower edges are compared, since the texts share a line but have sizes 9 and 10; the 2 points
  // leave room for that difference.
  EXPECT_NEAR(y_of(text(left), "Sinistra"), rows["1"].second, 2.0);
}
