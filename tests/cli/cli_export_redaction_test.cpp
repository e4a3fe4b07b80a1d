// morvena-cli export of a project whose redaction marks are not applied: refused with nothing
// written (a mark hides nothing), or applied first with --apply-redactions — then pdftotext and
// pypdf find none of the marked words and every other word.
#include "core/document/document.h"
#include "core/project/project.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString read_with(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
      << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A project of one page of text whose word "Rossi" lies under a mark, with a textbox too.
QString marked_project(const QTemporaryDir& dir) {
  const QString src = dir.filePath("lettera.pdf");
  fixtures::write_file(
      src, fixtures::make_pdf(
               {{612, 792, "BT /F1 12 Tf 72 700 Td (Il signor Rossi scrive oggi) Tj ET", {}}}));
  PdfDocument doc;
  doc.open_pdf(src);
  // Helvetica 12: "Il signor " is 45.3 pt wide, "Rossi" 30 pt (x 117.3 to 147.3); the line's
  // baseline is 92 pt from the top.
  doc.set_page_items(0, doc.page(0).items +
                            QVariantList{QVariantMap{{"type", "redaction"},
                                                     {"rect", QVariantList{116, 80, 148, 96}}},
                                         QVariantMap{{"type", "textbox"},
                                                     {"rect", QVariantList{72, 300, 300, 30}},
                                                     {"text", "Nota a margine"},
                                                     {"font", "Arial"},
                                                     {"size", 12}}});
  const QString project = dir.filePath("lettera.morvena");
  save_project(project, doc, {});
  return project;
}

} // namespace

TEST(CliExportRedaction, UnappliedMarksAreRefusedUnlessAppliedFirst) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  const QString project = marked_project(dir);
  const QString out = dir.filePath("uscita.pdf");

  const fixtures::CliRun refused = fixtures::run_cli({"export", project, "-o", out});
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(refused.err.contains("--apply-redactions")) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("non nasconde nulla")) << refused.err.toStdString();
  EXPECT_EQ(refused.err.trimmed().count('\n'), 0) << "one line: " << refused.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  const fixtures::CliRun r =
      fixtures::run_cli({"export", project, "-o", out, "--apply-redactions"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  ASSERT_TRUE(QFile::exists(out));
  const QString poppler = read_with("pdftotext", {out, "-"});
  const QString pypdf =
      read_with("/usr/bin/python3", {"-c",
                            "import sys, pypdf; print(pypdf.PdfReader(sys.argv[1]).pages[0]"
                            ".extract_text())",
                            out});
  for (const QString& text : {poppler, pypdf}) {
    EXPECT_FALSE(text.contains("Rossi")) << text.toStdString();
    for (const char* kept : {"signor", "scrive", "oggi", "Nota a margine"})
      EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept << " in " << text.toStdString();
  }

  // A project without marks exports as before, with or without the option.
  PdfDocument plain;
  plain.open_pdf(dir.filePath("lettera.pdf"));
  const QString clean = dir.filePath("pulito.morvena");
  save_project(clean, plain, {});
  EXPECT_EQ(fixtures::run_cli({"export", clean, "-o", dir.filePath("a.pdf")}).code, 0);
  EXPECT_EQ(
      fixtures::run_cli({"export", clean, "-o", dir.filePath("b.pdf"), "--apply-redactions"}).code,
      0);
}
