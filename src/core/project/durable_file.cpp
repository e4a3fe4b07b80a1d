#include "core/project/durable_file.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace durable {

// Acts on the system's handle and does not see bytes still in QFile's own buffer, so the caller
// must flush() first.
bool sync_file(QFile& f) {
#ifdef Q_OS_WIN
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()));
  return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
#else
  return ::fsync(f.handle()) == 0;
#endif
}

namespace {

// Failures are ignored because the rename has already taken place by then; an error would wrongly
// tell the caller that the old file is still there.
void sync_folder_of(const QString& path) {
#ifndef Q_OS_WIN
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd); // best effort: some file systems refuse it on folders
    ::close(fd);
  }
#else
  Q_UNUSED(path);
#endif
}

std::filesystem::path fs_path(const QString& p) {
#ifdef Q_OS_WIN
  return std::filesystem::path(p.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

#ifndef Q_OS_WIN
// The mode the process's umask leaves of 0666, as open(2) gives a new file. Read once: the
// process never changes its umask. Linux says it in /proc; elsewhere umask(2) is asked
// (setting it and putting it back, under a lock, once).
mode_t new_file_mode() {
  static const mode_t mode = [] {
    mode_t mask = 022;
    bool known = false;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:")) {
          mask = static_cast<mode_t>(line.mid(6).trimmed().toUInt(&known, 8));
          break;
        }
    if (!known) {
      static std::mutex lock;
      const std::lock_guard<std::mutex> guard(lock);
      mask = ::umask(077);
      ::umask(mask);
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Gives the temporary copy the mode its target has (a replaced file keeps it) or would get
// as a new file: QTemporaryFile creates it 0600 whatever the umask. Best effort.
void give_target_mode(const QString& tmp_path, const QString& path) {
  struct stat target {};
  const mode_t mode =
      ::stat(QFile::encodeName(path).constData(), &target) == 0 && S_ISREG(target.st_mode)
          ? (target.st_mode & 07777)
          : new_file_mode();
  ::chmod(QFile::encodeName(tmp_path).constData(), mode);
}
#endif

} // namespace

QString temporary_beside(const QString& target) {
  // File systems take names of at most 255 bytes: a target whose name is near that gets a
  // short temporary name of its own in the same folder, and one past it is refused with the
  // system's reason rather than Qt's.
  constexpr qsizetype kNameMax = 255;
  const QFileInfo info(target);
  const qsizetype name_bytes = QFile::encodeName(info.fileName()).size();
  if (name_bytes > kNameMax)
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"),
                            {target, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))}));
  const QString pattern = name_bytes + 11 > kNameMax
                              ? info.dir().filePath(QStringLiteral(".morvena-XXXXXX.tmp"))
                              : target + QStringLiteral(".XXXXXX.tmp");
  QTemporaryFile reserve(pattern);
  reserve.setAutoRemove(false);
  if (!reserve.open())
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {target, reserve.errorString()}));
  const QString name = reserve.fileName();
  reserve.close();
  return name;
}

void write_synced(const QString& tmp_path, const QByteArray& data, const QString& shown) {
  const QString name = shown.isEmpty() ? tmp_path : shown;
  QFile f(tmp_path);
  // Unbuffered: each write reaches the system, so that a full disk fails the write itself
  // with the system's reason ("No space left on device"); a buffered file fails only at the
  // flush, with no reason to give.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {name, f.errorString()}));
  QString reason;
  for (qint64 done = 0; done < data.size();) {
    const qint64 n = f.write(data.constData() + done, data.size() - done);
    if (n <= 0) {
      reason = f.errorString();
      break;
    }
    done += n;
  }
  if (reason.isEmpty() && !sync_file(f))
    reason = QString::fromLocal8Bit(std::strerror(errno));
  f.close();
  if (reason.isEmpty() && f.error() != QFileDevice::NoError)
    reason = f.errorString();
  if (!reason.isEmpty()) {
    QFile::remove(tmp_path);
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {name, reason}));
  }
}

void replace(const QString& tmp_path, const QString& path) {
#ifndef Q_OS_WIN
  give_target_mode(tmp_path, path);
#endif
  std::error_code ec;
  // One rename that overwrites: std::filesystem uses rename(2) on POSIX and
  // MoveFileExW(MOVEFILE_REPLACE_EXISTING) on Windows.
  std::filesystem::rename(fs_path(tmp_path), fs_path(path), ec);
  if (ec)
    throw MorvenaError(fill(tr("impossibile sostituire {}: {}"),
                            {path, QString::fromLocal8Bit(ec.message().c_str())}));
  sync_folder_of(path);
}

void write_replacing(const QString& path, const QByteArray& data,
                     const std::function<void(const QString& tmp_path)>& before_replace) {
  // A unique name: a user's own "<path>.tmp" is neither overwritten nor removed.
  const QString tmp = temporary_beside(path);
  try {
    write_synced(tmp, data, path);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
  try {
    if (before_replace)
      before_replace(tmp);
    replace(tmp, path);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

} // namespace durable
