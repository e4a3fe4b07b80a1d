#include "app/features/updates/updates_controller.h"

#include "core/i18n/i18n.h"
#include "core/update/updater.h"

#include <QApplication>
#include <QDir>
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

UpdatesController::UpdatesController(DocumentHost& host, QObject* parent)
    : FeatureController(host, parent) {
  const std::optional<QString> url = update::update_url();
  if (!url)
    return;
  // A check still running is stopped first: it must not write the updates folder while the
  // swap script is being prepared.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    stop_check();
    update::apply_on_exit(false);
  });
  start_ = new QTimer(this);
  start_->setSingleShot(true);
  start_->setInterval(3000);
  connect(start_, &QTimer::timeout, this, &UpdatesController::start_check);
  start_->start();
}

UpdatesController::~UpdatesController() { stop_check(); }

void UpdatesController::start_check() {
  if (thread_)
    return;
  const std::optional<QString> url = update::update_url();
  auto progress = std::make_shared<UpdateProgress>();
  progress_ = progress;
  thread_ = QThread::create([progress, url] {
    const std::optional<QVariantMap> staged =
        update::check_and_download(url, update::UpdaterConfig::defaults());
    const std::lock_guard lock(progress->mutex);
    if (staged) {
      progress->folder = staged->value(QStringLiteral("dir")).toString();
      progress->version = staged->value(QStringLiteral("version")).toString();
    }
    progress->finished = true;
  });
  thread_->setObjectName(QStringLiteral("update check"));
  connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  connect(thread_, &QObject::destroyed, this, [this] { thread_ = nullptr; });
  thread_->start(QThread::LowPriority);

  poll_ = new QTimer(this);
  poll_->setInterval(2000);
  connect(poll_, &QTimer::timeout, this, &UpdatesController::poll);
  poll_->start();
}

void UpdatesController::poll() {
  QString version, folder;
  bool finished = false;
  {
    const std::lock_guard lock(progress_->mutex);
    version = progress_->version;
    folder = progress_->folder;
    finished = progress_->finished;
  }
  if (version.isEmpty()) {
    if (finished)
      poll_->stop();
    return;
  }
  poll_->stop();
#ifdef Q_OS_WIN
  host().show_status(
      fill(::tr("Aggiornamento {} scaricato: sarà installato alla chiusura"), {version}), 15000);
#else
  host().show_status(
      fill(::tr("Aggiornamento {} scaricato in {} — su questo sistema va sostituito a mano"),
           {version, QDir::toNativeSeparators(folder)}));
#endif
}

void UpdatesController::stop_check() {
  if (!thread_)
    return;
  QThread* thread = thread_;
  disconnect(thread, nullptr, this, nullptr);
  thread_ = nullptr;
  // The request helper notices the interruption within a tenth of a second. A thread still
  // busy after that (writing the staged files) is left to finish on its own: the progress
  // record it writes is shared, and the thread object deletes itself when it ends.
  thread->requestInterruption();
  thread->wait(2000);
}
