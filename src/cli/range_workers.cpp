/*
 * Splits a page range into consecutive pieces, runs a copy of this program on each and joins their
 * JSON arrays. The constructor starts the children side by side, their stdout and stderr going to
 * files named by child index; finish() waits for them, throws the failure of the earliest failed
 * piece, or else copies the pieces in index order through write_stdout.
 */
#include "cli/range_workers.h"

#include "cli/json_out.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>

namespace cli {

namespace {

// The variable the password reaches a worker in: never on its command line, which other
// local users can read.
constexpr const char* PASSWORD_VARIABLE = "MORVENA_CLI_PASSWORD";

} // namespace

QString password_option(const Args& args) {
  return args.has(QStringLiteral("--password")) ? args.value(QStringLiteral("--password"))
                                                : qEnvironmentVariable(PASSWORD_VARIABLE);
}

RangeWorkers::RangeWorkers(const QStringList& command, const QString& password, int first, int last,
                           int workers, QProcessEnvironment env, FailureLine failure_line)
    : failure_line_(failure_line) {
  if (!dir_.isValid())
    throw MorvenaError(::tr("impossibile creare una cartella temporanea per i processi di lavoro"));
  if (!password.isEmpty())
    env.insert(QString::fromLatin1(PASSWORD_VARIABLE), password);
  const int count = last - first + 1;
  // Rounded up so that no page is left over: 100 pages over 3 workers become 1-34, 35-68 and
  // 69-100. It can also give fewer children than workers: 5 pages over 4 make three pieces.
  const int per = (count + workers - 1) / workers;
  for (int from = first; from <= last; from += per) {
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(env);
    const QString part = dir_.filePath(QString::number(children_.size()));
    // A file takes the output without being drained; with a pipe, a later child could stall while
    // finish() waits for an earlier one.
    child->setStandardOutputFile(part);
    child->setStandardErrorFile(part + QStringLiteral(".err"));
    child->start(QCoreApplication::applicationFilePath(),
                 command + QStringList{QStringLiteral("--pages"),
                                       QStringLiteral("%1-%2").arg(from + 1).arg(
                                           std::min(last, from + per - 1) + 1),
                                       QStringLiteral("--jobs"), QStringLiteral("1")});
    children_.push_back(std::move(child));
  }
}

void RangeWorkers::finish() {
  QString failure;
  for (size_t k = 0; k < children_.size(); ++k) {
    QProcess& child = *children_[k];
    // No time limit, and the loop goes on after a failure, so the children have ended before
    // anything is thrown or joined.
    child.waitForFinished(-1);
    if (failure.isEmpty() &&
        (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)) {
      QFile err(dir_.filePath(QString::number(k) + QStringLiteral(".err")));
      err.open(QIODevice::ReadOnly);
      const int line = failure_line_ == FailureLine::First ? 0 : -1;
      failure = QString::fromUtf8(err.readAll()).trimmed().section(QLatin1Char('\n'), line, line);
      if (failure.isEmpty())
        failure = ::tr("un processo di lavoro non è riuscito");
    }
  }
  if (!failure.isEmpty()) {
    // "morvena-cli COMMAND: reason": the reason alone, the parent adds its own prefix.
    const QString reason = failure.section(QStringLiteral(": "), 1);
    // The section keeps everything after the first ": ", further ones included; a line without one
    // gives an empty reason and is shown whole.
    throw MorvenaError(reason.isEmpty() ? failure : reason);
  }
  write_stdout("[");
  bool any = false;
  for (size_t k = 0; k < children_.size(); ++k) {
    QFile part(dir_.filePath(QString::number(k)));
    if (!part.open(QIODevice::ReadOnly))
      throw MorvenaError(::tr("impossibile leggere il risultato di un processo di lavoro"));
    // Each part is "[...]\n": its items go between this array's brackets ("[]\n": none).
    qint64 left = part.size() - 3;
    if (left <= 0)
      continue;
    if (any)
      write_stdout(",");
    // Set only by parts that have items, so a skipped part leaves no stray comma.
    any = true;
    part.seek(1);
    while (left > 0) {
      const QByteArray chunk = part.read(std::min<qint64>(left, 1 << 20));
      if (chunk.isEmpty())
        throw MorvenaError(::tr("impossibile leggere il risultato di un processo di lavoro"));
      // Earlier pieces may already be written when a later one fails, so the caller needs a
      // StagedStdout around finish() to keep half an array off stdout.
      write_stdout(chunk);
      left -= chunk.size();
    }
  }
  write_stdout("]\n");
}

} // namespace cli
