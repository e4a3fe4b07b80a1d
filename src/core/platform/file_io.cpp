#include "core/platform/file_io.h"

#include "core/platform/errors.h"
#include "core/platform/png_encode.h"
#include "core/project/durable_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// The file a write to `path` lands in: the final target of a symbolic link (dangling links
// included), else `path` itself.
QString write_target(const QString& path) {
  QFileInfo info(path);
  if (!info.isSymLink())
    return path;
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty())
    return canonical;
  const QString target = info.symLinkTarget();
  return target.isEmpty() ? path : target;
}

void write_in_place(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw MorvenaError(QStringLiteral("impossibile scrivere %1: %2").arg(path, f.errorString()));
  qint64 done = 0;
  while (done < data.size()) {
    const qint64 n = f.write(data.constData() + done, data.size() - done);
    if (n <= 0)
      throw MorvenaError(QStringLiteral("impossibile scrivere %1: %2").arg(path, f.errorString()));
    done += n;
  }
  if (!f.flush())
    throw MorvenaError(QStringLiteral("impossibile scrivere %1: %2").arg(path, f.errorString()));
  f.close();
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(QStringLiteral("impossibile scrivere %1: %2").arg(path, f.errorString()));
}

// A fresh, unused name beside `target` for the temporary copy.
QString temporary_beside(const QString& target) {
  QTemporaryFile reserve(target + QStringLiteral(".XXXXXX.tmp"));
  reserve.setAutoRemove(false);
  if (!reserve.open())
    throw MorvenaError(
        QStringLiteral("impossibile scrivere %1: %2").arg(target, reserve.errorString()));
  const QString name = reserve.fileName();
  reserve.close();
  return name;
}

} // namespace

void write_file_atomic(const QString& path, const QByteArray& data) {
  if (path.isEmpty())
    throw MorvenaError(QStringLiteral("nessun file di uscita"));
  const QString target = write_target(path);
  const QFileInfo info(target);
  if (info.isDir())
    throw MorvenaError(QStringLiteral("impossibile scrivere %1: è una cartella").arg(path));
  if (info.exists() && !info.isFile()) {
    write_in_place(target, data);
    return;
  }
  const QString tmp = temporary_beside(target);
  try {
    durable::write_synced(tmp, data);
    durable::replace(tmp, target);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

void save_image_atomic(const QString& path, const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  if (qstricmp(format, "PNG") == 0) {
    // The program's own fast writer (png_encode.h): the quality does not apply.
    bytes = encode_png(image);
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull() && !image.save(&buffer, format, quality))
      bytes.clear();
  }
  if (bytes.isEmpty())
    throw MorvenaError(QStringLiteral("impossibile codificare l'immagine %1").arg(path));
  write_file_atomic(path, bytes);
}

QByteArray read_input_file(const QString& path, qint64 limit) {
  const QFileInfo info(path);
  if (!info.exists())
    throw MorvenaError(QStringLiteral("impossibile leggere %1: il file non esiste").arg(path));
  if (!info.isFile())
    throw MorvenaError(QStringLiteral("impossibile leggere %1: non è un file").arg(path));
  if (info.size() > limit)
    throw MorvenaError(QStringLiteral("impossibile leggere %1: file troppo grande (%2 MB)")
                           .arg(path)
                           .arg(info.size() / (1024 * 1024)));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MorvenaError(QStringLiteral("impossibile leggere %1: %2").arg(path, f.errorString()));
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(QStringLiteral("impossibile leggere %1: %2").arg(path, f.errorString()));
  return data;
}

void check_output_is_not_input(const QString& output, const QStringList& inputs) {
  const QString out = QFileInfo(write_target(output)).absoluteFilePath();
  const QString out_canonical = QFileInfo(output).canonicalFilePath();
  for (const QString& in : inputs) {
    const QString in_canonical = QFileInfo(in).canonicalFilePath();
    if (in_canonical.isEmpty())
      continue;
    if (in_canonical == out_canonical || in_canonical == out)
      throw MorvenaError(
          QStringLiteral("il file di uscita è anche un file di ingresso: %1").arg(output));
  }
}
