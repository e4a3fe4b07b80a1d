// Writing a file so that a crash or a full disk never leaves a half-written file in place of
// the old one: the bytes go to a temporary file beside the target, are flushed to the disk,
// and only then replace the target in one rename.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QFile;

namespace durable {

// Flushes the open file's written bytes to the disk (fsync, or FlushFileBuffers on Windows).
// False when the system refuses.
bool sync_file(QFile& file);

// Writes `data` to `tmp_path` (created or truncated), flushes it to the disk (fsync, or
// FlushFileBuffers on Windows) and closes it. Throws MorvenaError naming `shown` (the file the
// user asked for; the path itself when empty) with the system's reason on any failure; the
// partial file is removed then.
void write_synced(const QString& tmp_path, const QByteArray& data, const QString& shown = {});

// A fresh name beside `target` for its temporary copy ("<target>.XXXXXX.tmp", the file
// created empty so that no other writer takes the name): never a name a user's file may
// have. Throws MorvenaError naming `target` when the folder refuses it.
QString temporary_beside(const QString& target);

// Renames `tmp_path` over `path` in one step, replacing an existing file, then (POSIX)
// flushes the folder so that the rename itself survives a crash. The file keeps the mode of
// the `path` it replaces, or (a new file) gets the mode the process's umask gives new files,
// as if it had been created in place. Throws MorvenaError when the rename fails; `path` is
// untouched then.
void replace(const QString& tmp_path, const QString& path);

// write_synced to a temporary_beside `path`, then replace. `before_replace`, when given, runs
// between the two steps with the temporary path (tests use it to simulate a failure there). On any
// failure the temporary file is removed, the previous `path` stays as it was, and the error
// propagates.
void write_replacing(const QString& path, const QByteArray& data,
                     const std::function<void(const QString& tmp_path)>& before_replace = {});

} // namespace durable
