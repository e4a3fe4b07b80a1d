// Every command writes whole outputs or none, refuses to write over its input and refuses
// inputs that are no regular files.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using fixtures::CliRun;

// Checks what is left on disk when a command must not or cannot write: the output is also an
// input, the device is full, or one image of a series is blocked. Most tests run a table of
// argument lists through the same checks, so a new writing command is covered by adding its line.
// A clash of paths is a usage error with code 2, while failed writes and unsuitable inputs give 1.
TEST(CliSafeWrites, AnOutputThatIsTheInputIsAUsageErrorAndTheInputStays) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  const QByteArray original = fixtures::blank_pdf(612, 792, 2);
  fixtures::write_file(in, original);
  const QList<QStringList> cases = {
      {"render", in, "--page", "1", "-o", in},
      {"protect", in, "--user-password", "x", "-o", in},
      {"compress", in, "-o", in},
      {"extract", in, "--pages", "1", "-o", in},
      {"rotate", in, "--pages", "1", "--degrees", "90", "-o", in},
      {"merge", "-o", in, in, in},
      {"split", in, "--before", "2", "-o", dir.filePath("a.pdf"), in},
  };
  for (const QStringList& args : cases) {
    const CliRun r = fixtures::run_cli(args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    // The reason has to stand on the first line, whatever usage text follows it.
    EXPECT_TRUE(r.err.split('\n').first().contains("anche un file di ingresso"))
        << r.err.toStdString();
    // The cases share in.pdf, so its bytes are compared after each run to show which command
    // changed it.
    EXPECT_EQ(fixtures::read_file(in), original) << args.join(' ').toStdString();
  }
  // a.pdf is the first output of the split case, whose second output is the input. The clash has
  // to stop both, not only the second.
  EXPECT_FALSE(QFile::exists(dir.filePath("a.pdf")));
}

TEST(CliSafeWrites, AFullDeviceIsAFailureForEveryWriter) {
  struct stat st {};
  // On Linux /dev/full can be opened, but writes to it fail with ENOSPC, as on a full disk.
  // S_ISCHR rules out an ordinary file of that name.
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
    GTEST_SKIP() << "no /dev/full";
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 2));
  const QList<QStringList> cases = {
      {"render", in, "--page", "1", "-o", "/dev/full"},
      {"protect", in, "--user-password", "x", "-o", "/dev/full"},
      {"unprotect", in, "--password", "", "-o", "/dev/full"},
      {"compress", in, "-o", "/dev/full"},
      {"extract", in, "--pages", "1", "-o", "/dev/full"},
      {"rotate", in, "--pages", "1", "--degrees", "90", "-o", "/dev/full"},
      {"merge", "-o", "/dev/full", in},
  };
  for (const QStringList& args : cases) {
    const CliRun r = fixtures::run_cli(args);
    EXPECT_EQ(r.code, 1) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
  }
  // The device has to survive as well: a writer that renames a finished temporary file over its
  // target could replace it with a regular file.
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(CliSafeWrites, RenderAllIsAllOrNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(200, 200, 3));
  // The second image cannot be written: a folder sits where it goes.
  ASSERT_TRUE(QDir(dir.path()).mkdir("p_002.png"));
  const CliRun r =
      fixtures::run_cli({"render", in, "--all", "--dpi", "36", "-o", dir.filePath("p")});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  // Page 1 has nothing in its way, so its absence shows that no image stays behind when another
  // one fails.
  EXPECT_FALSE(QFile::exists(dir.filePath("p_001.png")));
  EXPECT_FALSE(QFile::exists(dir.filePath("p_003.png")));
}

TEST(CliSafeWrites, InputsThatAreNoRegularFilesAreRefused) {
  // /dev/zero has no end, so reading it whole would never finish, and /tmp is a folder.
  for (const char* bad : {"/dev/zero", "/tmp"}) {
    const CliRun r = fixtures::run_cli({"info", bad}, 20000);
    EXPECT_EQ(r.code, 1) << bad << "\n" << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  }
}
