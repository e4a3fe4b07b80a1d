#include "core/signing/revision_changes.h"

#include <exception>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <vector>

namespace signing {

namespace {

// Deeper form trees than any real form; deeper ones are not followed (their fields then do
// not count as signature fields, which errs on the side of "modified").
constexpr int MAX_FIELD_DEPTH = 32;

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

// The signature fields of a document as a reader sees them: terminal fields reached from
// /AcroForm /Fields whose (inherited) /FT is /Sig, and their /Widget annotations. Anything
// else that merely carries /FT /Sig is not one.
struct SignatureFields {
  std::set<QPDFObjGen> fields;
  std::set<QPDFObjGen> widgets;
  std::map<QPDFObjGen, QPDFObjGen> field_of_widget;
};

bool is_widget(QPDFObjectHandle o) {
  return o.isDictionary() && o.getKey("/Subtype").isNameAndEquals("/Widget");
}

void collect_fields(QPDFObjectHandle node, bool inherited_sig, int depth,
                    std::set<QPDFObjGen>& seen, SignatureFields& out) {
  if (depth > MAX_FIELD_DEPTH || !node.isDictionary() || !node.isIndirect())
    return;
  if (!seen.insert(node.getObjGen()).second)
    return;
  QPDFObjectHandle ft = node.getKey("/FT");
  const bool sig = ft.isName() ? ft.getName() == "/Sig" : inherited_sig;
  QPDFObjectHandle kids = node.getKey("/Kids");
  bool has_field_kids = false;
  if (kids.isArray())
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (kid.isDictionary() && kid.hasKey("/T"))
        has_field_kids = true;
  if (has_field_kids) {
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      collect_fields(kid, sig, depth + 1, seen, out);
    return;
  }
  if (!sig)
    return;
  std::vector<QPDFObjectHandle> widgets;
  if (kids.isArray())
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (kid.isIndirect() && is_widget(kid))
        widgets.push_back(kid);
  if (!kids.isArray() && is_widget(node))
    widgets.push_back(node);
  if (widgets.empty())
    return;
  out.fields.insert(node.getObjGen());
  for (QPDFObjectHandle w : widgets) {
    out.widgets.insert(w.getObjGen());
    out.field_of_widget[w.getObjGen()] = node.getObjGen();
  }
}

SignatureFields signature_fields(QPDF& doc) {
  SignatureFields out;
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle fields = doc.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (fields.isArray())
    for (QPDFObjectHandle f : fields.getArrayAsVector())
      collect_fields(f, false, 0, seen, out);
  return out;
}

bool is_signed_field(QPDFObjectHandle field) { return field.getKey("/V").isDictionary(); }

// A widget draws something when it has an appearance and a box of some area.
bool is_visible_widget(QPDFObjectHandle widget) {
  if (!widget.getKey("/AP").isDictionary())
    return false;
  QPDFObjectHandle rect = widget.getKey("/Rect");
  if (!rect.isRectangle())
    return true;
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  return r.urx != r.llx && r.ury != r.lly;
}

struct Context {
  QPDF& signed_part;
  QPDF& whole;
  SignatureFields before_fields;
  SignatureFields after_fields;
  std::set<QPDFObjGen> validation_data;
  std::set<QPDFObjGen> annots_arrays; // indirect /Annots arrays of the signed revision's pages
  QPDFObjGen fields_array;            // the indirect /AcroForm /Fields array, if any
  const std::map<QPDFObjGen, qsizetype>& verified_signatures;
  qsizetype signed_end;
};

// A signature widget that draws on the page belongs to a field whose value is a signature
// that verifies and was made after the one being judged (an older signature's dictionary
// reused as the value proves nothing about the new revision); otherwise a "signature" is
// only a picture over what was signed.
bool signature_shown_ok(const Context& c, QPDFObjectHandle field, QPDFObjectHandle widget) {
  if (!is_signed_field(field))
    return false;
  if (!is_visible_widget(widget))
    return true;
  QPDFObjectHandle value = field.getKey("/V");
  if (!value.isIndirect())
    return false;
  auto it = c.verified_signatures.find(value.getObjGen());
  return it != c.verified_signatures.end() && it->second > c.signed_end;
}

// What an array may gain after a signature: page /Annots the widgets of signature fields,
// /AcroForm /Fields the signature fields themselves.
enum class Growth { annots, fields };

// A new signature widget or field must be signed, or show nothing: an unsigned field with an
// appearance is a drawing on the page like any other.
bool allowed_addition(const Context& c, QPDFObjectHandle item, Growth growth) {
  if (!item.isIndirect())
    return false;
  const QPDFObjGen og = item.getObjGen();
  QPDFObjGen field_og;
  if (growth == Growth::annots) {
    auto it = c.after_fields.field_of_widget.find(og);
    if (it == c.after_fields.field_of_widget.end())
      return false;
    field_og = it->second;
  } else {
    if (!c.after_fields.fields.count(og))
      return false;
    field_og = og;
  }
  if (growth == Growth::fields)
    return true; // its widgets are judged where they are added to a page
  QPDFObjectHandle field = c.whole.getObjectByObjGen(field_og);
  return is_signed_field(field) ? signature_shown_ok(c, field, item) : !is_visible_widget(item);
}

// `after` holds every item of `before` in the same order, and the items inserted among them
// are allowed additions.
bool only_signatures_added(const Context& c, QPDFObjectHandle before, QPDFObjectHandle after,
                           Growth growth) {
  if (!after.isArray())
    return before.isNull() || (before.isArray() && before.getArrayNItems() == 0);
  std::vector<std::string> old_items;
  if (before.isArray())
    for (int i = 0; i < before.getArrayNItems(); ++i)
      old_items.push_back(before.getArrayItem(i).unparse());
  size_t next = 0;
  for (int i = 0; i < after.getArrayNItems(); ++i) {
    QPDFObjectHandle item = after.getArrayItem(i);
    if (next < old_items.size() && item.unparse() == old_items[next]) {
      ++next;
      continue;
    }
    if (!allowed_addition(c, item, growth))
      return false;
  }
  return next == old_items.size();
}

// The dictionaries agree on every key but `free_keys`; the key `array_key` (when not empty)
// may only grow as `growth` allows.
bool same_but(const Context& c, QPDFObjectHandle before, QPDFObjectHandle after,
              const std::set<std::string>& free_keys, const std::string& array_key = {},
              Growth growth = Growth::annots) {
  if (!before.isDictionary() || !after.isDictionary())
    return false;
  std::set<std::string> keys = before.getKeys();
  for (const std::string& k : after.getKeys())
    keys.insert(k);
  for (const std::string& k : keys) {
    if (free_keys.count(k))
      continue;
    QPDFObjectHandle a = before.getKey(k);
    QPDFObjectHandle b = after.getKey(k);
    if (!array_key.empty() && k == array_key) {
      if (a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen())
        continue; // the array object itself is judged on its own when it changed
      if (!only_signatures_added(c, a, b, growth))
        return false;
      continue;
    }
    if (a.unparse() != b.unparse())
      return false;
  }
  return true;
}

bool acroform_allowed(const Context& c, QPDFObjectHandle before, QPDFObjectHandle after) {
  if (before.isIndirect() && after.isIndirect() && before.getObjGen() == after.getObjGen())
    return true;
  if (!before.isDictionary())
    return after.isDictionary() &&
           only_signatures_added(c, {}, after.getKey("/Fields"), Growth::fields);
  return same_but(c, before, after, {"/SigFlags", "/DA", "/DR"}, "/Fields", Growth::fields);
}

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

bool change_allowed(const Context& c, QPDFObjectHandle before, QPDFObjectHandle after) {
  QPDF& signed_part = c.signed_part;
  const QPDFObjGen og = before.getObjGen();
  if (c.validation_data.count(og))
    return true;
  QPDFObjectHandle info = signed_part.getTrailer().getKey("/Info");
  if (info.isIndirect() && info.getObjGen() == og)
    return true;
  if (signed_part.getRoot().getObjGen() == og) {
    if (!same_but(c, before, after, {"/AcroForm", "/DSS", "/Extensions"}))
      return false;
    return acroform_allowed(c, before.getKey("/AcroForm"), after.getKey("/AcroForm"));
  }
  QPDFObjectHandle old_form = signed_part.getRoot().getKey("/AcroForm");
  if (old_form.isIndirect() && old_form.getObjGen() == og)
    return acroform_allowed(c, before, after);
  // Arrays are compared in order; only the two that a signature extends may grow.
  if (before.isArray()) {
    if (c.annots_arrays.count(og))
      return only_signatures_added(c, before, after, Growth::annots);
    if (og == c.fields_array)
      return only_signatures_added(c, before, after, Growth::fields);
    return false;
  }
  if (before.isDictionaryOfType("/Page"))
    return same_but(c, before, after, {}, "/Annots", Growth::annots);
  // An empty signature field (or its widget) being signed: afterwards its field holds a
  // signature. Giving it an appearance alone draws on the page without signing anything.
  const bool was_field = c.before_fields.fields.count(og) > 0;
  const bool was_widget = c.before_fields.widgets.count(og) > 0;
  if (was_field || was_widget) {
    QPDFObjGen field_og = og;
    if (!was_field)
      field_og = c.before_fields.field_of_widget.at(og);
    if (is_signed_field(signed_part.getObjectByObjGen(field_og)))
      return false;
    if (!c.after_fields.fields.count(field_og) ||
        !is_signed_field(c.whole.getObjectByObjGen(field_og)))
      return false;
    if (was_widget && (!c.after_fields.widgets.count(og) ||
                       !signature_shown_ok(c, c.whole.getObjectByObjGen(field_og), after)))
      return false;
    return same_but(c, before, after, {"/V", "/AP", "/F"});
  }
  return false;
}

// Object numbers referred to from the signed revision's trailer, catalogue and everything
// reachable from them, including references to objects that revision does not define (a
// later revision defining them would change what those references show).
std::set<QPDFObjGen> referenced_objects(QPDF& doc) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> todo{doc.getTrailer()};
  while (!todo.empty()) {
    QPDFObjectHandle o = todo.back();
    todo.pop_back();
    if (o.isIndirect() && !seen.insert(o.getObjGen()).second)
      continue;
    if (o.isStream())
      o = o.getDict();
    if (o.isArray()) {
      for (QPDFObjectHandle item : o.getArrayAsVector())
        todo.push_back(item);
    } else if (o.isDictionary()) {
      for (const std::string& k : o.getKeys())
        todo.push_back(o.getKey(k));
    }
  }
  return seen;
}

bool same_reference(QPDFObjectHandle a, QPDFObjectHandle b) {
  if (a.isNull() && b.isNull())
    return true;
  return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
}

} // namespace

