// The OCR text layer with the real Tesseract: words found where they were drawn, pixels
// untouched, pages with text skipped, cancel keeping the pages done, the TSV reading and
// the word stretching.
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "core/render/render_doc.h"
#include "core/tools/ocr.h"
#include "core/tools/tesseract.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/scan_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// Share of the drawn words that OCR must find: a clean 300 dpi page reads nearly perfectly,
// so one word in ten may be misread before the test calls the layer wrong.
constexpr double WORD_SHARE = 0.9;
// How far (points) a word of the layer may lie from where it was drawn.
constexpr double BOX_TOLERANCE = 4.0;

// Lowercased and without the repeated "the", this page has 15 distinct words, which is the count
// that the shares below are measured against.
const QList<fixtures::ScanPage> SAMPLE = {
    {{"The quick brown fox jumps over", "the lazy dog near seven houses", "and twelve green trees"},
     16}};

// The file lives in the caller's directory and disappears with it, so the returned path must not
// outlive dir.
QString write_temp(QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  fixtures::write_file(path, bytes);
  return path;
}

// Page numbers start at 1 here, as in pdftotext; 0 leaves out the range and reads the whole
// document. The final "-" sends the text to standard output.
QString pdftotext(const QString& path, int page = 0) {
  QProcess p;
  QStringList args;
  if (page > 0)
    args << "-f" << QString::number(page) << "-l" << QString::number(page);
  p.start("pdftotext", args << path << "-");
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Splitting at anything but letters and digits drops punctuation and line breaks, and the set
// removes repeats, so reading order and layout do not affect the comparison.
QSet<QString> word_set(const QString& text) {
  QSet<QString> out;
  for (const QString& w :
       text.toLower().split(QRegularExpression("[^\\p{L}\\p{N}]+"), Qt::SkipEmptyParts))
    out.insert(w);
  return out;
}

// An empty truth set gives 0 rather than a division by zero, so a test that has nothing to compare
// fails instead of passing.
double share_found(const QSet<QString>& truth, const QSet<QString>& found) {
  int hit = 0;
  for (const QString& w : truth)
    hit += found.contains(w);
  return truth.isEmpty() ? 0 : double(hit) / truth.size();
}

// word text → [x0, y0, x1, y1] of its first occurrence, from `morvena-cli text`.
QMap<QString, QList<double>> word_boxes(const QString& path) {
  const fixtures::CliRun run = fixtures::run_cli({"text", path});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  QMap<QString, QList<double>> out;
  for (const QJsonValue& page : QJsonDocument::fromJson(run.out).array())
    for (const QJsonValue& w : page.toObject().value("words").toArray()) {
      const QJsonArray t = w.toArray();
      const QString text = t.at(4).toString().toLower();
      // Keeping the first box matters for words such as "the", which the sample holds twice: both
      // documents then compare the same occurrence, provided that OCR read it.
      if (!out.contains(text))
        out.insert(
            text, {t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble(), t.at(3).toDouble()});
    }
  return out;
}

// The languages are fixed to English so that the result does not depend on which default the
// options carry. Tests that rely on the order of pages pass an explicit number of jobs.
OcrOptions english(int jobs = 0) {
  OcrOptions o;
  o.languages = "eng";
  o.jobs = jobs;
  return o;
}

} // namespace

