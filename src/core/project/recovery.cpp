/*
 * Writes unsaved work to a recovery folder from a background thread and finds the sessions that
 * earlier runs left there. The GUI thread puts a job into a single slot guarded by a mutex; the
 * worker takes it out, builds the archive and writes the files without holding that mutex.
 * Flushing, discarding and destruction all wait on the same condition variable until the slot is
 * empty and no write is running. A lock file tells a live session from an abandoned one: the
 * search tries to take each lock and skips the sessions where it fails.
 */
#include "core/project/recovery.h"

#include "core/platform/log.h"
#include "core/project/durable_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QString kArchiveSuffix = QStringLiteral(".morvena");
const QString kDescriptionSuffix = QStringLiteral(".json");
const QString kLockSuffix = QStringLiteral(".lock");

QString session_file(const QString& folder, const QString& id, const QString& suffix) {
  return folder + QLatin1Char('/') + id + suffix;
}

// Time first, so that names sort by age; the process id and a random part keep two windows
// started in the same second apart.
QString new_session_id() {
  // UTC keeps the order by age when local time shifts. The random part is padded to eight hex
  // digits, so 0xab12 appears as 0000ab12.
  return QStringLiteral("%1-%2-%3")
      .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")))
      .arg(QCoreApplication::applicationPid())
      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QByteArray description_json(const QString& name, const QString& source, const QDateTime& saved) {
  QJsonObject o;
  o.insert(QStringLiteral("name"), name);
  o.insert(QStringLiteral("source"), source);
  // ISO text made from a plain local time carries no offset. Fixing the offset first writes it
  // out, so the text still names the same instant if the time zone changes before it is read.
  o.insert(QStringLiteral("saved"),
           saved.toOffsetFromUtc(saved.offsetFromUtc()).toString(Qt::ISODateWithMs));
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<RecoveryEntry> read_entry(const QString& folder, const QString& id) {
  RecoveryEntry entry;
  entry.id = id;
  entry.archive_path = session_file(folder, id, kArchiveSuffix);
  // A description without its archive offers nothing to open, so the archive is checked first.
  if (!QFileInfo(entry.archive_path).isFile())
    return std::nullopt;
  QFile file(session_file(folder, id, kDescriptionSuffix));
  // A description is a few hundred bytes; anything larger is not one of ours.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
    return std::nullopt;
  const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
  // Text that does not parse gives a null document, which is not an object either, so this one
  // test covers both cases. Missing keys are tolerated and leave empty strings.
  if (!json.isObject())
    return std::nullopt;
  const QJsonObject o = json.object();
  entry.name = o.value(QStringLiteral("name")).toString();
  entry.source = o.value(QStringLiteral("source")).toString();
  entry.saved_at =
      QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODateWithMs)
          .toLocalTime();
  // The archive's file time stands in for a missing or unreadable date, so the sort by age still
  // has a value to work with.
  if (!entry.saved_at.isValid())
    entry.saved_at = QFileInfo(entry.archive_path).lastModified();
  return entry;
}

} // namespace

QString recovery_folder() { return data_folder() + QStringLiteral("/recovery"); }

QList<RecoveryEntry> abandoned_sessions(const QString& folder) {
  QList<RecoveryEntry> found;
  const QDir dir(folder);
  // The search starts from the descriptions, so an archive alone is not listed. That is why
  // set_session_aside only has to rename one file: "x.json.unreadable" no longer matches "*.json".
  const QStringList names =
      dir.entryList({QLatin1Char('*') + kDescriptionSuffix}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const QString id = name.chopped(kDescriptionSuffix.size());
    // A lock that a living process holds is another window's session. A lock left by a
    // process that is gone counts as stale and is taken over (and given back at once).
    QLockFile lock(session_file(folder, id, kLockSuffix));
    // With 0 a lock never goes stale by age, only when its process is gone. Under QLockFile's
    // default of 30 seconds, the lock of a window open for longer could be taken from it.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
      continue;
    lock.unlock();
    if (std::optional<RecoveryEntry> entry = read_entry(folder, id))
      found.append(*entry);
  }
  std::sort(found.begin(), found.end(),
            [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.saved_at > b.saved_at; });
  return found;
}

void remove_session(const RecoveryEntry& entry) {
  const QString folder = QFileInfo(entry.archive_path).absolutePath();
  // The description goes first: if the removal stops halfway, what remains is no longer offered.
  QFile::remove(session_file(folder, entry.id, kDescriptionSuffix));
  QFile::remove(entry.archive_path);
  QFile::remove(session_file(folder, entry.id, kLockSuffix));
}

void set_session_aside(const RecoveryEntry& entry) {
  const QString folder = QFileInfo(entry.archive_path).absolutePath();
  const QString description = session_file(folder, entry.id, kDescriptionSuffix);
  // QFile::rename does not overwrite, so a description set aside earlier has to go first. If the
  // rename still fails, the description is removed, which keeps the session from being offered
  // again; the archive stays either way.
  QFile::remove(description + QStringLiteral(".unreadable"));
  if (!QFile::rename(description, description + QStringLiteral(".unreadable")))
    QFile::remove(description);
}

