#include "support/cli_run.h"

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
