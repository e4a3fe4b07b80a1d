/*
 * Replaces a file by writing a temporary one, forcing it to the disk and renaming it over the
 * target. The order matters: a rename made before the flush could survive a crash while the new
 * contents did not.
 */
#include "core/project/durable_file.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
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

// Uses wide characters on Windows and Qt's file name encoding elsewhere, so both paths name the
// same files that QFile does.
std::filesystem::path fs_path(const QString& p) {
#ifdef Q_OS_WIN
  return std::filesystem::path(p.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

} // namespace

void write_synced(const QString& tmp_path, const QByteArray& data) {
  QFile f(tmp_path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {tmp_path, f.errorString()}));
  // A short write counts as a failure, and each step runs only if the one before it succeeded.
  const bool ok = f.write(data) == data.size() && f.flush() && sync_file(f);
  // Read before close(), which can reset the error text.
  const QString reason = f.errorString();
  f.close();
  if (!ok || f.error() != QFileDevice::NoError) {
    QFile::remove(tmp_path);
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {tmp_path, reason}));
  }
}

void replace(const QString& tmp_path, const QString& path) {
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
  const QString tmp = path + QStringLiteral(".tmp");
  // Outside the try block because it removes its own partial file when it fails.
  write_synced(tmp, data);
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
