// Running morvena-cli from a test: exit code and both output streams.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace fixtures {

struct CliRun {
  int code = -1;
  QByteArray out, err;
};

// Runs the built morvena-cli with `args`, waiting at most `timeout_ms`.
CliRun run_cli(const QStringList& args, int timeout_ms = 60000);

} // namespace fixtures
