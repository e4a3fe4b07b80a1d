/*
 * Writes output files by way of a temporary file that is swapped in once complete, and checks and
 * reads input files. Both write_file_atomic() and StreamedOutput follow symbolic links to the real
 * target; an existing target that is not a regular file, such as a device or pipe, gets the bytes
 * written into it instead. A StreamedOutput takes pieces through write() or write_file(), may be
 * restarted until finish(), and delivers its result in commit(); destroyed before that, it removes
 * its staging file. Failures are mostly thrown as MorvenaError, while input_file_problem() returns
 * its message and read_exactly_at() returns false.
 */
#include "core/platform/file_io.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/png_encode.h"
#include "core/project/durable_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The file a write to `path` lands in: the final target of a symbolic link (dangling links
// included), else `path` itself.
QString write_target(const QString& path) {
  QFileInfo info(path);
  if (!info.isSymLink())
    return path;
  // Empty when the link's target does not exist; the dangling case is then settled by
  // symLinkTarget(). Returning `path` for a link would make the later replacement hit the link
  // itself.
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty())
    return canonical;
  const QString target = info.symLinkTarget();
  return target.isEmpty() ? path : target;
}

// Writes all of `data` to the open file; false when a write fails (the reason in
// f.errorString()).
bool write_all(QFile& f, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 n = f.write(data + done, size - done);
    // A short write just continues from `done`. Zero counts as failure, otherwise the loop could
    // spin without progress.
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

// Hands the bytes of the file at `path` to `sink` a megabyte at a time.
void read_in_pieces(const QString& path, const std::function<void(const char*, qint64)>& sink) {
  QFile from(path);
  if (!from.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, from.errorString()}));
  // One buffer of 1,048,576 bytes is reused for each piece, so `sink` must not keep the pointer
  // after it returns.
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = from.read(chunk.data(), chunk.size());
    if (n < 0)
      throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, from.errorString()}));
    if (n == 0)
      return;
    sink(chunk.constData(), n);
  }
}

// Opens the target itself, with no temporary file, so a failure midway leaves whatever was already
// written.
void write_in_place(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
  if (!write_all(f, data.constData(), data.size()))
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
  if (!f.flush())
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
  f.close();
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
}

} // namespace

void write_file_atomic(const QString& path, const QByteArray& data) {
  if (path.isEmpty())
    throw MorvenaError(tr("nessun file di uscita"));
  const QString target = write_target(path);
  const QFileInfo info(target);
  if (info.isDir())
    throw MorvenaError(fill(tr("impossibile scrivere {}: è una cartella"), {path}));
  // Replacing a device or pipe would put a regular file where it stood, so the data goes into it
  // directly.
  if (info.exists() && !info.isFile()) {
    write_in_place(target, data);
    return;
  }
  const QString tmp = durable::temporary_beside(target);
  // Until replace() this function has not touched the target. On any exception the temporary file
  // is removed and the same exception goes on.
  try {
    durable::write_synced(tmp, data, path);
    durable::replace(tmp, target);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

StreamedOutput::StreamedOutput(const QString& path) : path_(path) {
  if (path.isEmpty())
    throw MorvenaError(tr("nessun file di uscita"));
  target_ = write_target(path);
  const QFileInfo info(target_);
  if (info.isDir())
    throw MorvenaError(fill(tr("impossibile scrivere {}: è una cartella"), {path}));
  device_ = info.exists() && !info.isFile();
  if (device_) {
    // Used only to reserve a unique name: auto-removal is off so the file outlives this block, and
    // staging_ then opens it by name.
    QTemporaryFile reserve(QDir::tempPath() + QStringLiteral("/morvena-XXXXXX.tmp"));
    reserve.setAutoRemove(false);
    if (!reserve.open())
      throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, reserve.errorString()}));
    staging_path_ = reserve.fileName();
  } else {
    staging_path_ = durable::temporary_beside(target_);
  }
  pending_.reserve(PENDING_LIMIT);
  staging_.setFileName(staging_path_);
  if (!staging_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    const QString reason = staging_.errorString();
    // The destructor does not run when a constructor throws, so the staging file has to be removed
    // here.
    QFile::remove(staging_path_);
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, reason}));
  }
}