bool only_signing_changes_after(QPDF& whole, const QByteArray& data, qsizetype signed_end,
                                const std::map<QPDFObjGen, qsizetype>& verified_signatures) {
  if (signed_end <= 0 || signed_end > data.size())
    return false;
  const QByteArray head = data.left(signed_end);
  try {
    QPDF signed_part;
    signed_part.setSuppressWarnings(true);
    signed_part.processMemoryFile("signed revision", head.constData(), size_t(head.size()));

    // A reader starts from the trailer: a new catalogue or information dictionary is a new
    // document, whatever the old objects still say.
    if (!same_reference(signed_part.getTrailer().getKey("/Root"),
                        whole.getTrailer().getKey("/Root")))
      return false;
    QPDFObjectHandle old_info = signed_part.getTrailer().getKey("/Info");
    if (!old_info.isNull() && !same_reference(old_info, whole.getTrailer().getKey("/Info")))
      return false;

    Context c{signed_part,
              whole,
              signature_fields(signed_part),
              signature_fields(whole),
              validation_data_objects(signed_part),
              {},
              {},
              verified_signatures,
              signed_end};
    for (QPDFObjectHandle page : signed_part.getAllPages()) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (annots.isIndirect())
        c.annots_arrays.insert(annots.getObjGen());
    }
    QPDFObjectHandle fields = signed_part.getRoot().getKey("/AcroForm").getKey("/Fields");
    if (fields.isIndirect())
      c.fields_array = fields.getObjGen();

    const std::map<QPDFObjGen, QPDFXRefEntry> old_xref = signed_part.getXRefTable();
    const std::map<QPDFObjGen, QPDFXRefEntry> xref = whole.getXRefTable();
    auto written_at = [&](const QPDFXRefEntry& e) -> qsizetype {
      if (e.getType() == 1)
        return qsizetype(e.getOffset());
      if (e.getType() == 2) {
        auto stream = xref.find(QPDFObjGen(e.getObjStreamNumber(), 0));
        return stream != xref.end() && stream->second.getType() == 1
                   ? qsizetype(stream->second.getOffset())
                   : -1;
      }
      return -1;
    };
    auto same_entry = [](const QPDFXRefEntry& a, const QPDFXRefEntry& b) {
      if (a.getType() != b.getType())
        return false;
      if (a.getType() == 1)
        return a.getOffset() == b.getOffset();
      if (a.getType() == 2)
        return a.getObjStreamNumber() == b.getObjStreamNumber() &&
               a.getObjStreamIndex() == b.getObjStreamIndex();
      return true;
    };

    // Every object of the signed revision is still there under the same generation: a free
    // entry or a newer generation replaces what the signed pages referred to.
    std::map<int, int> old_generation;
    for (const auto& [og, entry] : old_xref) {
      if (entry.getType() != 1 && entry.getType() != 2)
        continue;
      old_generation[og.getObj()] = og.getGen();
      auto now = xref.find(og);
      if (now == xref.end() || (now->second.getType() != 1 && now->second.getType() != 2))
        return false;
    }
    const std::set<QPDFObjGen> referenced = referenced_objects(signed_part);

    for (const auto& [og, entry] : xref) {
      if (entry.getType() != 1 && entry.getType() != 2)
        continue;
      auto generation = old_generation.find(og.getObj());
      if (generation != old_generation.end() && generation->second != og.getGen())
        return false;
      auto old_entry = old_xref.find(og);
      const bool existed = generation != old_generation.end();
      if (existed && same_entry(old_entry->second, entry))
        continue; // the very body that was signed
      // Any other body must lie in the appended bytes: pointing an object at bytes inside
      // the signed part (an older body, or one never referred to) swaps what was signed.
      if (written_at(entry) < signed_end)
        return false;
      // New cross-reference and object streams fall under this too. A signed object is always
      // compared, whatever /Type its new body claims.
      if (!existed) {
        // A new object changes nothing by itself unless the signed revision already referred
        // to its number; otherwise it matters only through the changed objects that refer
        // to it, which are judged here.
        if (referenced.count(og))
          return false;
        continue;
      }
      QPDFObjectHandle after = whole.getObjectByObjGen(og);
      QPDFObjectHandle before = signed_part.getObjectByObjGen(og);
      if (same_object(before, after))
        continue;
      if (!change_allowed(c, before, after))
        return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace signing
