/*
 * Gives the subcommands their shared services: a registry filled by static CliRegistration
 * objects, an argument parser, typed access to option values, and input and output helpers. A
 * command's function passes its arguments to parse(), reads the resulting Args through required(),
 * integer(), number() or point_option(), and prints its result with print_json(). Bad arguments
 * are thrown as UsageError and failures of the work as MorvenaError, which keeps the two exit
 * codes apart.
 */
#include "cli/cli.h"

#include "cli/signature_report.h"

#include "core/i18n/i18n.h"

#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/ordered_pipeline.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

namespace cli {

namespace {
// The list is created on first use, because registrations in other source files run during static
// initialisation, in no fixed order between files. A plain global list could be appended to before
// it was constructed.
QList<Command>& registry() {
  static QList<Command> list;
  return list;
}
} // namespace

CliRegistration::CliRegistration(const char* name, const char* summary, const char* usage,
                                 CommandFn fn) {
  registry().append(
      Command{QString::fromUtf8(name), QString::fromUtf8(summary), QString::fromUtf8(usage), fn});
}

const QList<Command>& commands() { return registry(); }

// Only presence is checked: an option given with an empty value passes and returns the empty
// string.
QString Args::required(const QString& name) const {
  if (!options.contains(name))
    throw UsageError(QStringLiteral("missing %1").arg(name));
  return options.value(name);
}

int Args::integer(const QString& name, int fallback) const {
  if (!options.contains(name))
    return fallback;
  bool ok = false;
  const int v = options.value(name).toInt(&ok);
  if (!ok)
    throw UsageError(
        QStringLiteral("%1 needs an integer, not '%2'").arg(name, options.value(name)));
  return v;
}

double Args::number(const QString& name, double fallback) const {
  if (!options.contains(name))
    return fallback;
  bool ok = false;
  const double v = options.value(name).toDouble(&ok);
  // "nan" and "inf" read as numbers; no option means them.
  if (!ok || !std::isfinite(v))
    throw UsageError(QStringLiteral("%1 needs a number, not '%2'").arg(name, options.value(name)));
  return v;
}

// Walks the arguments once, with the lists checked in the order flags, multi, valued. A repeated
// option keeps only its last value, since insert() replaces the earlier one.
Args parse(const QStringList& argv, const QStringList& valued, const QStringList& flags,
           const QStringList& multi) {
  Args out;
  for (qsizetype i = 0; i < argv.size(); ++i) {
    const QString& a = argv.at(i);
    // A lone "-" is a positional argument, not an option.
    if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      if (flags.contains(a)) {
        out.flags.insert(a);
      } else if (multi.contains(a)) {
        QStringList values;
        // Takes values up to the next option, so positionals must come before a multi option: in
        // "-o A.pdf B.pdf" both names become outputs. They are stored as one string joined by the
        // character 0x1f, which is split again below.
        while (i + 1 < argv.size() &&
               !(argv.at(i + 1).startsWith(QLatin1Char('-')) && argv.at(i + 1).size() > 1))
          values.append(argv.at(++i));
        if (values.isEmpty())
          throw UsageError(QStringLiteral("%1 needs a value").arg(a));
        out.options.insert(a, values.join(QChar(0x1f)));
      } else if (valued.contains(a)) {
        if (i + 1 >= argv.size())
          throw UsageError(QStringLiteral("%1 needs a value").arg(a));
        // The next argument is taken whatever it starts with, so "--at -5,10" passes a negative
        // coordinate instead of failing as an unknown option.
        out.options.insert(a, argv.at(++i));
      } else {
        throw UsageError(QStringLiteral("unknown option %1").arg(a));
      }
    } else {
      out.positional.append(a);
    }
  }
  // No command may write over a file it reads: every other argument naming a file is a
  // potential input of the outputs given with -o.
  if (out.options.contains(QStringLiteral("-o"))) {
    const QStringList outputs = out.options.value(QStringLiteral("-o")).split(QChar(0x1f));
    QStringList inputs = out.positional;
    // Nothing here knows which options name files, so each value is compared, even a page number
    // or a password.
    for (auto it = out.options.cbegin(); it != out.options.cend(); ++it)
      if (it.key() != QLatin1String("-o"))
        inputs += it.value().split(QChar(0x1f));
    for (const QString& o : outputs) {
      try {
        check_output_is_not_input(o, inputs);
      } catch (const MorvenaError& e) {
        // Rethrown as a usage error: the arguments are at fault, and no work has started.
        throw UsageError(e.message());
      }
    }
  }
  return out;
}

QPointF point_option(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  bool ok_x = false, ok_y = false;
  // Both flags stay false unless there are exactly two parts, so "10" and "1,2,3" are refused by
  // the same test as "a,b". Spaces around a number are allowed: "10, 20" gives (10, 20).
  const double x = parts.size() == 2 ? parts.at(0).trimmed().toDouble(&ok_x) : 0;
  const double y = parts.size() == 2 ? parts.at(1).trimmed().toDouble(&ok_y) : 0;
  if (!ok_x || !ok_y || !is_coordinate(x) || !is_coordinate(y))
    throw UsageError(
        QStringLiteral("--at needs X,Y in points (finite, at most %1 from 0), not '%2'")
            .arg(COORDINATE_LIMIT)
            .arg(text));
  return QPointF(x, y);
}

bool is_coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= COORDINATE_LIMIT; }

QList<int> page_list(const QString& text, int page_count) {
  return parse_page_list(text, page_count);
}

// JSON documents hold an object or an array, so a bare value is wrapped in an array and the
// brackets are cut off: true becomes [true] and prints as true. The list of lost signatures can
// join only an object, as it needs a key.
void print_json(const QJsonValue& value) {
  QByteArray text;
  // Whatever the command wrote, it says which signatures of its inputs the output lost.
  const QStringList lost = signatures_not_kept();
  if (value.isObject() && !lost.isEmpty()) {
    QJsonObject with_report = value.toObject();
    with_report.insert(QStringLiteral("signatures_not_kept"), QJsonArray::fromStringList(lost));
    text = QJsonDocument(with_report).toJson(QJsonDocument::Compact);
  } else if (value.isObject())
    text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray())
    text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  else
    text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fputc('\n', stdout);
}

int job_count(const Args& args) {
  if (!args.has(QStringLiteral("--jobs")))
    return default_job_count();
  bool ok = false;
  const int n = args.value(QStringLiteral("--jobs")).toInt(&ok);
  if (!ok || n < 1 || n > 1024)
    throw UsageError(QStringLiteral("--jobs needs a number of workers from 1 to 1024"));
  return n;
}

void write_output(const QString& path, const QByteArray& data) { write_file_atomic(path, data); }

QByteArray read_input(const QString& path) { return read_input_file(path); }

void require_input_file(const QString& path) {
  const QString problem = input_file_problem(path);
  if (problem.isEmpty())
    return;
  // This compares translated text, so the wording here must stay the same as the one
  // input_file_problem() returns for a missing file; otherwise the general message below is used.
  if (problem == ::tr("il file non esiste"))
    throw MorvenaError(fill(::tr("{}: file inesistente"), {path}));
  throw MorvenaError(fill(::tr("impossibile leggere {}: {}"), {path, problem}));
}

} // namespace cli
