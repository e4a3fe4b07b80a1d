// How outputs land on the disk: through a temporary name of their own (a user's "OUT.tmp"
// is never written or removed), with the mode a new file gets under the umask or the mode of
// the file they replace (never 0600 whatever the umask), and make-release with a relative
// folder and without leftovers on failure.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using fixtures::run_cli;
using fixtures::run_program;

namespace {

mode_t mode_of(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode & 07777;
}

// The umask of this process for the scope (children inherit it).
class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

private:
  mode_t saved_;
};

QString release_key(const QString& dir) {
  const QString key = QDir(dir).filePath("release.pem");
  EXPECT_EQ(run_program("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}), 0);
  return key;
}

} // namespace

TEST(CliOutputFiles, AUsersTmpFilesAreLeftAlone) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(300, 400, 2));
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString pw = dir.filePath("pw.txt");
  fixtures::write_file(pw, id.password.toUtf8());
  const QString install = dir.filePath("install");
  QDir().mkpath(install + "/bin");
  fixtures::write_file(install + "/bin/app", "program");
  const QString key = release_key(dir.path());
  const QString release = dir.filePath("release");
  QDir().mkpath(release);
  const QString out = dir.filePath("out.pdf");

  // Every name a writer once used for its temporary copy holds a file of the user's.
  const QStringList users = {out + ".tmp", dir.filePath("out.tmp"), release + "/manifest.json.tmp",
                             release + "/Morvena-3.1.zip.tmp"};
  for (const QString& f : users)
    fixtures::write_file(f, "the user's own file");
  struct Case {
    const char* name;
    QStringList args;
  };
  for (const Case& c : {
           Case{"sign", {"sign", in, "--p12", id.p12, "--password-file", pw, "-o", out}},
           Case{"rotate", {"rotate", in, "--pages", "1", "--degrees", "90", "-o", out}},
           Case{"decorate", {"decorate", in, "--numbers", "{n}", "-o", out}},
           Case{"make-release",
                {"make-release", install, "--version", "3.1", "--url", "https://example.org/m.zip",
                 "--key", key, "-o", release}},
       }) {
    const auto run = run_cli(c.args);
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err.toStdString();
    for (const QString& f : users)
      EXPECT_EQ(fixtures::read_file(f), "the user's own file") << c.name << " " << f.toStdString();
    // No temporary copy of the program's own is left either.
    for (const QString& folder : {dir.path(), release})
      EXPECT_EQ(QDir(folder).entryList({"*.XXXXXX.tmp", "*.??????.tmp"}, QDir::Files).size(), 0)
          << c.name;
  }
  EXPECT_EQ(run_program("qpdf", {"--check", out}), 0);
}

TEST(CliOutputFiles, MakeReleaseTakesARelativeFolderAndLeavesNothingOnFailure) {
  QTemporaryDir dir;
  const QString install = dir.filePath("fx/rel");
  QDir().mkpath(install + "/bin");
  fixtures::write_file(install + "/bin/app", "program");
  const QString key = release_key(dir.path());
  // The folder as a path relative to the current one.
  const QString relative = QDir::current().relativeFilePath(install);
  ASSERT_TRUE(QFileInfo(relative).isRelative());
  const QString out = dir.filePath("made");
  const auto made = run_cli({"make-release", relative, "--version", "1.0", "--url",
                             "https://example.org/m.zip", "--key", key, "-o", out});
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  QByteArray listing;
  ASSERT_EQ(
      run_program("/usr/bin/python3",
                  {"-c", "import sys, zipfile; print(*zipfile.ZipFile(sys.argv[1]).namelist())",
                   out + "/Morvena-1.0.zip"},
                  &listing),
      0);
  EXPECT_EQ(listing.trimmed(), "Morvena/bin/app");

  // A version whose ZIP name the file system refuses: nothing is left, not even the folders.
  const QString fresh = dir.filePath("fresh/deeper");
  const auto failed =
      run_cli({"make-release", install, "--version", QString("1.").repeated(130) + "1", "--url",
               "https://example.org/m.zip", "--key", key, "-o", fresh});
  EXPECT_EQ(failed.code, 1) << failed.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("fresh")));
  // A manifest that cannot be written takes its new ZIP away.
  const QString blocked = dir.filePath("blocked");
  QDir().mkpath(blocked + "/manifest.json");
  const auto no_manifest = run_cli({"make-release", install, "--version", "2.0", "--url",
                                    "https://example.org/m.zip", "--key", key, "-o", blocked});
  EXPECT_EQ(no_manifest.code, 1);
  EXPECT_FALSE(QFileInfo::exists(blocked + "/Morvena-2.0.zip"));
}

TEST(CliOutputFiles, ModesFollowTheUmaskOrTheReplacedFile) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(300, 400, 2));
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString pw = dir.filePath("pw.txt");
  fixtures::write_file(pw, id.password.toUtf8());
  struct Case {
    const char* name;
    QStringList args; // OUT stands for the output
  };
  const QList<Case> cases = {
      {"rotate", {"rotate", in, "--pages", "1", "--degrees", "90", "-o", "OUT"}},
      {"decorate", {"decorate", in, "--numbers", "{n}", "-o", "OUT"}},
      {"compress", {"compress", in, "-o", "OUT"}},
      {"protect", {"protect", in, "--user-password", "pw", "-o", "OUT"}},
      {"sign", {"sign", in, "--p12", id.p12, "--password-file", pw, "-o", "OUT"}},
      {"render", {"render", in, "--page", "1", "--dpi", "20", "-o", "OUT"}},
  };
  const ScopedUmask umask(027);
  for (const Case& c : cases) {
    const QString out = dir.filePath(QStringLiteral("%1.out").arg(c.name));
    QStringList args = c.args;
    args.replace(args.indexOf("OUT"), out);
    const auto made = run_cli(args);
    ASSERT_EQ(made.code, 0) << c.name << ": " << made.err.toStdString();
    EXPECT_EQ(mode_of(out), mode_t(0640)) << c.name; // 0666 under the umask 027
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0664), 0);
    const auto again = run_cli(args);
    ASSERT_EQ(again.code, 0) << c.name << ": " << again.err.toStdString();
    EXPECT_EQ(mode_of(out), mode_t(0664)) << c.name; // the replaced file's mode
  }
}
