/*
 * Completes a signature inside an already written file without changing its length. The byte range
 * is written first, then the bytes outside /Contents are hashed, and the container made from that
 * digest replaces the reserved zeros.
 */
#include "core/signing/byte_range.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QCryptographicHash>

namespace signing {

QByteArray byte_range_placeholder() {
  return QByteArrayLiteral("/ByteRange [0 0000000000 0000000000 0000000000]");
}

QByteArray contents_placeholder(qsizetype reserved_bytes) {
  return "/Contents <" + QByteArray(reserved_bytes * 2, '0') + ">";
}

QByteArray fill_signature(IncrementalWriter::Output out, int object_id, qsizetype reserved,
                          const std::function<QByteArray(const QByteArray&)>& make_contents) {
  const qsizetype body_at = out.body_offsets.value(object_id);
  const qsizetype range_at = out.bytes.indexOf("/ByteRange [", body_at);
  // Offset 10 is the "<" itself, so the gap spans both brackets. With `contents_at` 1000, 4
  // reserved bytes and 1500 in total, the gap ends at 1010 and the range is [0 1000 1010 490].
  const qsizetype contents_at = out.bytes.indexOf("/Contents <", body_at) + 10;
  const qsizetype contents_end = contents_at + reserved * 2 + 2;
  const qsizetype total = out.bytes.size();
  QByteArray ranges = "[0 " + QByteArray::number(contents_at) + ' ' +
                      QByteArray::number(contents_end) + ' ' +
                      QByteArray::number(total - contents_end) + ']';
  const qsizetype placeholder = qsizetype(sizeof("[0 0000000000 0000000000 0000000000]") - 1);
  if (ranges.size() > placeholder)
    throw ArgumentError(tr("documento troppo grande per la firma"));
  // Padding with spaces keeps the offsets valid. This must precede hashing because the range lies
  // within the covered bytes.
  out.bytes.replace(range_at + 11, placeholder, ranges.leftJustified(placeholder, ' '));

  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(out.bytes.constData(), contents_at));
  hash.addData(QByteArrayView(out.bytes.constData() + contents_end, total - contents_end));
  const QByteArray contents = make_contents(hash.result());
  if (contents.size() > reserved)
    throw MorvenaError(tr("la firma CMS non entra nello spazio riservato"));
  const QByteArray hex = contents.toHex().toUpper();
  // Unused room keeps its zeros.
  out.bytes.replace(contents_at + 1, hex.size(), hex);
  return out.bytes;
}

} // namespace signing
