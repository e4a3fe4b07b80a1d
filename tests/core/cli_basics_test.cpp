/*
 * Starts the command-line program as a child process and checks that version and help succeed with
 * code 0, while a call without arguments or with an unknown command ends with code 2.
 */
#include <QProcess>
#include <gtest/gtest.h>

namespace {
struct Result {
  int code;
  QString out;
  QString err;
};
Result run_cli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), args);
  p.waitForFinished(30000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(Cli, VersionHelpAndUsageErrors) {
  Result v = run_cli({"--version"});
  EXPECT_EQ(v.code, 0);
  // This literal must follow the program's version number.
  EXPECT_EQ(v.out.trimmed(), "1.0.2");
  Result h = run_cli({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_TRUE(h.out.contains("usage: morvena-cli"));
  EXPECT_EQ(run_cli({}).code, 2);
  Result u = run_cli({"no-such-command"});
  EXPECT_EQ(u.code, 2);
  EXPECT_TRUE(u.err.contains("unknown command"));
}
