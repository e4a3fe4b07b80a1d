// morvena-cli decorate: every layer in one run, and bad values refused before anything is
// written.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Passing the same number to -f and -l limits the run to that one page, counted from 1, and the
// final "-" sends the text to standard output instead of a file. Neither the start nor the exit
// code is checked here, so an empty string can mean a blank page or a failed run. A test that
// expects text to be absent therefore needs another check that finds text in the same file.
QString pdftotext(const QString& path, int page) {
  QProcess p;
  p.start("pdftotext",
          {"-f", QString::number(page), "-l", QString::number(page), "-layout", path, "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// --start appears twice and each one belongs to the layer named before it: 5 for the page numbers,
// 90 for the Bates stamps. The header and footer split at "|", so "Łódź||{date}" leaves its middle
// part empty and "|Riservato|" fills only the middle.
TEST(CliDecorate, AllLayersInOneRun) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 3));
  const fixtures::CliRun r = fixtures::run_cli({"decorate",
                                                in,
                                                "-o",
                                                out,
                                                "--numbers",
                                                "{n} di {N}",
                                                "--start",
                                                "5",
                                                "--skip-first",
                                                "--bates",
                                                "DOC-",
                                                "--digits",
                                                "4",
                                                "--start",
                                                "90",
                                                "--position",
                                                "In alto a destra",
                                                "--header",
                                                "Łódź||{date}",
                                                "--date",
                                                "05/03/2025",
                                                "--footer",
                                                "|Riservato|",
                                                "--watermark",
                                                "BOZZA",
                                                "--opacity",
                                                "0.5",
                                                "--angle",
                                                "30",
                                                "--over"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject result = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(result.value("pages").toInt(), 3);
  // The comparison depends on order, and header and footer count as a single layer although two
  // options set them. The watermark is checked only through this list, not in the extracted text.
  EXPECT_EQ(result.value("layers").toArray(),
            (QJsonArray{"numbers", "bates", "header_footer", "watermark"}));
  const QString first = pdftotext(out, 1), second = pdftotext(out, 2);
  // With --start 5 on three pages the last number is 5 + 3 - 1 = 7, which is what {N} prints. Page
  // 1 would read "5 di 7" but --skip-first leaves it out, while page 2 still counts on to 6.
  EXPECT_FALSE(first.contains("5 di 7"));
  EXPECT_TRUE(second.contains("6 di 7"));
  // --skip-first does not touch the Bates layer: page 1 carries 90 padded to four digits, and page
  // 2 the next number.
  EXPECT_TRUE(first.contains("DOC-0090"));
  EXPECT_TRUE(second.contains("DOC-0091"));
  EXPECT_TRUE(first.contains("Łódź"));
  EXPECT_TRUE(first.contains("05/03/2025"));
  EXPECT_TRUE(first.contains("Riservato"));
  QProcess check;
  check.start("qpdf", {"--check", out});
  check.waitForFinished(60000);
  EXPECT_EQ(check.exitCode(), 0);
}

// Exit code 2 marks options refused for themselves, such as a value out of range, an option
// without its layer or no layer at all. Code 1 marks a failure tied to the input: a page selection
// that does not fit the two-page document, or a file that cannot be read.
TEST(CliDecorate, BadValuesAreUsageErrorsAndWriteNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 2));
  struct Case {
    QStringList args;
    int code;
    // A fragment expected on standard error: the option at fault for most rows, the page or range
    // for the --pages rows.
    const char* message;
  } cases[] = {
      {{"--numbers", "{n}", "--start", "-5"}, 2, "--start"},
      {{"--bates", "A", "--start", "1000000000000"}, 2, "--start"},
      {{"--bates", "A", "--digits", "40"}, 2, "--digits"},
      {{"--watermark", "   "}, 2, "--watermark"},
      {{"--watermark", "BOZZA", "--opacity", "7"}, 2, "--opacity"},
      {{"--header", QString(5000, 'x')}, 2, "--header"},
      {{"--header", "a|b|c|d"}, 2, "--header"},
      {{"--numbers", "{n}", "--position", "Altrove"}, 2, "--position"},
      {{"--start", "3"}, 2, "--start"},
      {{"--numbers", "{n}", "--digits", "3"}, 2, "--digits"},
      {{}, 2, "nothing to add"},
      {{"--numbers", "{n}", "--margin", "400"}, 2, "--margin"},
      {{"--numbers", "{n}", "--margin", "nan"}, 2, "--margin"},
      {{"--numbers", "{n}", "--pages", "3"}, 1, "pagina 3"},
      {{"--numbers", "{n}", "--pages", "1-x"}, 1, "1-x"},
  };
  for (const Case& c : cases) {
    const fixtures::CliRun r = fixtures::run_cli(QStringList{"decorate", in, "-o", out} + c.args);
    // The label is cut to 60 characters because one row carries a header of 5000.
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').left(60).toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    // All rows share one output path, so this must hold after each of them: a file left by one row
    // would make the later ones fail too.
    EXPECT_FALSE(QFile::exists(out));
  }
  // A file that is not a PDF fails with one line and no output.
  fixtures::write_file(dir.filePath("bad.pdf"), "not a pdf");
  const fixtures::CliRun r =
      fixtures::run_cli({"decorate", dir.filePath("bad.pdf"), "-o", out, "--numbers", "{n}"});
  EXPECT_EQ(r.code, 1);
  // Trimming drops the final line break, so a count of zero means the message takes no more than
  // one line.
  EXPECT_EQ(r.err.trimmed().count('\n'), 0);
  EXPECT_FALSE(QFile::exists(out));
}

// --pages stamps only those pages (the numbers still count every page) and --margin keeps the
// texts that far from the edges, as poppler reads them.
TEST(CliDecorate, PagesAndMargin) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 3));
  const fixtures::CliRun r =
      fixtures::run_cli({"decorate", in, "-o", out, "--numbers", "{n}/{N}", "--position",
                         "In basso a sinistra", "--pages", "2-3", "--margin", "10"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The source pages are blank, so any text found here could only come from a stamp on a page
  // outside 2-3.
  EXPECT_TRUE(pdftotext(out, 1).trimmed().isEmpty());
  // Trimming removes the layout spaces and the form feed that pdftotext puts after a page, which
  // lets the whole text be compared.
  EXPECT_EQ(pdftotext(out, 2).trimmed(), "2/3");
  EXPECT_EQ(pdftotext(out, 3).trimmed(), "3/3");
  QProcess p;
  p.start("pdftotext", {"-bbox", "-f", "2", "-l", "2", out, "-"});
  ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  // Only xMin and yMax are captured. The raw string needs its own delimiter because the pattern
  // contains a parenthesis followed by a quote, which would end a plain one. The first match is
  // enough, since the page holds a single word.
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="([^"]+)" yMin="[^"]+" xMax="[^"]+" yMax="([^"]+)">)re"));
  const QRegularExpressionMatch m = word.match(html);
  ASSERT_TRUE(m.hasMatch()) << html.toStdString();
  EXPECT_NEAR(m.captured(1).toDouble(), 10, 1.0);       // 10 points from the left edge
  // The box is measured from the top of the page, so 792 minus yMax is the gap below it. The box
  // reaches under the baseline by the font's descent, hence a wider tolerance than for the left
  // edge.
  EXPECT_NEAR(792 - m.captured(2).toDouble(), 10, 4.0); // the baseline 10 above the bottom
}
