// morvena-cli ocr: usage errors, the JSON result, progress on stderr, no output on failure.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/scan_fixtures.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The input is a real blank PDF, so a missing file cannot explain the failures. Exit code 2 marks
// a bad command line, as opposed to the 1 that AFailureExitsOneWithOneLineAndNoOutput expects from
// a run that fails on its input.
TEST(CliOcr, UsageErrorsExitTwo) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf());
  // In order: no output, no input, a language that holds a path, a separator with no language
  // around it, and a job count that is not a number.
  for (const QStringList& args :
       {QStringList{"ocr", in}, QStringList{"ocr", "-o", dir.filePath("o.pdf")},
        QStringList{"ocr", in, "-o", dir.filePath("o.pdf"), "--lang", "eng+../x"},
        QStringList{"ocr", in, "-o", dir.filePath("o.pdf"), "--lang", "+"},
        QStringList{"ocr", in, "-o", dir.filePath("o.pdf"), "--jobs", "many"}}) {
    const fixtures::CliRun run = fixtures::run_cli(args);
    EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
    // The first list names no output, so this check has force from the second list on.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("o.pdf")));
  }
  EXPECT_EQ(fixtures::run_cli({"ocr", "--help"}).code, 0);
}

TEST(CliOcr, ScannedPagesGetALayerAndTextPagesAreReportedSkipped) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  QTemporaryDir dir;
  const QString scan = dir.filePath("scan.pdf");
  fixtures::write_file(scan, fixtures::scanned_pdf({{{"searchable invisible words"}, 18}}));
  const QString out = dir.filePath("out.pdf");
  fixtures::CliRun run =
      fixtures::run_cli({"ocr", scan, "-o", out, "--lang", "eng", "--jobs", "2"}, 120000);
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  QJsonObject result = QJsonDocument::fromJson(run.out).object();
  EXPECT_EQ(result.value("pages_done").toInt(), 1);
  EXPECT_EQ(result.value("skipped").toArray(), QJsonArray());
  EXPECT_TRUE(run.err.contains("page 1/1: text layer added")) << run.err.toStdString();
  // pdftotext reads the layer independently of the program; "-" sends the text to its standard
  // output.
  QProcess text;
  text.start("pdftotext", {out, "-"});
  text.waitForFinished(60000);
  EXPECT_TRUE(text.readAllStandardOutput().contains("invisible"));

  // The output, which now has text, is skipped on a second run.
  run = fixtures::run_cli({"ocr", out, "-o", dir.filePath("again.pdf"), "--lang", "eng"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  result = QJsonDocument::fromJson(run.out).object();
  EXPECT_EQ(result.value("pages_done").toInt(), 0);
  // Pages are numbered from 1 here, so the single page is listed as 1. Having nothing to recognise
  // still exits 0.
  EXPECT_EQ(result.value("skipped").toArray(), QJsonArray({1}));
  EXPECT_TRUE(run.err.contains("skipped (has text)"));
}

TEST(CliOcr, AFailureExitsOneWithOneLineAndNoOutput) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  const fixtures::CliRun run = fixtures::run_cli({"ocr", dir.filePath("missing.pdf"), "-o", out});
  EXPECT_EQ(run.code, 1);
  // Trimming drops the final newline, so a count of zero means the message has no line break
  // inside it.
  EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(out));
}
