// The per-user data folder and the error log shared by `warn` and the global error report.
//
// The program runs without a console: the log file and message boxes are the only places
// where failures surface. Neither writer ever reports its own failure.
#pragma once

#include <QString>
#include <exception>

// "Morvena" inside the folder named by APPDATA, or inside the home folder when APPDATA is
// not set. Computed on each call (tests change the environment).
QString data_folder();

// The data folder, created with any missing parent. Returns false when it cannot be made.
bool ensure_data_folder();

// Full path of "error.log" in the data folder.
QString LOG_FILE();

// The logger behind `warn`: created once per process on first use; appends UTF-8 lines to
// LOG_FILE as it is at the time of each entry (the data folder follows APPDATA). While the
// folder or file cannot be opened, entries are discarded; the next entry tries again.
// Thread-safe.
class Logger {
public:
  virtual ~Logger() = default;
  // Writes one entry at level "WARNING" (time-stamped line, then `details` when not empty).
  virtual void warning(const QString& message, const QString& details) = 0;
  // Appends raw text (the global error report). Never throws.
  virtual void append_raw(const QString& text) = 0;
};
Logger& get_logger();

// Records a non-fatal problem. When called while an exception is being handled, that
// exception's kind and message follow on the next lines. Never throws.
void warn(const QString& message) noexcept;

// Kind and message of an exception ("std::runtime_error: text"), for logs and boxes.
QString describe_exception(std::exception_ptr e);
// Only the message of an exception (what(), or "errore sconosciuto").
QString exception_message(std::exception_ptr e);

// Appends one global failure report to LOG_FILE: `text`, one empty line, then 60 hyphens.
// Never throws.
void log_failure_report(const QString& text) noexcept;

// The call stack of the calling thread as text, where the platform offers one (else empty).
QString current_stack_text();
