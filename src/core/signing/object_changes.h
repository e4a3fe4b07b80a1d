// What a piece of code changed in a qpdf document it was handed: every indirect object is
// noted before (its dictionary or value as written, and a digest of its raw stream data),
// and afterwards the objects that are new or read differently are handed to an incremental
// writer. Code that fills, draws or adds to a document can then run unaware that its work is
// appended as one revision instead of written over the whole file.
//
// One thread; the QPDF must outlive the snapshot. Throws what qpdf throws on reading objects.
#pragma once

#include "core/signing/incremental_writer.h"

#include <QByteArray>
#include <map>
#include <qpdf/QPDFObjGen.hh>
#include <string>

namespace signing {

class ObjectSnapshot {
public:
  // Notes every indirect object of `writer`'s document as it is now.
  explicit ObjectSnapshot(IncrementalWriter& writer);

  // Tells the writer about every object added since the snapshot and every one whose
  // value, dictionary or raw stream data differs from what was noted. Answers how many.
  int hand_changes_to_writer();

private:
  struct Noted {
    std::string value;      // the object (a stream: its dictionary) as qpdf writes it
    QByteArray data_digest; // raw stream data; empty for other objects
  };
  static Noted note(QPDFObjectHandle object);

  IncrementalWriter& writer_;
  std::map<QPDFObjGen, Noted> noted_;
};

} // namespace signing
