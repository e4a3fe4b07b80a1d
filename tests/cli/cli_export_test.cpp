// morvena-cli export: a saved project becomes its final PDF.
#include "core/document/document.h"
#include "core/project/project.h"
#include "core/tools/pdf_tools.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {
CliRun cli(const QStringList& args) { return fixtures::run_cli(args); }
} // namespace

// Page 1 gets a text box that must show up in the PDF, page 2 an image whose asset was never
// supplied. The missing image must only add a warning: the export still succeeds and keeps both
// pages.
TEST(CliExport, ProjectBecomesItsPdfWithWarningsAsJson) {
  QTemporaryDir dir;
  const QString src = dir.filePath("lettera.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(612, 792, 2));
  PdfDocument doc;
  doc.open_pdf(src);
  // The items already on the page are passed back together with the new one, so that setting the
  // list does not drop them.
  doc.set_page_items(0, doc.page(0).items +
                            QVariantList{QVariantMap{{"type", "textbox"},
                                                     {"rect", QVariantList{40, 40, 300, 70}},
                                                     {"text", "Firmato così"},
                                                     {"font", "Arial"},
                                                     {"size", 14}}});
  doc.set_page_items(1, doc.page(1).items +
                            QVariantList{QVariantMap{{"type", "image"},
                                                     {"rect", QVariantList{40, 40, 100, 100}},
                                                     {"asset", "manca.png"}}});
  const QString project = dir.filePath("lettera.morvena");
  save_project(project, doc, {});

  // Without -o the output goes beside the project, under its base name plus "_compilato":
  // lettera.morvena gives lettera_compilato.pdf.
  const CliRun r = cli({"export", project});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonArray warnings = QJsonDocument::fromJson(r.out).array();
  EXPECT_EQ(warnings.size(), 1) << r.out.toStdString(); // the missing image
  const QString out = dir.filePath("lettera_compilato.pdf");
  ASSERT_TRUE(QFile::exists(out));
  PdfDocument exported;
  exported.open_pdf(out);
  EXPECT_EQ(exported.page_count(), 2);

  REQUIRE_PROGRAM("pdftotext");
  QProcess text;
  text.start("pdftotext", {out, "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  EXPECT_EQ(text.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Firmato così"));

  // A missing argument is a usage error, code 2. A project that does not exist, or exists but
  // cannot be read as one, is a failure at run time, code 1, and the latter must leave no output
  // behind.
  EXPECT_EQ(cli({"export"}).code, 2);
  EXPECT_EQ(cli({"export", dir.filePath("nessuno.morvena")}).code, 1);
  fixtures::write_file(dir.filePath("rotto.morvena"), "non è uno zip");
  const CliRun bad = cli({"export", dir.filePath("rotto.morvena"), "-o", dir.filePath("x.pdf")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
}

// The project of a protected PDF keeps its working copy protected: without the password it does
// not open, with it the export is protected as the source was (qpdf says it needs a password).
TEST(CliExport, TheProjectOfAProtectedPdfStaysProtected) {
  REQUIRE_PROGRAM("qpdf");
  QTemporaryDir dir;
  const QString src = dir.filePath("chiuso.pdf"), project = dir.filePath("chiuso.morvena");
  fixtures::write_file(src, encrypt_pdf(fixtures::blank_pdf(612, 792, 2), "utente", "padrone"));
  {
    // The inner scope destroys this document, opened with its password, before the command line
    // reads the project, so the runs below depend only on what was saved to disk.
    PdfDocument doc;
    doc.open_pdf(src, "utente");
    save_project(project, doc, {});
  }
  const QString out = dir.filePath("uscita.pdf");
  fixtures::CliRun r = fixtures::run_cli({"export", project, "-o", out});
  // This run comes first, while the output path is still unused, so the check that no file exists
  // says something about the refusal itself.
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(QFile::exists(out));
  r = fixtures::run_cli({"export", project, "-o", out, "--password", "utente"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QProcess qpdf;
  // qpdf answers through its exit code: 0 means a password is needed to open the file, and other
  // values mean it is not encrypted or opens without one.
  qpdf.start("qpdf", {"--requires-password", out});
  ASSERT_TRUE(qpdf.waitForFinished(30000)) << "qpdf";
  EXPECT_EQ(qpdf.exitCode(), 0) << "the export opens without a password";
  // Reading the project's details takes the same password as exporting it.
  r = fixtures::run_cli({"project-info", project, "--password", "utente"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
}
