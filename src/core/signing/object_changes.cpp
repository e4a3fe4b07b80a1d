/*
 * Renders each indirect object to text, once at construction and again when changes are collected,
 * and compares the two renderings. Both passes go through note(), so any difference comes from the
 * document and not from the way it was read.
 */
#include "core/signing/object_changes.h"

#include <QCryptographicHash>
#include <qpdf/Buffer.hh>

namespace signing {

ObjectSnapshot::Noted ObjectSnapshot::note(QPDFObjectHandle object) {
  Noted out;
  if (object.isStream()) {
    out.value = object.getDict().unparse();
    // Raw data is taken as stored, with its filters still applied; keeping only a digest spares
    // holding a second copy of each stream.
    std::shared_ptr<Buffer> raw = object.getRawStreamData();
    out.data_digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())),
        QCryptographicHash::Sha256);
  } else {
    out.value = object.unparseResolved();
  }
  return out;
}

ObjectSnapshot::ObjectSnapshot(IncrementalWriter& writer) : writer_(writer) {
  for (QPDFObjectHandle object : writer_.pdf().getAllObjects())
    noted_.emplace(object.getObjGen(), note(object));
}

// noted_ is not refreshed here, so a second call would report the same differences and count them
// again.
int ObjectSnapshot::hand_changes_to_writer() {
  int count = 0;
  for (QPDFObjectHandle object : writer_.pdf().getAllObjects()) {
    auto it = noted_.find(object.getObjGen());
    if (it == noted_.end()) {
      // An object made since and left null is a number taken for nothing: not written.
      if (object.isNull())
        continue;
      writer_.add(object);
      ++count;
      continue;
    }
    const Noted now = note(object);
    if (now.value != it->second.value || now.data_digest != it->second.data_digest) {
      writer_.changed(object);
      ++count;
    }
  }
  return count;
}

} // namespace signing