TEST(Ocr, TheLayerCarriesTheDrawnWordsWhereTheyWereDrawnAndChangesNoPixel) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  REQUIRE_PROGRAM("pdftotext");
  QTemporaryDir dir;
  const QByteArray scan = fixtures::scanned_pdf(SAMPLE);
  // The same lines are also written as real text; the word boxes of this file serve as the measure
  // of where the layer should put its words.
  const QString text_path = write_temp(dir, "text.pdf", fixtures::text_pages_pdf(SAMPLE));
  // The scan must start without text, or the words found later could have come from the input
  // instead of the OCR layer.
  ASSERT_TRUE(pdftotext(write_temp(dir, "scan.pdf", scan)).trimmed().isEmpty());

  const OcrResult result = ocr_document(scan, english());
  EXPECT_EQ(result.pages_done, 1);
  EXPECT_TRUE(result.skipped.isEmpty());
  EXPECT_FALSE(result.cancelled);
  const QString out = write_temp(dir, "out.pdf", result.bytes);
  QProcess check;
  // qpdf ends with a non-zero code for warnings as well as errors, so a file that it had to repair
  // fails here too.
  check.start("qpdf", {"--check", out});
  check.waitForFinished(60000);
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

  const QSet<QString> truth = word_set(SAMPLE[0].lines.join(' '));
  // With 15 words, 13 found give 0.87 and fail, while 14 give 0.93 and pass.
  EXPECT_GE(share_found(truth, word_set(pdftotext(out))), WORD_SHARE)
      << pdftotext(out).toStdString();

  const QMap<QString, QList<double>> drawn = word_boxes(text_path);
  const QMap<QString, QList<double>> found = word_boxes(out);
  int compared = 0;
  for (auto it = drawn.begin(); it != drawn.end(); ++it) {
    // A misread word has no counterpart to compare and is passed over; the count after the loop
    // limits how many may be lost this way.
    if (!found.contains(it.key()))
      continue;
    const QList<double>& a = it.value();
    const QList<double>& b = found.value(it.key());
    // Left and right edges are compared one by one, but vertically just the middle: the box of a
    // recognised word and that of a drawn one may differ in height while lying on the same line.
    EXPECT_NEAR(a[0], b[0], BOX_TOLERANCE) << it.key().toStdString();
    EXPECT_NEAR(a[2], b[2], BOX_TOLERANCE) << it.key().toStdString();
    EXPECT_NEAR((a[1] + a[3]) / 2, (b[1] + b[3]) / 2, BOX_TOLERANCE) << it.key().toStdString();
    ++compared;
  }
  // At least 13.5, so 14 of the 15 words, must have been compared; without this a layer with no
  // matching words would pass the loop unnoticed.
  EXPECT_GE(compared, truth.size() * WORD_SHARE);

  // Both versions are rendered at the same scale and must be equal in each pixel, so visible text
  // or a re-encoded image that changed a pixel would fail.
  PdfiumRenderDoc before(scan), after(result.bytes);
  EXPECT_EQ(before.render(0, 1.5), after.render(0, 1.5));
}

TEST(Ocr, PagesWithTextAreSkippedFromTwentyFiveCharacters) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  // 24 and 25 characters of real text (no spaces, so that PDFium counts exactly these).
  const QString c24 = QString(24, 'x'), c25 = QString(25, 'x');
  struct Case {
    QString text;
    bool skipped;
  };
  for (const Case& c : {Case{c24, false}, Case{c25, true}}) {
    const QByteArray pdf = fixtures::text_pages_pdf({{{c.text}, 12}});
    QList<OcrPageOutcome> outcomes;
    OcrOptions o = english();
    // The callback runs during ocr_document and collects through a reference. Reports with a
    // negative page concern no single page and are left out, so the one-page document must yield
    // exactly one outcome. Returning true lets the run continue.
    o.progress = [&](const OcrProgress& p) {
      if (p.page >= 0)
        outcomes << p.outcome;
      return true;
    };
    const OcrResult r = ocr_document(pdf, o);
    ASSERT_EQ(outcomes.size(), 1);
    // For 24 characters the test asks just that the page is not reported as having text; how the
    // OCR of a row of x's ends is left open.
    EXPECT_EQ(outcomes[0] == OcrPageOutcome::HasText, c.skipped) << c.text.size();
    if (c.skipped) {
      // With its single page skipped, the document must come back byte for byte, not rewritten.
      EXPECT_EQ(r.bytes, pdf);
      EXPECT_EQ(r.skipped, QList<int>{0});
    }
  }
}

