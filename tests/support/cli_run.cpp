/*
 * Runs the command-line program as a child process and collects its exit code and both outputs.
 */
#include "support/cli_run.h"

#include <QProcess>

namespace fixtures {

CliRun run_cli(const QStringList& args, int timeout_ms) {
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), args);
  p.waitForFinished(timeout_ms);
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace fixtures
