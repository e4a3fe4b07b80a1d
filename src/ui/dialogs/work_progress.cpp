/*
 * Shows progress and keeps events flowing in a local loop while the work runs on another thread,
 * which reports back through queued calls and an atomic flag.
 */
#include "ui/dialogs/work_progress.h"

#include "core/i18n/i18n.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

WorkProgress::WorkProgress(const QString& label, const QString& title, int maximum, QWidget* parent)
    : QProgressDialog(label, ::tr("Annulla", "cancel"), 0, maximum, parent) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setMinimumDuration(0);
  setAutoClose(false);
  setAutoReset(false);
  setValue(0);
  // Only raises the flag: the work goes on until it looks at it.
  connect(this, &QProgressDialog::canceled, this, [this] { cancel_requested_ = true; });
}

void WorkProgress::post_value(int value) {
  QMetaObject::invokeMethod(
      this, [this, value] { setValue(value); }, Qt::QueuedConnection);
}

std::exception_ptr WorkProgress::run(const std::function<void()>& work) {
  std::exception_ptr failure;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QEventLoop loop;
  connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  // The thread must have ended before its object is deleted and `failure` is read.
  worker->wait();
  setValue(maximum());
  close();
  return failure;
}