TEST(Ocr, CancelAfterTheSecondPageKeepsTheFirstTwo) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  QList<fixtures::ScanPage> pages;
  // One arg call fills each %1, giving "alpha alpha alpha words on a page". The distinct word
  // tells later which page a layer belongs to.
  for (const char* word : {"alpha", "bravo", "charlie", "delta"})
    pages.append({{QString("%1 %1 %1 words on a page").arg(word)}, 16});
  const QByteArray scan = fixtures::scanned_pdf(pages);
  // With one job the pages are handled one at a time, which makes it certain that the two settled
  // pages are the first two and that no third one is in progress at the cancel.
  OcrOptions o = english(1);
  QList<int> totals;
  o.progress = [&](const OcrProgress& p) {
    totals << p.total;
    // False asks the run to stop: the reports with 0 or 1 settled pages continue, the one with 2
    // cancels.
    return p.settled < 2;
  };
  const OcrResult r = ocr_document(scan, o);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.pages_done, 2);
  // The first report must already carry the full number of pages; value(0) yields 0 rather than
  // failing on an index if no report came.
  EXPECT_EQ(totals.value(0), 4);
  QTemporaryDir dir;
  const QString out = write_temp(dir, "out.pdf", r.bytes);
  EXPECT_TRUE(pdftotext(out, 1).contains("alpha"));
  EXPECT_TRUE(pdftotext(out, 2).contains("bravo"));
  EXPECT_TRUE(pdftotext(out, 3).trimmed().isEmpty());
  EXPECT_TRUE(pdftotext(out, 4).trimmed().isEmpty());
  // The pages that were not reached keep their pixels too.
  PdfiumRenderDoc before(scan), after(r.bytes);
  EXPECT_EQ(before.render(3, 0.5), after.render(3, 0.5));
}

TEST(Ocr, ParallelRunsGiveEveryPageItsLayer) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  QList<fixtures::ScanPage> pages;
  // Each page has its own word, so layers attached to the wrong page would be noticed even though
  // the three jobs may finish in any order.
  for (const char* word : {"alpha", "bravo", "charlie"})
    pages.append({{QString("%1 stands alone here").arg(word)}, 16});
  const OcrResult r = ocr_document(fixtures::scanned_pdf(pages), english(3));
  EXPECT_EQ(r.pages_done, 3);
  QTemporaryDir dir;
  const QString out = write_temp(dir, "out.pdf", r.bytes);
  EXPECT_TRUE(pdftotext(out, 1).contains("alpha"));
  EXPECT_TRUE(pdftotext(out, 2).contains("bravo"));
  EXPECT_TRUE(pdftotext(out, 3).contains("charlie"));
}

// /bin/false exits with an error and prints nothing, standing for a recogniser that starts but
// fails. The page must be listed as skipped, with no exception reaching the caller. Tesseract
// itself need not be installed for this.
TEST(Ocr, ATesseractThatFailsSkipsThePageAndTheRunGoesOn) {
  OcrOptions o = english();
  o.tesseract = "/bin/false";
  const OcrResult r = ocr_document(fixtures::scanned_pdf(SAMPLE), o);
  EXPECT_EQ(r.pages_done, 0);
  EXPECT_EQ(r.skipped, QList<int>{0});
}

TEST(Ocr, WithoutTesseractTheRunFailsWithThePlatformsMessage) {
  QTemporaryDir empty;
  // Both variables are saved because the test changes them for the whole process, and later tests
  // look up programs through them.
  const QByteArray path = qgetenv("PATH");
  const QByteArray env = qgetenv("MORVENA_TESSERACT");
  qputenv("PATH", empty.path().toUtf8());
  // The search path leads to an empty directory and the variable to a file that does not exist,
  // which closes both ways of finding the program.
  qputenv("MORVENA_TESSERACT", empty.filePath("missing/tesseract").toUtf8());
  EXPECT_FALSE(find_tesseract().has_value());
  try {
    ocr_document(fixtures::scanned_pdf(SAMPLE), english());
    // Reached when no exception was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "no failure";
  } catch (const MorvenaError& e) {
    EXPECT_EQ(e.message(), "Tesseract OCR non trovato. Installalo con:\nsudo apt install "
                           "tesseract-ocr tesseract-ocr-ita");
  }
  // PATH has to be back before the next lookup, while the variable still names the missing file;
  // that lookup then shows the fallback from the variable to PATH.
  qputenv("PATH", path);
  // A variable naming a missing file is passed over; one naming a file wins.
  EXPECT_EQ(find_tesseract().value_or(""), "/usr/bin/tesseract");
  qputenv("MORVENA_TESSERACT", "/bin/false");
  EXPECT_EQ(find_tesseract().value_or(""), "/bin/false");
  // An unset variable was saved as a null array. It is removed again, since writing it back would
  // leave it set but empty.
  if (env.isNull())
    qunsetenv("MORVENA_TESSERACT");
  else
    qputenv("MORVENA_TESSERACT", env);
}

