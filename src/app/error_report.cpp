/*
 * Turns uncaught exceptions into log entries: those leaving an event handler pass from notify() to
 * report_failure(), which logs and then shows a box, while those ending in std::terminate are only
 * logged before the abort.
 */
#include "app/error_report.h"

#include "core/i18n/i18n.h"
#include "core/platform/log.h"

#include <QMessageBox>
#include <cstdlib>

namespace {
// Set while this thread's box is open: the box runs its own event loop, so notify() can re-enter
// report_failure(), which then only logs.
thread_local bool t_reporting = false;
}

void report_failure(std::exception_ptr e) noexcept {
  try {
    QString text = describe_exception(e);
    const QString stack = current_stack_text();
    if (!stack.isEmpty())
      text += QStringLiteral("\nCall stack (where the failure was reported):\n") + stack;
    log_failure_report(text);
  } catch (...) {
  }
  // A failure while the box is open must not open another box inside it.
  if (t_reporting || !qApp)
    return;
  // Logging has its own try block above, so a failed log write still lets the box appear.
  t_reporting = true;
  try {
    const QString body = tr("Si è verificato un errore imprevisto:") + QStringLiteral("\n\n") +
                         exception_message(e) + QStringLiteral("\n\n") +
                         tr("Dettagli salvati in:") + QLatin1Char('\n') + LOG_FILE();
    QMessageBox::critical(nullptr, tr("Morvena - Errore"), body);
  } catch (...) {
  }
  t_reporting = false;
}

void install_terminate_handler() {
  std::set_terminate([] {
    // Null when terminate was called without an active exception; nothing is logged then.
    if (auto e = std::current_exception()) {
      try {
        log_failure_report(describe_exception(e) + QStringLiteral("\n") + current_stack_text());
      } catch (...) {
      }
    }
    // A terminate handler must not return.
    std::abort();
  });
}

MorvenaApplication::MorvenaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MorvenaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    report_failure(std::current_exception());
  }
  // Reached only after an exception; the event counts as unhandled.
  return false;
}
