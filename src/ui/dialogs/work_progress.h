// The progress dialog of long work that runs on a worker thread: window-modal, shown at once,
// left open until the caller closes it, with a cancel button ("Annulla" as Cancel) whose press
// the worker reads through cancel_requested() from any thread.
#pragma once

#include <QProgressDialog>
#include <atomic>
#include <exception>
#include <functional>

class WorkProgress : public QProgressDialog {
public:
  // `maximum` steps (0: busy indicator); the value starts at 0.
  WorkProgress(const QString& label, const QString& title, int maximum, QWidget* parent);

  // Whether the cancel button was pressed. Any thread.
  bool cancel_requested() const { return cancel_requested_.load(); }

  // Shows `value` once control is back in the dialog's thread. Any thread; a value posted
  // after the dialog is gone is dropped.
  void post_value(int value);

  // Runs `work` on a worker thread of its own while this dialog keeps the window's events
  // going, then sets the value to the maximum and closes the dialog. Answers what `work`
  // threw, or null. Call on the dialog's thread.
  std::exception_ptr run(const std::function<void()>& work);

private:
  std::atomic<bool> cancel_requested_{false};
};
