// render draws a file PDFium refuses but qpdf mends (here: a header buried under 3000 bytes of
// junk) from the mended copy, as info, text and compare read it, and says so on stderr.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h" // run_program

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

TEST(CliRenderRepaired, AFileOnlyRepairOpensIsDrawnFromTheRepairedCopy) {
  QTemporaryDir dir;
  const QByteArray sound = fixtures::make_pdf({{300, 400, "0 0 0 rg 20 300 100 80 re f\n", {}}});
  const QString clean = dir.filePath("clean.pdf");
  fixtures::write_file(clean, sound);
  const QString damaged = dir.filePath("damaged.pdf");
  fixtures::write_file(damaged, QByteArray(3000, 'x') + sound);
  // qpdf mends it (exit 3: warnings); info reads its page.
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", damaged}), 3);
  ASSERT_EQ(run_cli({"info", damaged}).code, 0);

  const QString want = dir.filePath("want.png"), got = dir.filePath("got.png");
  ASSERT_EQ(run_cli({"render", clean, "--page", "1", "--dpi", "36", "-o", want}).code, 0);
  const auto one = run_cli({"render", damaged, "--page", "1", "--dpi", "36", "-o", got});
  ASSERT_EQ(one.code, 0) << one.err.toStdString();
  EXPECT_TRUE(one.err.contains("damaged.pdf")) << one.err.toStdString();
  EXPECT_EQ(QImage(got).convertToFormat(QImage::Format_RGB32),
            QImage(want).convertToFormat(QImage::Format_RGB32));
  EXPECT_LT(qGray(QImage(got).pixel(30, 30)), 50); // the black box is drawn

  const auto all = run_cli({"render", damaged, "--all", "--dpi", "36", "-o", dir.filePath("p")});
  ASSERT_EQ(all.code, 0) << all.err.toStdString();
  EXPECT_FALSE(QImage(dir.filePath("p_001.png")).isNull());

  // Not a PDF to qpdf either: PDFium's refusal stands and nothing is written.
  const QString junk = dir.filePath("junk.pdf");
  fixtures::write_file(junk, QByteArray(5000, 'x'));
  const auto refused = run_cli({"render", junk, "--page", "1", "-o", dir.filePath("no.png")});
  EXPECT_EQ(refused.code, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("no.png")));
}
