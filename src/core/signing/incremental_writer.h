// The incremental writer: opens a PDF's bytes with qpdf and writes the objects that were
// added or changed as one new revision after the untouched original bytes (objects, a
// cross-reference section of the original's kind — table or stream — with /Prev, and the
// trailer), so that signatures over the earlier revisions stay valid.
//
// One writer per thread; it owns its qpdf document. Throws QpdfError when the bytes cannot
// be read, ArgumentError for an encrypted document or one whose last cross-reference
// section cannot be found (a damaged file has to be rewritten before it is extended).
#pragma once

#include <QByteArray>
#include <QMap>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

namespace signing {

class IncrementalWriter {
public:
  explicit IncrementalWriter(const QByteArray& original);
  IncrementalWriter(const IncrementalWriter&) = delete;
  IncrementalWriter& operator=(const IncrementalWriter&) = delete;

  QPDF& pdf() { return *pdf_; }

  // A new indirect object, written in the new revision.
  QPDFObjectHandle add(QPDFObjectHandle object);
  // An existing indirect object that was changed and has to be written again.
  void changed(QPDFObjectHandle object);
  // Writes this object's body ("<< … >>", without "N G obj") exactly as given instead of
  // qpdf's own rendering; the object must be one returned by add().
  void set_raw_body(QPDFObjectHandle object, const QByteArray& body);

  struct Output {
    QByteArray bytes;
    QMap<int, qsizetype> body_offsets; // object number → offset of its body in `bytes`
  };
  // The original bytes followed by the new revision.
  Output write() const;

private:
  QByteArray original_;
  std::unique_ptr<QPDF> pdf_;
  qsizetype previous_xref_ = 0;
  bool xref_is_stream_ = false;
  std::set<QPDFObjGen> written_;
  QMap<int, QByteArray> raw_bodies_;
};

} // namespace signing
