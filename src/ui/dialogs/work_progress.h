// The progress dialog of long work that runs on a worker thread: window-modal, shown at once,
// left open until the caller closes it, with a cancel button ("Annulla" as Cancel) whose press
// the worker reads through cancel_requested() from any thread.
#pragma once

#include <QProgressDialog>
#include <atomic>

class WorkProgress : public QProgressDialog {
public:
  // `maximum` steps (0: busy indicator); the value starts at 0.
  WorkProgress(const QString& label, const QString& title, int maximum, QWidget* parent);

  // Whether the cancel button was pressed. Any thread.
  bool cancel_requested() const { return cancel_requested_.load(); }

private:
  std::atomic<bool> cancel_requested_{false};
};
