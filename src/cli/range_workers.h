// Worker processes of the program itself over the parts of a page range, for a page query
// whose pages PDFium reads one after the other (PDFium is one lock per process; processes do
// not share it): each copy reads its part and writes its JSON array to a file of its own, and
// the parts are joined in page order into one array on stdout.
//
// One thread. Destroying the object kills the workers still running and removes their files.
#pragma once

#include "cli/cli.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace cli {

// The --password option, else the password a parent handed its workers in the environment.
QString password_option(const Args& args);

// Which line of a failed worker's stderr is its failure: the first (what a usage error prints
// after it is the usage), or the last (notices about a damaged input may come before it).
enum class FailureLine { First, Last };

class RangeWorkers {
public:
  // Starts `workers` copies over pages first … last (0-based, inclusive), each running
  // `command` (the subcommand and its arguments before the range) with --pages A-B --jobs 1,
  // in `environment`. A password goes to them in the environment, not on their command line.
  // Throws MorvenaError when the temporary folder cannot be made.
  RangeWorkers(const QStringList& command, const QString& password, int first, int last,
               int workers,
               QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
               FailureLine failure_line = FailureLine::First);

  // Waits for every worker and writes the joined array to stdout; the first failure's
  // message (without the program's own prefix) as a MorvenaError when one failed.
  void finish();

private:
  QTemporaryDir dir_; // declared first: destroyed after the children are
  std::vector<std::unique_ptr<QProcess>> children_;
  FailureLine failure_line_;
};

} // namespace cli
