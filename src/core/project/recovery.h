// Autosave of unsaved work, and finding it again after a run that did not end cleanly.
//
// Each window with unsaved work keeps one recovery session in the recovery folder: three files
// named by the session's id —
//   "<id>.morvena"  the project archive of the unsaved state (the project format),
//   "<id>.json"     what the offer shows: {"name", "source", "saved"} (UTF-8 JSON),
//   "<id>.lock"     a QLockFile held while the session lives.
// A clean close, a save or discarding the work removes all three. When a run ends without
// that (a crash, SIGKILL, a power cut) the lock's process is gone, and the next start finds
// the session abandoned and offers it.
#pragma once

#include "core/project/project.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

// data_folder()/"recovery". Computed on each call (tests change the environment).
QString recovery_folder();

// One session's files as found on the disk.
struct RecoveryEntry {
  QString id;
  QString archive_path; // "<id>.morvena": open it with load_project
  QString name;         // the document's name as the window showed it
  QString source;       // the PDF or project the work came from ("" when unknown)
  QDateTime saved_at;   // when the archive was written (local time)
};

// The sessions of `folder` whose archive and description are both there and whose lock no
// living process holds, newest first. Sessions of other running windows (their lock is held)
// are left out. A description that cannot be read leaves its session out. Never throws.
QList<RecoveryEntry> abandoned_sessions(const QString& folder = recovery_folder());

// Removes the three files of `entry`. Never throws.
void remove_session(const RecoveryEntry& entry);

// Moves `entry`'s description aside ("<id>.json.unreadable") so that it is not offered
// again, keeping its archive for whoever wants to look at it. Never throws.
void set_session_aside(const RecoveryEntry& entry);

// The writer of one window's session. Made and used on one thread (the GUI thread); the
// archives are built and written on a worker thread of its own, so submit never waits for a
// write. Failures of a write go to the error log; the next submit tries again.
class RecoverySession {
public:
  explicit RecoverySession(const QString& folder = recovery_folder());
  // Waits for a write in flight and for the one queued, then stops the worker. The files stay
  // (only discard removes them): a window destroyed without a clean close leaves its work.
  ~RecoverySession();
  RecoverySession(const RecoverySession&) = delete;
  RecoverySession& operator=(const RecoverySession&) = delete;

  // Queues the write of `snapshot` described by `name` and `source`. A write queued earlier
  // and not started yet is replaced by this one (only the newest state matters). Takes the
  // session's lock on first use. Never throws.
  void submit(ProjectSnapshot snapshot, const QString& name, const QString& source);

  // Waits until nothing is queued or being written.
  void flush();

  // Drops what is queued, waits for a write in flight, removes the session's files and
  // releases its lock. A later submit starts again. Never throws.
  void discard();

  // Whether a write was submitted since the last discard (the files may then be on disk).
  bool active() const { return active_; }

  // The session's id and the archive's path.
  const QString& id() const;
  QString archive_path() const;

  // Number of archives written so far (tests wait on it).
  int writes_done() const;

private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
  bool active_ = false;
};
