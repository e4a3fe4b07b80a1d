// Automatic updates from the window's side: the exit hook, the background check and the
// status-bar notice.
#include "app/main_window.h"

#include "core/i18n/i18n.h"
#include "core/update/updater.h"

#include <QApplication>
#include <QDir>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <mutex>

// What the update thread hands to the GUI thread. The thread writes the folder, then the
// version; the poll reads both under the mutex and never waits for the thread.
struct UpdateProgress {
  std::mutex mutex;
  QString folder;
  QString version;
  bool finished = false;
};

void MainWindow::schedule_update_check() {
  const std::optional<QString> url = update::update_url();
  if (!url)
    return;
  // A check still running is stopped first: it must not write the updates folder while the
  // swap script is being prepared.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    stop_update_check();
    update::apply_on_exit(false);
  });
  update_start_ = new QTimer(this);
  update_start_->setSingleShot(true);
  update_start_->setInterval(3000);
  connect(update_start_, &QTimer::timeout, this, &MainWindow::start_update_check);
  update_start_->start();
}

void MainWindow::start_update_check() {
  if (update_thread_)
    return;
  const std::optional<QString> url = update::update_url();
  auto progress = std::make_shared<UpdateProgress>();
  update_progress_ = progress;
  update_thread_ = QThread::create([progress, url] {
    const std::optional<QVariantMap> staged =
        update::check_and_download(url, update::UpdaterConfig::defaults());
    const std::lock_guard lock(progress->mutex);
    if (staged) {
      progress->folder = staged->value(QStringLiteral("dir")).toString();
      progress->version = staged->value(QStringLiteral("version")).toString();
    }
    progress->finished = true;
  });
  update_thread_->setObjectName(QStringLiteral("update check"));
  connect(update_thread_, &QThread::finished, update_thread_, &QObject::deleteLater);
  connect(update_thread_, &QObject::destroyed, this, [this] { update_thread_ = nullptr; });
  update_thread_->start(QThread::LowPriority);

  update_poll_ = new QTimer(this);
  update_poll_->setInterval(2000);
  connect(update_poll_, &QTimer::timeout, this, &MainWindow::poll_update);
  update_poll_->start();
}

void MainWindow::poll_update() {
  QString version, folder;
  bool finished = false;
  {
    const std::lock_guard lock(update_progress_->mutex);
    version = update_progress_->version;
    folder = update_progress_->folder;
    finished = update_progress_->finished;
  }
  if (version.isEmpty()) {
    if (finished)
      update_poll_->stop();
    return;
  }
  update_poll_->stop();
#ifdef Q_OS_WIN
  statusBar()->showMessage(
      fill(::tr("Aggiornamento {} scaricato: sarà installato alla chiusura"), {version}), 15000);
#else
  statusBar()->showMessage(
      fill(::tr("Aggiornamento {} scaricato in {} — su questo sistema va sostituito a mano"),
           {version, QDir::toNativeSeparators(folder)}));
#endif
}

void MainWindow::stop_update_check() {
  if (!update_thread_)
    return;
  QThread* thread = update_thread_;
  disconnect(thread, nullptr, this, nullptr);
  update_thread_ = nullptr;
  // The request helper notices the interruption within a tenth of a second. A thread still
  // busy after that (writing the staged files) is left to finish on its own: the progress
  // record it writes is shared, and the thread object deletes itself when it ends.
  thread->requestInterruption();
  thread->wait(2000);
}
