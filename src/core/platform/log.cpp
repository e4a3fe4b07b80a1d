/*
 * Appends time-stamped warnings and raw failure reports to one log file, and turns exceptions and
 * the call stack into text for such entries. `warn` and `log_failure_report` build an entry and
 * hand it to the single logger from `get_logger`, whose `write` does the file work under a mutex.
 * No file stays open between entries. Both entry points swallow exceptions, so calling them from a
 * catch block cannot raise a second failure.
 */
#include "core/platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace {

#ifdef Q_OS_WIN
constexpr const char* kEol = "\r\n";
#else
constexpr const char* kEol = "\n";
#endif

// Reduces "\r\n" to "\n" first, so that text already holding "\r\n" does not end up as "\r\r\n"
// when kEol is "\r\n".
QString normalize_eol(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QLatin1String(kEol));
  return text;
}

QString current_log_file();
bool make_data_folder();

class FileLogger final : public Logger {
public:
  FileLogger() = default;

  void warning(const QString& message, const QString& details) override {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    QString line = stamp + QStringLiteral(" WARNING: ") + message + QLatin1Char('\n');
    if (!details.isEmpty()) {
      line += details;
      if (!details.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    }
    write(line);
  }

  void append_raw(const QString& text) override { write(text); }

private:
  void write(const QString& text) {
    // Held from finding the path to closing the file, so entries from different threads cannot
    // mix.
    QMutexLocker lock(&mutex_);
    // Opened for each entry: the data folder follows the environment, one that could not be
    // made may be there now, and a log removed while the program runs (the user emptied the
    // data folder, or another process made it again) must not swallow the entries into a
    // file nobody can read. An entry is lost only when there is no log file to write.
    QFile file(current_log_file());
    make_data_folder();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
      return;
    file.write(normalize_eol(text).toUtf8());
  }

  QMutex mutex_;
};

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When it fails, the raw
// name is used.
QString demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

} // namespace

QString data_folder() {
  // An empty APPDATA counts as unset; otherwise the folder would be relative to the current
  // directory.
  const QByteArray appdata = qgetenv("APPDATA");
  const QString base = appdata.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(appdata);
  return QDir(base).filePath(QStringLiteral("Morvena"));
}

bool ensure_data_folder() { return QDir().mkpath(data_folder()); }

QString LOG_FILE() { return QDir(data_folder()).filePath(QStringLiteral("error.log")); }

namespace {
QString current_log_file() { return LOG_FILE(); }
bool make_data_folder() { return ensure_data_folder(); }
} // namespace

Logger& get_logger() {
  static Logger* logger = [] {
    return new FileLogger(); // lives to the end of the process
  }();
  return *logger;
}

QString describe_exception(std::exception_ptr e) {
  if (!e)
    return {};
  try {
    // Rethrowing is the way to reach the object behind an exception_ptr. Caught by reference, it
    // keeps its dynamic type, so typeid names the class actually thrown.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return demangle(typeid(ex).name()) + QStringLiteral(": ") + QString::fromUtf8(ex.what());
  } catch (...) {
    // Types outside std::exception still give their name: `throw 42` is described as "int: (no
    // message)".
    const std::type_info* t = abi::__cxa_current_exception_type();
    return (t ? demangle(t->name()) : QStringLiteral("unknown")) + QStringLiteral(": (no message)");
  }
}

QString exception_message(std::exception_ptr e) {
  if (!e)
    return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("errore sconosciuto");
  }
}

void warn(const QString& message) noexcept {
  try {
    // Outside a catch block current_exception() is null, the description is empty and the entry is
    // the WARNING line alone.
    get_logger().warning(message, describe_exception(std::current_exception()));
  } catch (...) {
  }
}

void log_failure_report(const QString& text) noexcept {
  try {
    QString entry = text;
    // Without this newline, the one added next would only end the last line and leave no empty
    // line before the hyphens.
    if (!entry.endsWith(QLatin1Char('\n')))
      entry += QLatin1Char('\n');
    entry += QLatin1Char('\n') + QString(60, QLatin1Char('-')) + QLatin1Char('\n');
    get_logger().append_raw(entry);
  } catch (...) {
  }
}

QString current_stack_text() {
#if defined(__GLIBC__)
  void* frames[64];
  const int n = backtrace(frames, 64);
  // backtrace_symbols returns one malloc'd block holding the pointers and their strings, so a
  // single free releases it all.
  std::unique_ptr<char*, void (*)(void*)> names(backtrace_symbols(frames, n), std::free);
  if (!names)
    return {};
  QString out;
  // Frame 0 is this function itself, so the listing starts at its caller.
  for (int i = 1; i < n; ++i)
    out += QStringLiteral("  ") + QString::fromLocal8Bit(names.get()[i]) + QLatin1Char('\n');
  return out;
#else
  return {};
#endif
}
