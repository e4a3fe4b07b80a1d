/*
 * Runs the open and print calls against a PATH swapped for a temporary folder of fake shell
 * scripts, then reads back the arguments each script recorded. The swap affects the whole process
 * and lasts as long as the FakePath object.
 */
#include "core/platform/shell_open.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A PATH holding only the given fake tools, each recording its arguments one per line.
struct FakePath {
  QTemporaryDir dir;
  QByteArray old_path = qgetenv("PATH");
  explicit FakePath(const QStringList& tools, int exit_code = 0) {
    for (const QString& t : tools) {
      QFile f(dir.filePath(t));
      f.open(QIODevice::WriteOnly);
      // With one line per argument, a path split at its spaces would come back as several entries.
      f.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1/%2.args'; done\nexit %3\n")
                  .arg(dir.path(), t)
                  .arg(exit_code)
                  .toUtf8());
      f.close();
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", dir.path().toLocal8Bit());
  }
  ~FakePath() { qputenv("PATH", old_path); }
  QStringList args(const QString& tool) {
    QFile f(dir.filePath(tool + ".args"));
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
};
} // namespace

TEST(ShellOpen, WithoutToolsBothAnswerFalse) {
  FakePath path({});
  EXPECT_FALSE(open_file("/tmp/x.pdf"));
  EXPECT_FALSE(print_file("/tmp/x.pdf"));
}

TEST(ShellOpen, PrintPassesThePathAsOneArgumentWithoutAShell) {
  FakePath path({"lpr"});
  const QString nasty = "/tmp/a b; touch pwned $(id).pdf";
  EXPECT_TRUE(print_file(nasty));
  EXPECT_EQ(path.args("lpr"), QStringList{nasty});
}

TEST(ShellOpen, PrintPrefersLpAndReportsItsExitCode) {
  FakePath ok({"lp", "lpr"});
  EXPECT_TRUE(print_file("/tmp/x.pdf"));
  EXPECT_EQ(ok.args("lp"), QStringList{"/tmp/x.pdf"});
  EXPECT_TRUE(ok.args("lpr").isEmpty());
  // Built while ok is alive, so it saves ok's folder as the old PATH; destruction in reverse order
  // puts that back first, then the real one.
  FakePath failing({"lp"}, 1);
  EXPECT_FALSE(print_file("/tmp/x.pdf"));
}
