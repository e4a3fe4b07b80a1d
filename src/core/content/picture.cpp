/*
 * Checks picture bytes from the cheapest test to the dearest, with picture_size looking at the
 * header and pixel count before decode_picture tests a JPEG's end and lets Qt decode.
 */
#include "core/content/picture.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QBuffer>
#include <QImageReader>

namespace content {
namespace {

QString not_a_picture() { return tr("il file non e' un'immagine"); }

} // namespace

// Compares the last markers because an embedded thumbnail can carry its own pair earlier in the
// file. A missing marker gives -1, which fails the test.
bool jpeg_is_whole(const QByteArray& bytes) {
  const qsizetype scan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const qsizetype end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
  return scan >= 0 && end > scan;
}

QSize picture_size(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (bytes.isEmpty() || !reader.canRead())
    throw MorvenaError(not_a_picture());
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    throw MorvenaError(not_a_picture());
  // Multiplied in 64 bits, as 60000 x 60000 would overflow an int.
  if (qint64(size.width()) * qint64(size.height()) > MAX_PICTURE_PIXELS)
    throw MorvenaError(fill(tr("immagine troppo grande: {} x {} pixel"),
                            {QString::number(size.width()), QString::number(size.height())}));
  return size;
}

QImage decode_picture(const QByteArray& bytes) {
  // Called only for its exceptions, before any pixel memory is taken.
  picture_size(bytes);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if ((format == "jpeg" || format == "jpg") && !jpeg_is_whole(bytes))
    throw MorvenaError(tr("immagine non leggibile: file troncato"));
  QImage image = reader.read();
  if (image.isNull())
    throw MorvenaError(tr("immagine non leggibile: file troncato"));
  // Returned as it is, which keeps grey pictures at one byte a pixel.
  if (image.format() == QImage::Format_Grayscale8)
    return image;
  if (image.hasAlphaChannel())
    return image.convertToFormat(QImage::Format_ARGB32);
  return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace content
