// morvena-cli render: one page, every page, passwords and argument errors.
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct CliRun {
  int code;
  QString out;
  QString err;
};
// Runs the program at the path the build puts in MORVENA_CLI, with render as its first argument,
// so the tests list only what follows it. Both streams are decoded as UTF-8, which the messages
// are compared in.
CliRun cli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), QStringList{"render"} + args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(RenderCli, OnePageAndAllPages) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  // The three pages differ in size, so a picture of the wrong page shows in its dimensions. Only
  // the left half of the first is painted.
  fixtures::write_file(
      in, fixtures::make_pdf(
              {{144, 72, "1 0 0 rg 0 0 72 72 re f", {}}, {72, 144, {}, {}}, {72, 72, {}, {}}}));
  const CliRun one = cli({in, "--page", "1", "--dpi", "144", "-o", dir.filePath("one.png")});
  ASSERT_EQ(one.code, 0) << one.err.toStdString();
  const QImage img(dir.filePath("one.png"));
  // At 144 dpi a point is two pixels: 144 by 72 points give 288 by 144. The red half ends at x
  // 144, so x 10 is red and x 200 is white.
  EXPECT_EQ(img.size(), QSize(288, 144));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(200, 10), QColor(Qt::white));

  // With --all the -o value is a prefix, to which an underscore, a three-digit page number and
  // .png are added.
  const CliRun all = cli({in, "--all", "-o", dir.filePath("pg")});
  ASSERT_EQ(all.code, 0) << all.err.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList({"pg_*.png"}),
            QStringList({"pg_001.png", "pg_002.png", "pg_003.png"}));
  // No --dpi was given, so this pins the default: 72 by 144 points are 1 by 2 inches.
  EXPECT_EQ(QImage(dir.filePath("pg_002.png")).size(), QSize(150, 300)); // 150 dpi
  EXPECT_TRUE(all.out.contains("pg_003.png"));
}

// At 300 dpi an A4 page is 26 MB: several are encoded at once, and the files are exactly those
// one worker writes.
TEST(RenderCli, AllPagesOnManyWorkersAsOnOne) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  QList<fixtures::PageSpec> pages;
  // Each page has its own colour and position, so two pages swapped between workers would not
  // compare equal. The last rectangle starts at 290,410 and still fits the page.
  for (int i = 0; i < 6; ++i)
    pages.append({595,
                  842,
                  QStringLiteral("%1 0 %2 rg %3 %4 200 300 re f 0 0 1 RG 4 w 20 20 m 560 800 l S")
                      .arg(i / 6.0)
                      .arg(1 - i / 6.0)
                      .arg(40 + 50 * i)
                      .arg(60 + 70 * i),
                  {}});
  fixtures::write_file(in, fixtures::make_pdf(pages));
  // The number of jobs is part of the prefix, which keeps both sets of files side by side.
  for (const char* jobs : {"1", "6"}) {
    const CliRun r = cli({in, "--all", "--dpi", "300", "--jobs", jobs, "-o",
                          dir.filePath(QStringLiteral("j%1").arg(jobs))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
  }
  for (int i = 1; i <= 6; ++i) {
    // The page number is padded with zeros to three digits, as render names its files.
    QFile one(dir.filePath(QStringLiteral("j1_%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    QFile six(dir.filePath(QStringLiteral("j6_%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && six.open(QIODevice::ReadOnly)) << i;
    const QByteArray a = one.readAll();
    // Two empty files would be equal as well.
    EXPECT_FALSE(a.isEmpty());
    // Comparing inside EXPECT_TRUE makes a mismatch print the page number and not megabytes of
    // bytes.
    EXPECT_TRUE(a == six.readAll()) << "page " << i;
    // Sizes round up: 595 points at 300 dpi are 2479.2 pixels and 842 are 3508.3.
    EXPECT_EQ(QImage(one.fileName()).size(), QSize(2480, 3509));
  }
}

TEST(RenderCli, FailuresAndUsageErrors) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(72, 72, 2));
  const QString out = dir.filePath("o.png");
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  // Exit 1 is for a request that is well formed but cannot be met, 2 for a wrong command line. The
  // file has two pages, so 3 is the first number past the end and 0 the one before the start.
  const QList<Case> cases = {
      {{in, "--page", "3", "-o", out}, 1, "pagina 3 fuori intervallo"},
      {{in, "--page", "0", "-o", out}, 1, "pagina 0 fuori intervallo"},
      {{dir.filePath("missing.pdf"), "--page", "1", "-o", out}, 1, "missing.pdf"},
      {{in, "-o", out}, 2, "--page N or --all"},
      {{in, "--page", "1", "--all", "-o", out}, 2, "--page N or --all"},
      {{in, "--page", "1"}, 2, "-o"},
      {{in, "--page", "x", "-o", out}, 2, "integer"},
      {{in, "--page", "1", "--dpi", "0", "-o", out}, 2, "--dpi"},
  };
  for (const Case& c : cases) {
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    // A failed operation gives one line of reason; usage errors are not held to that.
    if (c.code == 1) {
      EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
    }
  }
  // One check after the loop covers all the cases, since they share this path and nothing deletes
  // it.
  EXPECT_FALSE(QFile::exists(out));

  const QString corpus = fixtures::corpus_dir();
  // The skip leaves the test at this point, so checks that need no corpus belong above it.
  if (corpus.isEmpty())
    GTEST_SKIP() << "no corpus";
  const QString locked = corpus + "/encrypted/rc4-128-user.pdf";
  // The same locked file is tried with no password, a wrong one and the right one; the first two
  // must give different messages.
  EXPECT_TRUE(cli({locked, "--page", "1", "-o", out}).err.contains("richiede una password"));
  EXPECT_TRUE(cli({locked, "--page", "1", "--password", "nope", "-o", out})
                  .err.contains("password errata"));
  const CliRun ok = cli({locked, "--page", "1", "--dpi", "20", "--password", "view", "-o", out});
  EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
  EXPECT_FALSE(QImage(out).isNull());
}
