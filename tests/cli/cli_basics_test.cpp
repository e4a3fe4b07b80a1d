/*
 * Checks the exit codes of the command-line program: 0 for version and help, 2 for a missing or
 * unknown command, and 1 when the result cannot reach standard output.
 */
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fixtures::run_cli;

TEST(Cli, VersionHelpAndUsageErrors) {
  fixtures::CliRun v = run_cli({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.trimmed(), "1.0.2");
  fixtures::CliRun h = run_cli({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_TRUE(h.out.contains("usage: morvena-cli"));
  EXPECT_EQ(run_cli({}).code, 2);
  fixtures::CliRun u = run_cli({"no-such-command"});
  EXPECT_EQ(u.code, 2);
  EXPECT_TRUE(u.err.contains("unknown command"));
}

TEST(Cli, AResultThatCannotBeWrittenIsAFailure) {
  if (!QFileInfo::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 3));
  for (const QStringList& args : {QStringList{"info", in}, QStringList{"text", in}}) {
    QProcess p;
    // Every write to /dev/full fails for lack of space. Short output can sit in a buffer until the
    // end, so the program must check the final flush too, not just each write.
    p.setStandardOutputFile("/dev/full");
    p.start(QStringLiteral(MORVENA_CLI), args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1) << args.first().toStdString();
    EXPECT_TRUE(p.readAllStandardError().contains("standard output"));
  }
}
