// Coordinates and sizes that are not finite, or so large that no PDF can hold them, are usage
// errors (exit 2, nothing written) in every command that takes them; values in range work and
// give files qpdf accepts.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include "../core/content/image_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

TEST(CliCoordinates, NonFiniteAndHugeValuesAreUsageErrors) {
  QTemporaryDir dir;
  const QString images = dir.filePath("images.pdf");
  fixtures::write_file(images, fixtures::image_page());
  const QString text = dir.filePath("text.pdf");
  // The baseline is 350 up from the bottom of a 400-point page, so 50 down from the top. The point
  // 60,46 used below counts from the top and falls on the words, which start at x = 50.
  fixtures::write_file(
      text, fixtures::make_pdf({{300, 400, "BT /F1 12 Tf 50 350 Td (Old words) Tj ET\n", {}}}));
  const QString png = dir.filePath("p.png");
  fixtures::write_file(png, fixtures::png_bytes(8, 8, 0x00C800));
  const QString block = dir.filePath("block.txt");
  fixtures::write_file(block, "New");
  const QString out = dir.filePath("out.pdf");

  // Each command with VALUE where the bad values go.
  const QList<QStringList> commands = {
      {"replace-text", text, "--page", "1", "--at", "VALUE,46", "--text", "X", "-o", out},
      {"replace-text", text, "--page", "1", "--at", "60,VALUE", "--text", "X", "-o", out},
      {"rewrite-block", text, "--page", "1", "--at", "VALUE,46", "--text-file", block, "-o", out},
      {"blocks", text, "--page", "1", "--at", "60,VALUE"},
      {"image", images, "--page", "1", "--at", "VALUE,30", "--delete", "-o", out},
      {"image", images, "--page", "1", "--at", "30,30", "--move", "VALUE,VALUE", "-o", out},
      {"image", images, "--page", "1", "--at", "30,30", "--move", "0,VALUE", "-o", out},
      {"image", images, "--page", "1", "--at", "30,30", "--resize", "VALUE,10", "-o", out},
      {"add-image", images, "--page", "1", "--image", png, "--box", "0,0,VALUE,VALUE", "-o", out},
      {"add-image", images, "--page", "1", "--image", png, "--box", "VALUE,0,10,10", "-o", out},
      {"render", images, "--page", "1", "--dpi", "VALUE", "-o", dir.filePath("p1.png")},
      {"decorate", images, "--watermark", "W", "--opacity", "VALUE", "-o", out},
      {"decorate", images, "--watermark", "W", "--angle", "VALUE", "-o", out},
  };
  // 1e308 still fits a double, and 1e39 is finite as a double but beyond a float's range of about
  // 3.4e38. 100001 lies just above the 100000 that the box at the end of this test gets accepted
  // with.
  for (const QString& value : {"nan", "NaN", "inf", "-inf", "1e308", "-1e308", "1e39", "100001"}) {
    for (const QStringList& command : commands) {
      // --angle and --opacity are no coordinates: only what is not a number fails there.
      const bool any_value = !command.contains("--angle") && !command.contains("--opacity");
      // The search for "inf" also catches "-inf", and ignoring case catches "NaN". The four finite
      // values therefore skip the two decorate commands: 13 commands by 8 values, less 8, make 96
      // runs.
      const bool not_a_number = value.contains("nan", Qt::CaseInsensitive) || value.contains("inf");
      if (!any_value && !not_a_number)
        continue;
      // Works on a copy of each argument, because replace() changes the string in place and the
      // template is needed again for the next value. It fills every occurrence, so "VALUE,VALUE"
      // becomes "nan,nan".
      QStringList args;
      for (const QString& a : command)
        args << QString(a).replace("VALUE", value);
      // Clears the path first, so that a file found afterwards can only come from this run.
      QFile::remove(out);
      const auto run = run_cli(args);
      const std::string what = args.join(' ').toStdString();
      EXPECT_EQ(run.code, 2) << what << ": " << run.err.toStdString();
      EXPECT_FALSE(QFile::exists(out)) << what;
      // The render command writes to p1.png instead of out, so it needs its own check.
      EXPECT_FALSE(QFile::exists(dir.filePath("p1.png"))) << what;
    }
  }
  // In range: done, and the files are sound.
  for (const QStringList& args : QList<QStringList>{
           {"image", images, "--page", "1", "--at", "30,30", "--move", "5000,-5000", "-o", out},
           {"add-image", images, "--page", "1", "--image", png, "--box", "-100,-100,100000,90000",
            "-o", out},
           {"replace-text", text, "--page", "1", "--at", "60,46", "--text", "X", "-o", out}}) {
    // Without this, a command that reported success but wrote nothing would have the previous
    // command's file checked in its place.
    QFile::remove(out);
    const auto run = run_cli(args);
    // Stops the test at the first failure, since qpdf would have no valid result to read.
    ASSERT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    // qpdf --check exits with 0 only when it finds neither errors nor warnings, so a file it
    // merely warns about fails as well.
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0) << args.join(' ').toStdString();
  }
}
