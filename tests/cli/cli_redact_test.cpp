// morvena-cli redact: its report, its exit codes, no output when it refuses, and the
// protection of a protected input kept.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

// The one-page letter most tests here redact. The expected glyph counts and the surviving words
// depend on its exact text, and the colour test needs the middle of the page to stay blank.
QByteArray letter_pdf() {
  return fixtures::make_pdf({fixtures::PageSpec{
      612,
      792,
      "BT /F1 12 Tf 72 700 Td (Scrivere a anna.bianchi@example.org entro lunedi) Tj ET\n"
      "BT /F1 12 Tf 72 680 Td (Pratica numero 4471 riservata) Tj ET\n",
      {}}});
}

// The dash sends the text to standard output. The exit code is checked here because empty text
// from a failed run would satisfy a test that a word is gone.
QString pdftotext(const QString& path) {
  QProcess p;
  p.start("pdftotext", {path, "-"});
  EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// All the ways to mark are used in one run, so the report has to add them up.
TEST(CliRedact, AreasAndPatternsGoAndTheReportCountsThem) {
  REQUIRE_PROGRAM("pdftotext");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, letter_pdf());
  // The three text searches match different words. The area lies on a blank part of the page, so
  // it adds a mark but no hit and no glyph.
  const fixtures::CliRun r =
      run_cli({"redact", in, "--pattern", "email", "--search", "riservata", "--regex", "[0-9]{4}",
               "--area", "1:400,60,500,80", "--text", "OMISSIS", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(r.out).object();
  // One hit each for the address, the word and the four-digit number; the area makes the fourth
  // mark.
  EXPECT_EQ(report.value("hits").toInt(), 3);
  EXPECT_EQ(report.value("marks").toInt(), 4);
  const QJsonArray pages = report.value("pages").toArray();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].toObject().value("page").toInt(), 1);
  // The address has 24 characters, the word 9 and the number 4, so 37 glyphs go.
  EXPECT_EQ(pages[0].toObject().value("glyphs").toInt(), 24 + 9 + 4);
  const QString text = pdftotext(out);
  for (const char* gone : {"bianchi", "example", "4471", "riservata"})
    EXPECT_FALSE(text.contains(QLatin1String(gone))) << gone;
  // These words share their lines with the removed ones and must survive. OMISSIS must come out as
  // real text, not just as a picture.
  for (const char* kept : {"Scrivere", "entro", "lunedi", "Pratica", "numero", "OMISSIS"})
    EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept;
}

TEST(CliRedact, UsageErrorsExitTwoAndWriteNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, letter_pdf());
  // Each case is wrong in one way only, so its exit code can have no other cause.
  const QList<QStringList> cases = {
      {"redact", in, "--area", "1:10,10,50,50"},                    // no -o
      {"redact", in, "-o", out},                                    // nothing to redact
      {"redact", in, "--area", "1:10,10,50", "-o", out},            // three coordinates
      {"redact", in, "--area", "1:10,10,10,50", "-o", out},         // no width
      {"redact", in, "--pattern", "passport", "-o", out},           // unknown pattern
      {"redact", in, "--regex", "([a-z]", "-o", out},               // invalid expression
      {"redact", in, "--search", "x", "--color", "#zz", "-o", out}, // bad colour
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const fixtures::CliRun r = run_cli(args);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    // The output is never removed between cases, so a file written by one would fail the later
    // ones too; the first failure is the one to look at.
    EXPECT_FALSE(QFile::exists(out));
  }
  EXPECT_EQ(run_cli({"redact", "--help"}).code, 0);
  // A page out of range is a failure of the operation: exit 1, nothing written.
  const fixtures::CliRun far = run_cli({"redact", in, "--area", "3:10,10,50,50", "-o", out});
  EXPECT_EQ(far.code, 1) << far.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));
}

// Two refusals share one output path, and the owner's run then writes to it. The order matters:
// the checks that nothing was written must come before that run.
TEST(CliRedact, RefusalsWriteNothing) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  const QString cut = dir.filePath("cut.pdf");
  // The word to find is drawn whole, but the stream then breaks off inside a string that is never
  // closed.
  fixtures::write_file(cut,
                       fixtures::make_pdf({fixtures::PageSpec{
                           612, 792, "BT /F1 12 Tf 72 700 Td (Segreto) Tj ET\n72 700 (", {}}}));
  const fixtures::CliRun r = run_cli({"redact", cut, "--search", "Segreto", "-o", out});
  EXPECT_EQ(r.code, 1);
  // Exactly one line end: the reason alone, without the usage.
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // Protected with a user and an owner password: the user's one opens it but cannot redact.
  const QString in = dir.filePath("in.pdf"), locked = dir.filePath("locked.pdf");
  fixtures::write_file(in, letter_pdf());
  // The steps below need both passwords to exist and to differ.
  ASSERT_EQ(run_cli({"protect", in, "--user-password", "utente", "--owner-password", "padrone",
                     "-o", locked})
                .code,
            0);
  const fixtures::CliRun user =
      run_cli({"redact", locked, "--password", "utente", "--search", "riservata", "-o", out});
  EXPECT_EQ(user.code, 1);
  // The message has to name the option through which the owner's password is given.
  EXPECT_TRUE(user.err.contains("--password")) << user.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // With the owner's password the output is protected as the input was.
  REQUIRE_PROGRAM("qpdf");
  const fixtures::CliRun owner =
      run_cli({"redact", locked, "--password", "padrone", "--search", "riservata", "-o", out});
  ASSERT_EQ(owner.code, 0) << owner.err.toStdString();
  QProcess q;
  q.start("qpdf", {"--password=utente", "--show-encryption", out});
  ASSERT_TRUE(q.waitForFinished(30000));
  // qpdf prints the R line just for encrypted files, and opening with the user's password shows
  // that this password was kept.
  EXPECT_TRUE(QString::fromUtf8(q.readAllStandardOutput()).contains("R = "));
  QProcess t;
  // The helper above passes no password, so the protected output is read here with -upw.
  t.start("pdftotext", {"-upw", "utente", out, "-"});
  ASSERT_TRUE(t.waitForFinished(30000) && t.exitCode() == 0);
  const QString text = QString::fromUtf8(t.readAllStandardOutput());
  EXPECT_FALSE(text.contains("riservata"));
  EXPECT_TRUE(text.contains("Pratica"));
}

TEST(CliRedact, TheAreaIsFilledWithTheColourChosen) {
  REQUIRE_PROGRAM("pdftoppm");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, letter_pdf());
  // The area is page, then left, top, right and bottom, with y counted from the top of the page.
  ASSERT_EQ(
      run_cli({"redact", in, "--area", "1:100,300,200,340", "--color", "#c81e1e", "-o", out}).code,
      0);
  QProcess p;
  // At 72 dpi a pixel is a point, so the area's numbers serve as pixel positions. With -singlefile
  // the name is page.png, with no page number added.
  p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", out, dir.filePath("page")});
  ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
  const QImage page(dir.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  // The point 150,320 is the middle of the area and 150,360 is 20 points below it. Measured from
  // the bottom, the area would cover 452 to 492 and this pixel would be white.
  EXPECT_EQ(page.pixelColor(150, 320), QColor(0xc8, 0x1e, 0x1e));
  EXPECT_EQ(page.pixelColor(150, 360), QColor(Qt::white));
}
