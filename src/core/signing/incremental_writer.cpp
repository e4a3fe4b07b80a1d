/*
 * Extends a PDF without altering its existing bytes. The constructor parses the input with qpdf,
 * refuses what cannot be extended and notes where the last cross-reference section lies and of
 * which kind it is. Callers edit objects through pdf() and register them with add() or changed();
 * an edit that is not registered does not reach the output. write() renders the registered objects
 * after the original, records their offsets on the way and closes with a section whose /Prev leads
 * back to the earlier one.
 */
#include "core/signing/incremental_writer.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QRegularExpression>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <stdexcept>

namespace signing {

namespace {

// The offset named by the last "startxref" of the file, or -1.
qsizetype last_startxref(const QByteArray& data) {
  const qsizetype at = data.lastIndexOf("startxref");
  if (at < 0)
    return -1;
  qsizetype i = at + 9;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n'))
    ++i;
  qsizetype value = 0;
  qsizetype digits = 0;
  // Fifteen digits at most keep the value far below the limit of a 64-bit qsizetype; a startxref
  // with no number after it gives -1.
  while (i < data.size() && data[i] >= '0' && data[i] <= '9' && digits < 15) {
    value = value * 10 + (data[i] - '0');
    ++i;
    ++digits;
  }
  return digits ? value : -1;
}

// Renders the object's value: unparse() of an indirect object would give only a reference such as
// "12 0 R", hence unparseResolved(). Stream data is copied still encoded, so the /Filter in its
// dictionary stays true.
QByteArray body_of(QPDFObjectHandle object) {
  if (object.isStream()) {
    std::shared_ptr<Buffer> raw = object.getRawStreamData();
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(qlonglong(raw->getSize())));
    QByteArray out = QByteArray::fromStdString(dict.unparse());
    out += "\nstream\n";
    out.append(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
    out += "\nendstream";
    return out;
  }
  return QByteArray::fromStdString(object.unparseResolved());
}

} // namespace

IncrementalWriter::IncrementalWriter(const QByteArray& original)
    : original_(original), pdf_(std::make_unique<QPDF>()) {
  try {
    pdf_->setSuppressWarnings(true);
    // qpdf reads from this buffer without copying it, so original_ must stay unmodified and
    // outlive pdf_; the member order sees to the latter.
    pdf_->processMemoryFile("document", original_.constData(), size_t(original_.size()));
  } catch (const QPDFExc& e) {
    // A file that needs a password to open is encrypted too: the same refusal, not qpdf's text.
    if (e.getErrorCode() == qpdf_e_password)
      throw ArgumentError(
          tr("un documento cifrato non può essere firmato: rimuovi prima la password"));
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  // A file with an empty user password opens without an error, so encryption has to be asked for
  // as well.
  if (pdf_->isEncrypted())
    throw ArgumentError(
        tr("un documento cifrato non può essere firmato: rimuovi prima la password"));
  previous_xref_ = last_startxref(original_);
  // An offset past the end gives an empty head, which matches neither kind and ends in the refusal
  // below.
  const QByteArray head = previous_xref_ >= 0 ? original_.mid(previous_xref_, 32) : QByteArray();
  static const QRegularExpression object_head(QStringLiteral("^\\d+\\s+\\d+\\s+obj"));
  if (head.startsWith("xref"))
    xref_is_stream_ = false;
  else if (object_head.match(QString::fromLatin1(head)).hasMatch())
    xref_is_stream_ = true;
  else
    throw ArgumentError(tr("tabella dei riferimenti incrociati non trovata"));
}

QPDFObjectHandle IncrementalWriter::add(QPDFObjectHandle object) {
  // Streams are born indirect; everything else is made so here.
  QPDFObjectHandle made = object.isIndirect() ? object : pdf_->makeIndirectObject(object);
  written_.insert(made.getObjGen());
  return made;
}

void IncrementalWriter::changed(QPDFObjectHandle object) {
  if (!object.isIndirect())
    throw std::logic_error("IncrementalWriter::changed needs an indirect object");
  written_.insert(object.getObjGen());
}

void IncrementalWriter::set_raw_body(QPDFObjectHandle object, const QByteArray& body) {
  // Keyed by number only and not registered for writing: the body is used when write() reaches
  // that number in written_.
  raw_bodies_.insert(object.getObjectID(), body);
}

IncrementalWriter::Output IncrementalWriter::write() const {
  Output out;
  out.bytes.reserve(original_.size() + 64 * 1024);
  out.bytes = original_;
  if (!out.bytes.endsWith('\n') && !out.bytes.endsWith('\r'))
    out.bytes += '\n';
  QMap<int, std::pair<qsizetype, int>> offsets; // object number → (offset, generation)
  int max_id = 0;
  for (const QPDFObjGen& og : written_) {
    QPDFObjectHandle object = pdf_->getObject(og);
    // The cross-reference entry needs the offset of "N G obj", the caller that of the body after
    // it, so each is taken just before its append.
    offsets.insert(og.getObj(), {out.bytes.size(), og.getGen()});
    out.bytes += QByteArray::number(og.getObj()) + ' ' + QByteArray::number(og.getGen()) + " obj\n";
    out.body_offsets.insert(og.getObj(), out.bytes.size());
    out.bytes +=
        raw_bodies_.contains(og.getObj()) ? raw_bodies_.value(og.getObj()) : body_of(object);
    out.bytes += "\nendobj\n";
    max_id = std::max(max_id, og.getObj());
  }
  QPDFObjectHandle old_trailer = pdf_->getTrailer();
  qlonglong size =
      old_trailer.getKey("/Size").isInteger() ? old_trailer.getKey("/Size").getIntValue() : 0;
  // A cross-reference stream is itself an object and needs a free number: with /Size 20 and 22 as
  // the highest number written it becomes 23, and /Size grows to 24.
  const int xref_id = xref_is_stream_ ? std::max<qlonglong>(size, max_id + 1) : 0;
  if (xref_is_stream_)
    max_id = std::max(max_id, xref_id);
  size = std::max<qlonglong>(size, max_id + 1);

  QByteArray trailer_entries = "/Size " + QByteArray::number(size) + " /Prev " +
                               QByteArray::number(previous_xref_) + " /Root " +
                               QByteArray::fromStdString(pdf_->getRoot().unparse());
  if (old_trailer.getKey("/Info").isIndirect())
    trailer_entries += " /Info " + QByteArray::fromStdString(old_trailer.getKey("/Info").unparse());
  if (old_trailer.getKey("/ID").isArray())
    trailer_entries += " /ID " + QByteArray::fromStdString(old_trailer.getKey("/ID").unparse());

  // Consecutive object numbers form one subsection each.
  QList<std::pair<int, int>> runs; // (first, count)
  for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
    // QMap iterates in ascending order, so 4, 5, 9 give the runs (4, 2) and (9, 1).
    if (!runs.isEmpty() && runs.last().first + runs.last().second == it.key())
      ++runs.last().second;
    else
      runs.append({it.key(), 1});
  }
  const qsizetype xref_at = out.bytes.size();
  if (!xref_is_stream_) {
    out.bytes += "xref\n";
    for (const auto& [first, count] : runs) {
      out.bytes += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
      for (int id = first; id < first + count; ++id) {
        const auto [offset, gen] = offsets.value(id);
        // An entry must be exactly 20 bytes, since readers seek by entry number: 10 digits, a
        // space, 5 digits and the four bytes of the ending.
        out.bytes += QByteArray::number(offset).rightJustified(10, '0') + ' ' +
                     QByteArray::number(gen).rightJustified(5, '0') + " n\r\n";
      }
    }
    out.bytes += "trailer\n<< " + trailer_entries + " >>\n";
  } else {
    // The stream lists itself too, so the runs are built again with its number included.
    offsets.insert(xref_id, {xref_at, 0});
    runs.clear();
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
      if (!runs.isEmpty() && runs.last().first + runs.last().second == it.key())
        ++runs.last().second;
      else
        runs.append({it.key(), 1});
    }
    QByteArray rows;
    QByteArray index;
    for (const auto& [first, count] : runs) {
      index += QByteArray::number(first) + ' ' + QByteArray::number(count) + ' ';
      for (int id = first; id < first + count; ++id) {
        const auto [offset, gen] = offsets.value(id);
        // One row is 11 bytes, as /W [1 8 2] declares: type 1, the offset with its high byte
        // first, then the generation. Offset 300 ends in the bytes 01 2C.
        rows += char(1);
        for (int shift = 56; shift >= 0; shift -= 8)
          rows += char((quint64(offset) >> shift) & 0xff);
        rows += char((gen >> 8) & 0xff);
        rows += char(gen & 0xff);
      }
    }
    out.bytes += QByteArray::number(xref_id) + " 0 obj\n<< /Type /XRef " + trailer_entries +
                 " /W [1 8 2] /Index [" + index.trimmed() + "] /Length " +
                 QByteArray::number(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  }
  out.bytes += "startxref\n" + QByteArray::number(xref_at) + "\n%%EOF\n";
  return out;
}

} // namespace signing
