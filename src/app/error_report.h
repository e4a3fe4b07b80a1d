// The global error report: every exception that nothing else catches on the GUI thread,
// including one that escapes a slot or an event handler, is logged with its full text and
// shown as "Morvena - Errore"; the window stays usable afterwards.
#pragma once

#include <QApplication>
#include <exception>

// Logs one failure (kind, message, call stack where available) to the error log and, when
// the Qt application exists, shows the critical box without parent. Never throws.
void report_failure(std::exception_ptr e) noexcept;

// Installs std::terminate's handler: exceptions that escape everything else (other threads,
// destructors) are logged before the process ends.
void install_terminate_handler();

// The Qt application: its notify() catches exceptions escaping slots and event handlers and
// hands them to report_failure, after which event processing goes on.
class MorvenaApplication : public QApplication {
public:
  MorvenaApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