StreamedOutput::~StreamedOutput() {
  if (committed_)
    return;
  // Closed first because Windows does not delete an open file.
  staging_.close();
  QFile::remove(staging_path_);
}

// Does not return. The message shows the path the caller gave, not the link's target.
void StreamedOutput::fail(const QString& reason) {
  throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path_, reason}));
}

void StreamedOutput::write(const char* data, qint64 size) {
  if (finished_)
    fail(QStringLiteral("output already finished"));
  // Writers hand over many small pieces (qpdf a token at a time): they are gathered here and
  // go to the file in large writes.
  if (pending_.size() + size > PENDING_LIMIT)
    flush_pending();
  // A piece this large skips the buffer. Order is kept: had anything been pending, the sum above
  // would have exceeded the limit and flushed it.
  if (size >= PENDING_LIMIT)
    write_through(data, size);
  else
    pending_.append(data, size);
  // Counts bytes accepted, including those still in pending_.
  size_ += size;
}

void StreamedOutput::write_through(const char* data, qint64 size) {
  if (!write_all(staging_, data, size))
    fail(staging_.errorString());
}

void StreamedOutput::restart() {
  if (finished_)
    fail(QStringLiteral("output already finished"));
  pending_.clear();
  size_ = 0;
  // Both length and position return to zero, so the next piece lands at the start of the file.
  if (!staging_.resize(0) || !staging_.seek(0))
    fail(staging_.errorString());
}

// Goes through write(), so the file's bytes follow what is pending and are counted in size_.
void StreamedOutput::write_file(const QString& path) {
  read_in_pieces(path, [this](const char* data, qint64 size) { write(data, size); });
}

void StreamedOutput::flush_pending() {
  write_through(pending_.constData(), pending_.size());
  pending_.clear();
}

void StreamedOutput::finish() {
  if (finished_)
    return;
  flush_pending();
  const bool ok = staging_.flush() && durable::sync_file(staging_);
  // Taken before close(), which resets the error string.
  const QString reason = staging_.errorString();
  staging_.close();
  if (!ok || staging_.error() != QFileDevice::NoError)
    fail(reason);
  pending_ = QByteArray();
  // Set only on success, so after a failure a later commit() cannot mistake the staging file for a
  // complete one.
  finished_ = true;
}

