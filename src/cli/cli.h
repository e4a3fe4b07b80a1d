// morvena-cli: a headless command-line tool over the core.
//
// Conventions for every subcommand: page numbers on the command line are 1-based;
// `--password PW` opens protected inputs; results that are data go to stdout as JSON;
// exit 0 on success, 1 when the operation fails (one clear line on stderr), 2 for a
// usage error. A subcommand registers itself from its own file with CliRegistration.
#pragma once

#include "core/document/page_list.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cli {

// Wrong or missing arguments: reported with the subcommand's usage, exit code 2.
class UsageError : public std::runtime_error {
public:
  explicit UsageError(const QString& m) : std::runtime_error(m.toUtf8().toStdString()) {}
};

// Parsed arguments: positionals in order, options with a value, flags without one.
struct Args {
  QStringList positional;
  QMap<QString, QString> options;
  QSet<QString> flags;
  bool has(const QString& name) const { return options.contains(name) || flags.contains(name); }
  QString value(const QString& name, const QString& fallback = {}) const {
    return options.value(name, fallback);
  }
  // The option's value; UsageError when it is missing.
  QString required(const QString& name) const;
  // Integer value of an option; UsageError when it is not an integer.
  int integer(const QString& name, int fallback) const;
  double number(const QString& name, double fallback) const;
};

// Splits `argv` by the option names that take a value (`valued`) and flags. An option of
// `multi` may take several values up to the next option (e.g. "-o A.pdf B.pdf").
// Unknown options are usage errors.
Args parse(const QStringList& argv, const QStringList& valued, const QStringList& flags = {},
           const QStringList& multi = {});

// "X,Y" in points from the page's top-left corner (the --at option); UsageError otherwise.
// Each coordinate finite and within ±COORDINATE_LIMIT.
QPointF point_option(const QString& text);

// The largest coordinate or size in points an option takes: well past the largest page a PDF
// may have (14 400 points), and far from the numbers a PDF writer or reader cannot hold.
constexpr double COORDINATE_LIMIT = 100000;
// Whether `v` is a coordinate or size an option may give: finite, |v| <= COORDINATE_LIMIT.
bool is_coordinate(double v);

// "page N out of range (the document has M pages)" in the interface language, N 1-based.
using ::page_out_of_range;
// The --jobs N option (workers of a batch, at least 1): default_job_count() when absent;
// UsageError for anything but a positive integer.
int job_count(const Args& args);

// A page list such as "4,1,2-3" (1-based) → 0-based indices in the given order.
// Throws MorvenaError when it is malformed or a page lies outside 1 … page_count.
QList<int> page_list(const QString& text, int page_count);

// Prints JSON (compact, one line) to stdout.
void print_json(const QJsonValue& value);

// Writes bytes to a file, or throws MorvenaError naming the path.
void write_output(const QString& path, const QByteArray& data);
QByteArray read_input(const QString& path);
// Refuses an input that is not a regular file before it is opened: MorvenaError "PATH: file
// inesistente", or naming what it is instead (a folder, a pipe, a device) and that a regular
// file is needed, or that its name is too long.
void require_input_file(const QString& path);

using CommandFn = int (*)(const QStringList& args);

struct Command {
  QString name;
  QString summary; // one line for the overview
  QString usage;   // the subcommand's --help text
  CommandFn run;
};

const QList<Command>& commands();

struct CliRegistration {
  CliRegistration(const char* name, const char* summary, const char* usage, CommandFn fn);
};

} // namespace cli
