/*
 * Compares a signed revision with the document as it stands after later revisions. The signed
 * prefix is opened as a document of its own, and objects whose current copy starts at or beyond
 * its end are set against their earlier state. Identical copies and new objects pass; for the rest
 * change_allowed() picks a rule by the object's role in the signed revision. The first object it
 * turns down ends the check with false.
 */
#include "core/signing/revision_changes.h"

#include <exception>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>

namespace signing {

namespace {

// Streams are compared as stored, so the same content encoded differently counts as a change. The
// sizes are compared first because std::equal would otherwise read past a shorter second buffer.
bool same_object(QPDFObjectHandle a, QPDFObjectHandle b) {
  if (a.isStream() != b.isStream())
    return false;
  if (a.isStream()) {
    if (a.getDict().unparse() != b.getDict().unparse())
      return false;
    std::shared_ptr<Buffer> x = a.getRawStreamData();
    std::shared_ptr<Buffer> y = b.getRawStreamData();
    return x->getSize() == y->getSize() &&
           std::equal(x->getBuffer(), x->getBuffer() + x->getSize(), y->getBuffer());
  }
  return a.unparseResolved() == b.unparseResolved();
}

bool is_signature_field(QPDFObjectHandle o) {
  if (!o.isDictionary())
    return false;
  // /FT can be inherited, so the search climbs through /Parent; the limit of 8 levels also ends a
  // chain that loops back on itself.
  for (int depth = 0; depth < 8 && o.isDictionary(); ++depth) {
    QPDFObjectHandle ft = o.getKey("/FT");
    if (ft.isName())
      return ft.getName() == "/Sig";
    o = o.getKey("/Parent");
  }
  return false;
}

// Every item of `before` is still in `after` (as the same reference or value), and the
// items that were added are signature fields or their widgets.
bool only_signatures_added(QPDFObjectHandle before, QPDFObjectHandle after) {
  if (!after.isArray())
    return before.isNull() || (before.isArray() && before.getArrayNItems() == 0);
  // A multiset, so repeated items are counted: if [5 0 R 5 0 R] comes back with a single 5 0 R,
  // one old item is left over and the result is false. Order does not matter.
  std::multiset<std::string> old_items;
  if (before.isArray())
    for (int i = 0; i < before.getArrayNItems(); ++i)
      old_items.insert(before.getArrayItem(i).unparse());
  for (int i = 0; i < after.getArrayNItems(); ++i) {
    QPDFObjectHandle item = after.getArrayItem(i);
    auto it = old_items.find(item.unparse());
    if (it != old_items.end()) {
      old_items.erase(it);
      continue;
    }
    if (!is_signature_field(item))
      return false;
  }
  return old_items.empty();
}

// The dictionaries agree on every key but `free_keys`; the keys in `array_keys` may only
// gain signature fields.
bool same_but(QPDFObjectHandle before, QPDFObjectHandle after,
              const std::set<std::string>& free_keys, const std::set<std::string>& array_keys) {
  if (!before.isDictionary() || !after.isDictionary())
    return false;
  // The union of both key sets makes a removed key show up as well as an added one; the missing
  // side reads as null.
  std::set<std::string> keys = before.getKeys();
  for (const std::string& k : after.getKeys())
    keys.insert(k);
  for (const std::string& k : keys) {
    if (free_keys.count(k))
      continue;
    QPDFObjectHandle a = before.getKey(k);
    QPDFObjectHandle b = after.getKey(k);
    if (array_keys.count(k)) {
      if (a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen())
        continue; // the array object itself is judged on its own when it changed
      if (!only_signatures_added(a, b))
        return false;
      continue;
    }
    // References compare by object number alone: /Contents 7 0 R equals itself here even when
    // object 7 was rewritten, which is left to the check of that object.
    if (a.unparse() != b.unparse())
      return false;
  }
  return true;
}

bool acroform_allowed(QPDFObjectHandle before, QPDFObjectHandle after) {
  if (before.isIndirect() && after.isIndirect() && before.getObjGen() == after.getObjGen())
    return true;
  // Without an earlier form there are no old items to match, so each entry of the new /Fields has
  // to be a signature field.
  if (!before.isDictionary())
    return after.isDictionary() && only_signatures_added({}, after.getKey("/Fields"));
  return same_but(before, after, {"/SigFlags", "/DA", "/DR"}, {"/Fields"});
}

// Collects the /DSS object and the objects its keys refer to directly, one level deep, as numbered
// in the signed revision. change_allowed() accepts a rewrite of these whatever it contains.
std::set<QPDFObjGen> validation_data_objects(QPDF& signed_part) {
  std::set<QPDFObjGen> out;
  QPDFObjectHandle dss = signed_part.getRoot().getKey("/DSS");
  if (dss.isIndirect())
    out.insert(dss.getObjGen());
  if (dss.isDictionary())
    for (const std::string& k : dss.getKeys()) {
      QPDFObjectHandle v = dss.getKey(k);
      if (v.isIndirect())
        out.insert(v.getObjGen());
    }
  return out;
}

bool change_allowed(QPDF& signed_part, QPDFObjectHandle before, QPDFObjectHandle after,
                    const std::set<QPDFObjGen>& validation_data) {
  const QPDFObjGen og = before.getObjGen();
  if (validation_data.count(og))
    return true;
  QPDFObjectHandle info = signed_part.getTrailer().getKey("/Info");
  if (info.isIndirect() && info.getObjGen() == og)
    return true;
  if (signed_part.getRoot().getObjGen() == og) {
    if (!same_but(before, after, {"/AcroForm", "/DSS", "/Extensions"}, {}))
      return false;
    return acroform_allowed(before.getKey("/AcroForm"), after.getKey("/AcroForm"));
  }
  QPDFObjectHandle old_form = signed_part.getRoot().getKey("/AcroForm");
  if (old_form.isIndirect() && old_form.getObjGen() == og)
    return acroform_allowed(before, after);
  // Which key holds the array is not known here, so additions are limited to signature fields
  // wherever it is used.
  if (before.isArray())
    return only_signatures_added(before, after);
  if (before.isDictionaryOfType("/Page"))
    return same_but(before, after, {}, {"/Annots"});
  // An empty signature field (or its widget) being signed.
  if (is_signature_field(before) && !before.getKey("/V").isDictionary())
    return same_but(before, after, {"/V", "/AP", "/F"}, {});
  // What matches no rule is refused, such as a rewritten content stream or a signature field whose
  // /V was already a dictionary.
  return false;
}

} // namespace

bool only_signing_changes_after(QPDF& whole, const QByteArray& data, qsizetype signed_end) {
  if (signed_end <= 0 || signed_end > data.size())
    return false;
  // Must outlive signed_part, which reads from this buffer without copying it.
  const QByteArray head = data.left(signed_end);
  try {
    QPDF signed_part;
    signed_part.setSuppressWarnings(true);
    signed_part.processMemoryFile("signed revision", head.constData(), size_t(head.size()));
    const std::set<QPDFObjGen> validation_data = validation_data_objects(signed_part);
    const std::map<QPDFObjGen, QPDFXRefEntry> xref = whole.getXRefTable();
    auto written_at = [&](const QPDFXRefEntry& e) -> qsizetype {
      if (e.getType() == 1)
        return qsizetype(e.getOffset());
      // An object in an object stream has no offset of its own and takes that of its container. If
      // the container cannot be located, data.size() makes the object count as written later, so
      // it is still examined.
      if (e.getType() == 2) {
        auto stream = xref.find(QPDFObjGen(e.getObjStreamNumber(), 0));
        return stream != xref.end() && stream->second.getType() == 1
                   ? qsizetype(stream->second.getOffset())
                   : data.size();
      }
      return -1;
    };
    for (const auto& [og, entry] : xref) {
      if (written_at(entry) < signed_end)
        continue;
      QPDFObjectHandle after = whole.getObjectByObjGen(og);
      // These only carry other objects or their offsets; the objects inside have table entries of
      // their own.
      if (after.isStream() && (after.getDict().getKey("/Type").isNameAndEquals("/XRef") ||
                               after.getDict().getKey("/Type").isNameAndEquals("/ObjStm")))
        continue;
      QPDFObjectHandle before = signed_part.getObjectByObjGen(og);
      // A new object changes nothing by itself: it matters only through the changed objects
      // that refer to it, which are judged here.
      if (before.isNull())
        continue;
      if (same_object(before, after))
        continue;
      if (!change_allowed(signed_part, before, after, validation_data))
        return false;
    }
    return true;
  } catch (const std::exception&) {
    // A revision that cannot be parsed or compared counts as a change that is not allowed.
    return false;
  }
}

} // namespace signing