void StreamedOutput::commit() {
  if (committed_)
    return;
  finish();
  if (!device_) {
    durable::replace(staging_path_, target_);
    committed_ = true;
    return;
  }
  // A device receives its bytes only now, from the completed staging file. If this copy fails
  // partway, what was already sent stays sent.
  QFile to(target_);
  if (!to.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    fail(to.errorString());
  read_in_pieces(staging_path_, [&](const char* data, qint64 size) {
    if (!write_all(to, data, size))
      fail(to.errorString());
  });
  if (!to.flush())
    fail(to.errorString());
  to.close();
  if (to.error() != QFileDevice::NoError)
    fail(to.errorString());
  QFile::remove(staging_path_);
  // Set last: if a step above throws, the destructor still removes the staging file.
  committed_ = true;
}

// The image is encoded fully in memory first, so an encoding failure leaves the target untouched.
// Empty `bytes` is the sign of failure, including for a null image.
void save_image_atomic(const QString& path, const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  if (qstricmp(format, "PNG") == 0) {
    // The program's own fast writer (png_encode.h): the quality does not apply.
    bytes = encode_png(image);
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave partial data in the buffer; clearing it makes the check below report
    // the failure.
    if (!image.isNull() && !image.save(&buffer, format, quality))
      bytes.clear();
  }
  if (bytes.isEmpty())
    throw MorvenaError(fill(tr("impossibile codificare l'immagine {}"), {path}));
  write_file_atomic(path, bytes);
}

QString input_file_problem(const QString& path) {
  // The limit applies to encoded bytes of each path component, not characters: 200 letters "è"
  // take 400 bytes in UTF-8 and are refused. Tested first, since such a name would otherwise just
  // be reported as not existing.
  for (const QString& part : QDir::fromNativeSeparators(path).split(QLatin1Char('/')))
    if (QFile::encodeName(part).size() > 255)
      return tr("nome del file troppo lungo (al massimo 255 byte)");
  const QFileInfo info(path);
  if (!info.exists())
    return tr("il file non esiste");
  if (info.isDir())
    return tr("è una cartella, non un file: serve un file normale");
#ifndef Q_OS_WIN
  struct stat st {};
  // stat() identifies special files without opening them; opening a pipe to read can block until a
  // writer appears.
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
    if (S_ISFIFO(st.st_mode))
      return tr("è una pipe (FIFO), non un file: serve un file normale");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
      return tr("è un dispositivo, non un file: serve un file normale");
    if (S_ISSOCK(st.st_mode))
      return tr("è un socket, non un file: serve un file normale");
  }
#endif
  if (!info.isFile())
    return tr("non è un file normale: serve un file normale");
  return {};
}

void check_input_file(const QString& path, qint64 limit) {
  if (const QString problem = input_file_problem(path); !problem.isEmpty())
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, problem}));
  const QFileInfo info(path);
  // A file of exactly `limit` bytes passes. The size in the message is rounded down: 1,572,864
  // bytes shows as 1 MB.
  if (info.size() > limit)
    throw MorvenaError(fill(tr("impossibile leggere {}: file troppo grande ({} MB)"),
                            {path, QString::number(info.size() / (1024 * 1024))}));
}

// `to` must have room for `size` bytes. On false, from a failed seek, a read error or an early end
// of file, part of it may already be overwritten.
bool read_exactly_at(QFile& file, qint64 offset, char* to, qint64 size) {
  if (!file.seek(offset))
    return false;
  for (qint64 done = 0; done < size;) {
    const qint64 n = file.read(to + done, size - done);
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

QByteArray read_input_file(const QString& path, qint64 limit) {
  check_input_file(path, limit);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, f.errorString()}));
  // Read into a buffer of the file's size: readAll grows its buffer by doubling and can
  // leave a large file with almost twice its size allocated.
  QByteArray data(f.size(), Qt::Uninitialized);
  qint64 done = 0;
  while (done < data.size()) {
    const qint64 n = f.read(data.data() + done, data.size() - done);
    // Ends the loop both at an early end of file and on an error; f.error() below tells them
    // apart, and truncate() cuts the unfilled rest of the buffer.
    if (n <= 0)
      break;
    done += n;
  }
  data.truncate(done);
  if (done == f.size() && f.error() == QFileDevice::NoError)
    data.append(f.readAll()); // a file that grew while it was read
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, f.errorString()}));
  return data;
}

void check_output_is_not_input(const QString& output, const QStringList& inputs) {
  // Covers an output that does not exist yet or is a dangling link, where the canonical path below
  // is empty.
  const QString out = QFileInfo(write_target(output)).absoluteFilePath();
  const QString out_canonical = QFileInfo(output).canonicalFilePath();
  for (const QString& in : inputs) {
    const QString in_canonical = QFileInfo(in).canonicalFilePath();
    // A missing input has an empty canonical path, which would otherwise match the equally empty
    // one of a new output file.
    if (in_canonical.isEmpty())
      continue;
    if (in_canonical == out_canonical || in_canonical == out)
      throw MorvenaError(fill(tr("il file di uscita è anche un file di ingresso: {}"), {output}));
  }
}