// At 300 dpi a pixel is 72 / 300 = 0.24 points, so the box 300, 600, 150, 75 becomes 72, 144, 36,
// 18. The rows probe one rule each: confidence 40 is the lowest kept, and blank text, a confidence
// that is no number, a level other than 5 and a missing text column each drop the row.
TEST(Ocr, TsvWordsKeepConfidentWordsScaledToPoints) {
  const QString header = "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\t"
                         "width\theight\tconf\ttext\n";
  struct Case {
    QString line;
    bool kept;
  };
  const QList<Case> cases = {
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\t40\tkept", true},
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\t39.9\tlow", false},
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\t96.5\t  padded  ", true},
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\t95\t   ", false},
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\tx\tnan", false},
      {"4\t1\t1\t1\t1\t0\t300\t600\t150\t75\t95\tline", false},
      {"5\t1\t1\t1\t1\t1\t300\t600\t150\t75\t95", false},
  };
  for (const Case& c : cases) {
    const QList<OcrWord> words = tsv_words(header + c.line + "\n", 300);
    ASSERT_EQ(words.size(), c.kept ? 1 : 0) << c.line.toStdString();
    if (c.kept) {
      EXPECT_DOUBLE_EQ(words[0].x, 72);
      EXPECT_DOUBLE_EQ(words[0].y, 144);
      EXPECT_DOUBLE_EQ(words[0].width, 36);
      EXPECT_DOUBLE_EQ(words[0].height, 18);
      // The padded row must lose its outer spaces; for the others the comparison holds anyway.
      EXPECT_EQ(words[0].text, words[0].text.trimmed());
    }
  }
  // The first line is a header even when it looks like data.
  EXPECT_TRUE(tsv_words(cases[0].line + "\n", 300).isEmpty());
}

TEST(Ocr, TheLayerIsInvisibleAndStretchesWordsWithinTenToFourHundredPercent) {
  // "i" in a very wide box, "WWWWWWWW" in a very narrow one, then a natural fit.
  const QList<OcrWord> words = {{10, 10, 300, 12, "i"}, {10, 40, 2, 12, "WWWWWWWW"}};
  // The fitting widths would be far outside the limits: one thin letter over 300 points needs much
  // more than 400 percent, and eight wide ones in 2 points much less than 10.
  const QByteArray layer = ocr_text_layer(words, 400, 200);
  auto pdf = open_qpdf(layer, {});
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(*pdf).getAllPages().at(0);
  // The page content must be a single stream, not an array of streams, for this call to work. The
  // data is decoded, so the operators can be searched as plain text.
  const auto data = page.getObjectHandle().getKey("/Contents").getStreamData();
  const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  // Text rendering mode 3 neither fills nor strokes, which keeps the words selectable but
  // invisible.
  EXPECT_NE(content.find("3 Tr"), std::string::npos) << content;
  EXPECT_NE(content.find("400 Tz"), std::string::npos) << content;
  EXPECT_NE(content.find("10 Tz"), std::string::npos) << content;
  // Baseline at 85 % of the box below its top: y = 200 - 10 - 0.85 * 12.
  EXPECT_NE(content.find(" 179.8 Tm"), std::string::npos) << content;
  // Nothing of the layer is painted.
  PdfiumRenderDoc doc(layer);
  const QImage picture = doc.render(0, 1);
  // The white image copies the size and format of the rendering, because images that differ in
  // either would be unequal whatever their pixels.
  QImage white(picture.size(), picture.format());
  white.fill(Qt::white);
  EXPECT_EQ(picture, white);
}