struct RecoverySession::Worker {
  struct Job {
    ProjectSnapshot snapshot;
    QString name;
    QString source;
    QDateTime saved_at;
  };

  // Both are set before the thread starts and do not change afterwards, so the two threads read
  // them without the mutex.
  QString folder;
  QString id = new_session_id();
  std::unique_ptr<QLockFile> lock; // GUI thread only

  std::mutex mutex;
  // Serves both directions: it wakes the worker for a new job or a stop, and wakes those waiting
  // for idle after a write. That is why the code signals with notify_all.
  std::condition_variable changed;
  std::optional<Job> queued;
  // True from the moment a job leaves the slot until its write ends. Without it, waiters would see
  // an empty slot and go on while files are still being written.
  bool writing = false;
  bool stopping = false;
  int writes = 0;
  std::thread thread;

  explicit Worker(const QString& f) : folder(f) {
    // Started in the constructor's body, when all the members that run() uses exist.
    thread = std::thread([this] { run(); });
  }

  ~Worker() {
    {
      std::unique_lock<std::mutex> guard(mutex);
      // Waiting for idle comes before the stop flag, so queued work still reaches the disk. The
      // join must follow before the members go away, since the worker uses them.
      changed.wait(guard, [this] { return !queued && !writing; });
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }

  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [this] { return stopping || queued; });
        if (stopping && !queued)
          return;
        job = std::move(*queued);
        // Moving the job out leaves the optional engaged, so without the reset the worker would
        // take the emptied job again.
        queued.reset();
        writing = true;
      }
      // Runs without the mutex, so submit can fill the slot during a long write.
      write(job);
      {
        std::lock_guard<std::mutex> guard(mutex);
        writing = false;
        ++writes;
      }
      changed.notify_all();
    }
  }

  // The archive first, then its description: a description always names a complete archive.
  void write(const Job& job) noexcept {
    // An exception leaving a thread's function would end the program, so everything is caught here
    // and the worker goes on to clear `writing`.
    try {
      QDir().mkpath(folder);
      durable::write_replacing(session_file(folder, id, kArchiveSuffix),
                               project_archive(job.snapshot));
      durable::write_replacing(session_file(folder, id, kDescriptionSuffix),
                               description_json(job.name, job.source, job.saved_at));
    } catch (...) {
      warn(QStringLiteral("Salvataggio automatico non riuscito"));
    }
  }

  void wait_idle() {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [this] { return !queued && !writing; });
  }
};

RecoverySession::RecoverySession(const QString& folder)
    : worker_(std::make_unique<Worker>(folder)) {}

// Defined here because destroying the unique_ptr needs the complete Worker type, which the header
// only declares.
RecoverySession::~RecoverySession() = default;

void RecoverySession::submit(ProjectSnapshot snapshot, const QString& name, const QString& source) {
  // Taken on the first submit, and again after a discard, so a window that never has unsaved work
  // leaves no files. The lock precedes the job, so that the files appear when the session is
  // already marked as live.
  if (!worker_->lock) {
    QDir().mkpath(worker_->folder);
    worker_->lock =
        std::make_unique<QLockFile>(session_file(worker_->folder, worker_->id, kLockSuffix));
    worker_->lock->setStaleLockTime(0);
    // Without the lock the archive would look abandoned to another window's start; the
    // work is still written (losing it would be worse), only the offer could come early.
    if (!worker_->lock->tryLock(0))
      warn(QStringLiteral("Blocco della sessione di recupero non ottenuto: ") +
           worker_->lock->fileName());
  }
  active_ = true;
  {
    std::lock_guard<std::mutex> guard(worker_->mutex);
    // The assignment replaces a job that has not started. If A is being written and B waits,
    // submitting C drops B, and the disk gets A and then C.
    worker_->queued = Worker::Job{std::move(snapshot), name, source, QDateTime::currentDateTime()};
  }
  worker_->changed.notify_all();
}

void RecoverySession::flush() { worker_->wait_idle(); }

void RecoverySession::discard() {
  {
    std::lock_guard<std::mutex> guard(worker_->mutex);
    // Emptying the slot first leaves at most the write in flight to wait for. The files may be
    // removed only after that wait, or the worker could create them again.
    worker_->queued.reset();
  }
  worker_->wait_idle();
  if (!active_ && !worker_->lock)
    return;
  const QString& folder = worker_->folder;
  QFile::remove(session_file(folder, worker_->id, kDescriptionSuffix));
  QFile::remove(session_file(folder, worker_->id, kArchiveSuffix));
  // Released last: while it is held, another window's search skips this session and cannot offer
  // it half removed.
  worker_->lock.reset(); // unlocking removes the lock file
  active_ = false;
}

const QString& RecoverySession::id() const { return worker_->id; }

QString RecoverySession::archive_path() const {
  return session_file(worker_->folder, worker_->id, kArchiveSuffix);
}

int RecoverySession::writes_done() const {
  std::lock_guard<std::mutex> guard(worker_->mutex);
  return worker_->writes;
}
