#include "core/platform/file_io.h"

#include "core/i18n/i18n.h"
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
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
  qint64 done = 0;
  while (done < data.size()) {
    const qint64 n = f.write(data.constData() + done, data.size() - done);
    if (n <= 0)
      throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
    done += n;
  }
  if (!f.flush())
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
  f.close();
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {path, f.errorString()}));
}

// A fresh, unused name beside `target` for the temporary copy.
QString temporary_beside(const QString& target) {
  QTemporaryFile reserve(target + QStringLiteral(".XXXXXX.tmp"));
  reserve.setAutoRemove(false);
  if (!reserve.open())
    throw MorvenaError(fill(tr("impossibile scrivere {}: {}"), {target, reserve.errorString()}));
  const QString name = reserve.fileName();
  reserve.close();
  return name;
}

} // namespace

void write_file_atomic(const QString& path, const QByteArray& data) {
  if (path.isEmpty())
    throw MorvenaError(tr("nessun file di uscita"));
  const QString target = write_target(path);
  const QFileInfo info(target);
  if (info.isDir())
    throw MorvenaError(fill(tr("impossibile scrivere {}: è una cartella"), {path}));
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
    throw MorvenaError(fill(tr("impossibile codificare l'immagine {}"), {path}));
  write_file_atomic(path, bytes);
}

QByteArray read_input_file(const QString& path, qint64 limit) {
  const QFileInfo info(path);
  if (!info.exists())
    throw MorvenaError(fill(tr("impossibile leggere {}: il file non esiste"), {path}));
  if (!info.isFile())
    throw MorvenaError(fill(tr("impossibile leggere {}: non è un file"), {path}));
  if (info.size() > limit)
    throw MorvenaError(fill(tr("impossibile leggere {}: file troppo grande ({} MB)"),
                            {path, QString::number(info.size() / (1024 * 1024))}));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, f.errorString()}));
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, f.errorString()}));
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
      throw MorvenaError(fill(tr("il file di uscita è anche un file di ingresso: {}"), {output}));
  }
}
