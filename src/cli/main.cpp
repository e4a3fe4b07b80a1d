#include "cli/cli.h"
#include "cli/signature_report.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/process_end.h"
#include "core/platform/version.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Qt's own warnings (image formats, libpng through Qt's PNG reader, fonts) are no failure of
// the command: they go to the error log, and stderr keeps the one line of a failure.
void log_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    std::abort();
  }
  warn(QStringLiteral("Qt: ") + message);
}

// The interface language, as the window chooses it: the stored "lingua", else the system's.
void choose_language() {
  const QVariant stored = QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena"))
                              .value(QStringLiteral("lingua"));
  set_language(stored.isValid() ? stored.toString() : system_language());
}

// The one line that reports a failure: the message in the interface language, on one line,
// never an empty or library-internal text.
QString failure_line(std::exception_ptr failure) {
  QString text;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    text = tr("memoria insufficiente: il file è troppo grande o danneggiato");
  } catch (const std::exception& e) {
    text = without_qpdf_source_name(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  if (text.isEmpty()) {
    warn(QStringLiteral("errore non descritto nel comando"));
    text = tr("errore interno: i dettagli sono nel registro degli errori");
  }
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // "name: reason": the reason may be a catalogue text even when the whole line is not.
  for (qsizetype at = 0; at >= 0; at = text.indexOf(QStringLiteral(": "), at + 2)) {
    const qsizetype from = at == 0 ? 0 : at + 2;
    const QString rest = text.mid(from);
    // Already in the interface language: translating it again could only pick a wrong plural.
    if (match_template(rest, language()))
      return text;
    const QString translated = translate_filled_text(rest, language());
    if (translated != rest)
      return text.left(from) + translated;
  }
  return text;
}

void print(FILE* to, const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), to);
}

QString overview() {
  QString text = QStringLiteral(
      "usage: morvena-cli COMMAND [ARGS]\n"
      "       morvena-cli COMMAND --help\n"
      "       morvena-cli --version\n\n"
      "Headless tools over Morvena's document core. Page numbers are 1-based; --password PW\n"
      "opens protected inputs; data results are printed as JSON.\n"
      "Exit codes: 0 success, 1 the operation failed, 2 usage error.\n\ncommands:\n");
  QList<cli::Command> list = cli::commands();
  std::sort(list.begin(), list.end(),
            [](const cli::Command& a, const cli::Command& b) { return a.name < b.name; });
  for (const cli::Command& c : list)
    text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(16), c.summary);
  return text;
}

// Ends the process with `code` once everything written is out. The objects a command kept
// (cli::keep_until_exit) and the application's own are not torn down: the system takes the
// memory back at once. A failure to flush what was printed turns success into failure.
[[noreturn]] void finish(int code) {
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && code == 0) {
    std::fputs("morvena-cli: could not write the result to standard output\n", stderr);
    code = 1;
  }
  std::fflush(stderr);
  std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Morvena"));
  QCoreApplication::setOrganizationName(QStringLiteral("Morvena"));
  qInstallMessageHandler(log_qt_message);
  leave_teardown_to_process_end(); // finish() ends with std::_Exit
  choose_language();
  QStringList args = QCoreApplication::arguments().mid(1);

  if (args.isEmpty()) {
    print(stderr, overview());
    return 2;
  }
  const QString first = args.takeFirst();
  if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
      first == QLatin1String("help")) {
    print(stdout, overview());
    return 0;
  }
  if (first == QLatin1String("--version")) {
    print(stdout, APP_VERSION + QLatin1Char('\n'));
    return 0;
  }
  for (const cli::Command& c : cli::commands()) {
    if (c.name != first)
      continue;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
      print(stdout, c.usage + QLatin1Char('\n'));
      return 0;
    }
    try {
      cli::begin_signature_report(c.name, args);
      const int code = c.run(args);
      if (code == 0)
        cli::signatures_not_kept(); // the stderr line of a command that printed no JSON
      finish(code);
    } catch (const cli::UsageError& e) {
      print(stderr, QStringLiteral("morvena-cli %1: %2\n%3\n")
                        .arg(c.name, QString::fromUtf8(e.what()), c.usage));
      finish(2);
    } catch (...) {
      print(stderr, QStringLiteral("morvena-cli %1: %2\n")
                        .arg(c.name, failure_line(std::current_exception())));
      finish(1);
    }
  }
  print(stderr, QStringLiteral("morvena-cli: unknown command '%1'\n\n").arg(first) + overview());
  return 2;
}
