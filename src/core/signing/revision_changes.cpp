#include "core/signing/revision_changes.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <vector>

namespace signing {

QString modification_level_name(ModificationLevel level) {
  switch (level) {
  case ModificationLevel::none:
    return QStringLiteral("none");
  case ModificationLevel::signatures:
    return QStringLiteral("signatures");
  case ModificationLevel::form_filling:
    return QStringLiteral("form_filling");
  case ModificationLevel::annotations:
    return QStringLiteral("annotations");
  case ModificationLevel::other:
    break;
  }
  return QStringLiteral("other");
}

namespace {

using Level = ModificationLevel;

// Deeper form trees than any real form; deeper ones are not followed (their fields then do
// not count as fields, which errs on the side of `other`).
constexpr int MAX_FIELD_DEPTH = 32;

Level worst(Level a, Level b) { return std::max(a, b); }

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

// The fields of a document as a reader sees them: terminal fields reached from /AcroForm
// /Fields and their /Widget annotations. Signature fields are those whose (inherited) /FT is
// /Sig; anything else that merely carries /FT /Sig is not one.
struct FormFields {
  std::set<QPDFObjGen> fields; // signature fields
  std::set<QPDFObjGen> widgets;
  std::map<QPDFObjGen, QPDFObjGen> field_of_widget;
  std::map<QPDFObjGen, std::string> other_fields; // other terminal fields → full name
  std::map<QPDFObjGen, QPDFObjGen> other_field_of_widget;
};

bool is_widget(QPDFObjectHandle o) {
  return o.isDictionary() && o.getKey("/Subtype").isNameAndEquals("/Widget");
}

void collect_fields(QPDFObjectHandle node, const std::string& inherited_type,
                    const std::string& parent_name, int depth, std::set<QPDFObjGen>& seen,
                    FormFields& out) {
  if (depth > MAX_FIELD_DEPTH || !node.isDictionary() || !node.isIndirect())
    return;
  if (!seen.insert(node.getObjGen()).second)
    return;
  QPDFObjectHandle ft = node.getKey("/FT");
  const std::string type = ft.isName() ? ft.getName() : inherited_type;
  QPDFObjectHandle t = node.getKey("/T");
  std::string name = parent_name;
  if (t.isString())
    name = parent_name.empty() ? t.getUTF8Value() : parent_name + "." + t.getUTF8Value();
  QPDFObjectHandle kids = node.getKey("/Kids");
  bool has_field_kids = false;
  if (kids.isArray())
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (kid.isDictionary() && kid.hasKey("/T"))
        has_field_kids = true;
  if (has_field_kids) {
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      collect_fields(kid, type, name, depth + 1, seen, out);
    return;
  }
  std::vector<QPDFObjectHandle> widgets;
  if (kids.isArray())
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (kid.isIndirect() && is_widget(kid))
        widgets.push_back(kid);
  if (!kids.isArray() && is_widget(node))
    widgets.push_back(node);
  if (type != "/Sig") {
    out.other_fields[node.getObjGen()] = name;
    for (QPDFObjectHandle w : widgets)
      out.other_field_of_widget[w.getObjGen()] = node.getObjGen();
    return;
  }
  if (widgets.empty())
    return;
  out.fields.insert(node.getObjGen());
  for (QPDFObjectHandle w : widgets) {
    out.widgets.insert(w.getObjGen());
    out.field_of_widget[w.getObjGen()] = node.getObjGen();
  }
}

FormFields form_fields(QPDF& doc) {
  FormFields out;
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle fields = doc.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (fields.isArray())
    for (QPDFObjectHandle f : fields.getArrayAsVector())
      collect_fields(f, {}, {}, 0, seen, out);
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

// An annotation that is not a widget and does not pretend to be a field.
bool is_plain_annotation(QPDFObjectHandle o) {
  return o.isDictionary() && o.getKey("/Subtype").isName() && !is_widget(o) && !o.hasKey("/FT") &&
         !o.hasKey("/Parent") && !o.hasKey("/Kids");
}

using Resolver = std::function<QPDFObjectHandle(QPDFObjectHandle)>;

// The indirect streams (and state dictionaries) of an annotation's /AP, each read through
// `resolve` (the signed revision's body of a reference).
void appearance_objects(QPDFObjectHandle annot, const Resolver& resolve,
                        std::set<QPDFObjGen>& out) {
  QPDFObjectHandle ap = annot.getKey("/AP");
  if (ap.isIndirect())
    out.insert(ap.getObjGen());
  ap = resolve(ap);
  if (!ap.isDictionary())
    return;
  for (const std::string& k : ap.getKeys()) {
    QPDFObjectHandle v = ap.getKey(k);
    if (v.isIndirect())
      out.insert(v.getObjGen());
    v = resolve(v);
    if (v.isDictionary() && !v.isStream())
      for (const std::string& state : v.getKeys()) {
        QPDFObjectHandle s = v.getKey(state);
        if (s.isIndirect())
          out.insert(s.getObjGen());
      }
  }
}

// Deeper page trees than any real document; deeper nodes are not followed (their pages'
// annotations then count as none, which errs on the side of `other`).
constexpr int MAX_PAGE_TREE_DEPTH = 64;

// The leaves of the page tree under `root`'s /Pages, every node read through `resolve`.
std::vector<QPDFObjectHandle> page_tree_leaves(QPDFObjectHandle root, const Resolver& resolve) {
  std::vector<QPDFObjectHandle> pages;
  std::set<QPDFObjGen> seen;
  std::vector<std::pair<QPDFObjectHandle, int>> todo{{root.getKey("/Pages"), 0}};
  while (!todo.empty()) {
    auto [item, depth] = todo.back();
    todo.pop_back();
    if (depth > MAX_PAGE_TREE_DEPTH || (item.isIndirect() && !seen.insert(item.getObjGen()).second))
      continue;
    QPDFObjectHandle node = resolve(item);
    if (!node.isDictionary())
      continue;
    QPDFObjectHandle kids = resolve(node.getKey("/Kids"));
    if (kids.isArray() && !node.getKey("/Type").isNameAndEquals("/Page")) {
      for (QPDFObjectHandle kid : kids.getArrayAsVector())
        todo.emplace_back(kid, depth + 1);
      continue;
    }
    pages.push_back(node);
  }
  return pages;
}

struct Context {
  QPDF& signed_part;
  QPDF& whole;
  FormFields before_fields;
  FormFields after_fields;
  std::set<QPDFObjGen> validation_data;
  std::set<QPDFObjGen> annots_arrays;     // indirect /Annots arrays of the signed pages
  std::set<QPDFObjGen> annotations;       // plain annotations on the signed pages
  std::set<QPDFObjGen> field_appearances; // appearance objects of non-signature widgets
  std::set<QPDFObjGen> annot_appearances; // appearance objects of plain annotations
  QPDFObjGen fields_array;                // the indirect /AcroForm /Fields array, if any
  QPDFObjGen metadata;                    // the catalogue's indirect /Metadata stream, if any
  const std::map<QPDFObjGen, qsizetype>& verified_signatures;
  qsizetype signed_end;
  RevisionChanges& out;
};

Level refuse(Context& c, const std::string& why) {
  if (c.out.reason.isEmpty())
    c.out.reason = QString::fromStdString(why);
  return Level::other;
}

std::string describe(QPDFObjGen og) { return "object " + og.unparse(' '); }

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

// What an array may gain after a signature: page /Annots the widgets of signature fields (or
// plain annotations, at their level), /AcroForm /Fields the signature fields themselves.
enum class Growth { annots, fields };

// A new signature widget or field must be signed, or show nothing: an unsigned field with an
// appearance is a drawing on the page like any other.
Level addition_level(Context& c, QPDFObjectHandle item, Growth growth) {
  if (!item.isIndirect())
    return refuse(c, "a direct object added to an array");
  const QPDFObjGen og = item.getObjGen();
  if (growth == Growth::fields)
    return c.after_fields.fields.count(og) ? Level::signatures
                                           : refuse(c, "a field that is not a signature field "
                                                       "added: " +
                                                           describe(og));
  auto it = c.after_fields.field_of_widget.find(og);
  if (it == c.after_fields.field_of_widget.end()) {
    if (is_plain_annotation(item))
      return Level::annotations;
    return refuse(c, "a widget or field-like annotation added: " + describe(og));
  }
  QPDFObjectHandle field = c.whole.getObjectByObjGen(it->second);
  const bool ok =
      is_signed_field(field) ? signature_shown_ok(c, field, item) : !is_visible_widget(item);
  return ok ? Level::signatures
            : refuse(c,
                     "a signature widget drawn without a signature that verifies: " + describe(og));
}

// `after` holds the items of `before` in the same order (plain annotations may go), and the
// items inserted among them are allowed additions.
Level array_growth(Context& c, QPDFObjectHandle before, QPDFObjectHandle after, Growth growth) {
  std::vector<QPDFObjectHandle> old_items;
  if (before.isArray())
    old_items = before.getArrayAsVector();
  else if (!before.isNull())
    return refuse(c, "an array replaced");
  std::vector<QPDFObjectHandle> new_items;
  if (after.isArray())
    new_items = after.getArrayAsVector();
  else if (!after.isNull())
    return refuse(c, "an array replaced");
  std::multiset<std::string> present;
  for (QPDFObjectHandle item : new_items)
    present.insert(item.unparse());
  Level level = Level::none;
  std::vector<std::string> kept;
  for (QPDFObjectHandle item : old_items) {
    const std::string key = item.unparse();
    auto at = present.find(key);
    if (at != present.end()) {
      present.erase(at);
      kept.push_back(key);
      continue;
    }
    if (growth == Growth::annots && item.isIndirect() && c.annotations.count(item.getObjGen()))
      level = worst(level, Level::annotations);
    else
      return refuse(c, "an item removed from an array: " + key);
  }
  size_t next = 0;
  for (QPDFObjectHandle item : new_items) {
    if (next < kept.size() && item.unparse() == kept[next]) {
      ++next;
      continue;
    }
    level = worst(level, addition_level(c, item, growth));
    if (level == Level::other)
      return level;
  }
  if (next != kept.size())
    return refuse(c, "an array reordered");
  return level;
}

// The dictionaries agree on every key but `free_keys` (which may change at level `free`);
// the key `array_key` (when not empty) may only grow as `growth` allows.
Level same_but(Context& c, QPDFObjectHandle before, QPDFObjectHandle after,
               const std::map<std::string, Level>& free_keys, const std::string& array_key = {},
               Growth growth = Growth::annots) {
  if (!before.isDictionary() || !after.isDictionary())
    return refuse(c, "a dictionary replaced");
  std::set<std::string> keys = before.getKeys();
  for (const std::string& k : after.getKeys())
    keys.insert(k);
  Level level = Level::none;
  for (const std::string& k : keys) {
    QPDFObjectHandle a = before.getKey(k);
    QPDFObjectHandle b = after.getKey(k);
    if (a.unparse() == b.unparse())
      continue;
    auto free = free_keys.find(k);
    if (free != free_keys.end()) {
      level = worst(level, free->second);
      continue;
    }
    if (!array_key.empty() && k == array_key) {
      level = worst(level, array_growth(c, a, b, growth));
      if (level == Level::other)
        return level;
      continue;
    }
    return refuse(c, "the key " + k + " changed in " +
                         (before.isIndirect() ? describe(before.getObjGen()) : "a dictionary"));
  }
  return level;
}

Level acroform_level(Context& c, QPDFObjectHandle before, QPDFObjectHandle after) {
  if (before.isIndirect() && after.isIndirect() && before.getObjGen() == after.getObjGen())
    return Level::none; // the object itself is judged on its own when it changed
  if (!before.isDictionary()) {
    if (!after.isDictionary())
      return before.isNull() && after.isNull() ? Level::none : refuse(c, "the form replaced");
    return worst(Level::signatures, array_growth(c, {}, after.getKey("/Fields"), Growth::fields));
  }
  return same_but(c, before, after,
                  {{"/SigFlags", Level::signatures},
                   {"/DA", Level::signatures},
                   {"/DR", Level::signatures},
                   {"/NeedAppearances", Level::form_filling}},
                  "/Fields", Growth::fields);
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

Level change_level(Context& c, QPDFObjectHandle before, QPDFObjectHandle after) {
  QPDF& signed_part = c.signed_part;
  const QPDFObjGen og = before.getObjGen();
  if (c.validation_data.count(og) || og == c.metadata)
    return Level::signatures;
  QPDFObjectHandle info = signed_part.getTrailer().getKey("/Info");
  if (info.isIndirect() && info.getObjGen() == og)
    return Level::signatures;
  if (signed_part.getRoot().getObjGen() == og) {
    Level level = same_but(c, before, after,
                           {{"/AcroForm", Level::none},
                            {"/DSS", Level::signatures},
                            {"/Extensions", Level::signatures},
                            {"/Perms", Level::signatures},
                            {"/Metadata", Level::signatures}});
    if (level == Level::other)
      return level;
    QPDFObjectHandle metadata = after.getKey("/Metadata");
    if (!metadata.isNull() && !metadata.isStream())
      return refuse(c, "the catalogue's /Metadata is not a stream");
    return worst(level, acroform_level(c, before.getKey("/AcroForm"), after.getKey("/AcroForm")));
  }
  QPDFObjectHandle old_form = signed_part.getRoot().getKey("/AcroForm");
  if (old_form.isIndirect() && old_form.getObjGen() == og)
    return worst(Level::signatures, acroform_level(c, before, after));
  // Arrays are compared in order; only the two that a signature extends may grow.
  if (before.isArray()) {
    if (c.annots_arrays.count(og))
      return array_growth(c, before, after, Growth::annots);
    if (og == c.fields_array)
      return array_growth(c, before, after, Growth::fields);
    return refuse(c, "an array changed: " + describe(og));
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
      return refuse(c, "a signed signature field changed: " + describe(field_og));
    if (!c.after_fields.fields.count(field_og) ||
        !is_signed_field(c.whole.getObjectByObjGen(field_og)))
      return refuse(c,
                    "an empty signature field changed without being signed: " + describe(field_og));
    if (was_widget && (!c.after_fields.widgets.count(og) ||
                       !signature_shown_ok(c, c.whole.getObjectByObjGen(field_og), after)))
      return refuse(c,
                    "a signature widget drawn without a signature that verifies: " + describe(og));
    return worst(Level::signatures, same_but(c, before, after,
                                             {{"/V", Level::signatures},
                                              {"/AP", Level::signatures},
                                              {"/F", Level::signatures}}));
  }
  // Filling a field that is not a signature field: its value and its widgets' appearances.
  auto field = c.before_fields.other_fields.find(og);
  auto widget_field = c.before_fields.other_field_of_widget.find(og);
  if (field != c.before_fields.other_fields.end() ||
      widget_field != c.before_fields.other_field_of_widget.end()) {
    const QPDFObjGen field_og =
        field != c.before_fields.other_fields.end() ? og : widget_field->second;
    if (!c.after_fields.other_fields.count(field_og))
      return refuse(c, "a form field is no longer a field of the same kind: " + describe(field_og));
    const Level level = same_but(
        c, before, after,
        {{"/V", Level::form_filling}, {"/AP", Level::form_filling}, {"/AS", Level::form_filling}});
    if (level != Level::other) {
      const QString name = QString::fromStdString(c.before_fields.other_fields.at(field_og));
      if (!c.out.changed_fields.contains(name))
        c.out.changed_fields.append(name);
    }
    return worst(level, Level::form_filling);
  }
  if (c.field_appearances.count(og))
    return Level::form_filling;
  if (c.annotations.count(og)) {
    if (!is_plain_annotation(after))
      return refuse(c, "an annotation turned into a widget or field: " + describe(og));
    return Level::annotations;
  }
  if (c.annot_appearances.count(og))
    return Level::annotations;
  return refuse(c, describe(og) + " changed");
}

// Object numbers referred to from the signed revision's trailer, catalogue and everything
// reachable from them, including references to objects that revision does not define (a
// later revision defining them would change what those references show). An object whose
// cross-reference entry is the same in the whole file (`unchanged`) has the same body there,
// and is read from `whole`, which keeps what it parsed for the next signature: each object is
// parsed once for all the signatures of a file, and the signed revision only for the objects
// later revisions replaced.
std::set<QPDFObjGen> referenced_objects(QPDF& signed_part, QPDF& whole,
                                        const std::function<bool(QPDFObjGen)>& unchanged) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> todo{signed_part.getTrailer()};
  while (!todo.empty()) {
    QPDFObjectHandle o = todo.back();
    todo.pop_back();
    if (o.isIndirect()) {
      const QPDFObjGen og = o.getObjGen();
      if (!seen.insert(og).second)
        continue;
      o = unchanged(og) ? whole.getObjectByObjGen(og) : signed_part.getObjectByObjGen(og);
    }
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

// Signature fields signed after the revision (not document timestamps).
bool signatures_added(const Context& c) {
  for (const QPDFObjGen& og : c.after_fields.fields) {
    QPDFObjectHandle field = c.whole.getObjectByObjGen(og);
    if (!is_signed_field(field))
      continue;
    if (c.before_fields.fields.count(og) && is_signed_field(c.signed_part.getObjectByObjGen(og)))
      continue;
    if (!field.getKey("/V").getKey("/Type").isNameAndEquals("/DocTimeStamp"))
      return true;
  }
  return false;
}

RevisionChanges analyse(QPDF& whole, const QByteArray& data, qsizetype signed_end,
                        const std::map<QPDFObjGen, qsizetype>& verified_signatures) {
  RevisionChanges out;
  auto other = [&](const char* why) {
    out.level = Level::other;
    out.reason = QString::fromUtf8(why);
    return out;
  };
  // The signed part is read where it lies; `data` outlives the document made of it.
  const QByteArray head = QByteArray::fromRawData(data.constData(), signed_end);
  QPDF signed_part;
  signed_part.setSuppressWarnings(true);
  signed_part.processMemoryFile("signed revision", head.constData(), size_t(head.size()));

  // A reader starts from the trailer: a new catalogue or information dictionary is a new
  // document, whatever the old objects still say.
  if (!same_reference(signed_part.getTrailer().getKey("/Root"), whole.getTrailer().getKey("/Root")))
    return other("the trailer's /Root points to another catalogue");
  QPDFObjectHandle old_info = signed_part.getTrailer().getKey("/Info");
  if (!old_info.isNull() && !same_reference(old_info, whole.getTrailer().getKey("/Info")))
    return other("the trailer's /Info points to another dictionary");

  Context c{signed_part,
            whole,
            form_fields(signed_part),
            form_fields(whole),
            validation_data_objects(signed_part),
            {},
            {},
            {},
            {},
            {},
            {},
            verified_signatures,
            signed_end,
            out};
  QPDFObjectHandle fields = signed_part.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (fields.isIndirect())
    c.fields_array = fields.getObjGen();
  QPDFObjectHandle metadata = signed_part.getRoot().getKey("/Metadata");
  if (metadata.isIndirect() && metadata.isStream())
    c.metadata = metadata.getObjGen();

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
    if (now == xref.end() || (now->second.getType() != 1 && now->second.getType() != 2)) {
      refuse(c, "a signed object was freed: " + describe(og));
      out.level = Level::other;
      return out;
    }
  }
  auto unchanged = [&](QPDFObjGen og) {
    auto before = old_xref.find(og);
    auto now = xref.find(og);
    return before != old_xref.end() && now != xref.end() &&
           (before->second.getType() == 1 || before->second.getType() == 2) &&
           same_entry(before->second, now->second);
  };
  const std::set<QPDFObjGen> referenced = referenced_objects(signed_part, whole, unchanged);

  // The signed pages' annotations, read like the walk above.
  auto resolve = [&](QPDFObjectHandle h) {
    if (!h.isIndirect())
      return h;
    const QPDFObjGen og = h.getObjGen();
    return unchanged(og) ? whole.getObjectByObjGen(og) : signed_part.getObjectByObjGen(og);
  };
  for (QPDFObjectHandle page : page_tree_leaves(resolve(signed_part.getRoot()), resolve)) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isIndirect())
      c.annots_arrays.insert(annots.getObjGen());
    annots = resolve(annots);
    if (!annots.isArray())
      continue;
    for (QPDFObjectHandle item : annots.getArrayAsVector()) {
      if (!item.isIndirect())
        continue;
      QPDFObjectHandle a = resolve(item);
      if (!a.isDictionary())
        continue;
      if (is_plain_annotation(a)) {
        c.annotations.insert(item.getObjGen());
        appearance_objects(a, resolve, c.annot_appearances);
      } else if (c.before_fields.other_field_of_widget.count(item.getObjGen())) {
        appearance_objects(a, resolve, c.field_appearances);
      }
    }
  }

  Level level = Level::none;
  for (const auto& [og, entry] : xref) {
    if (entry.getType() != 1 && entry.getType() != 2)
      continue;
    auto generation = old_generation.find(og.getObj());
    if (generation != old_generation.end() && generation->second != og.getGen()) {
      level = refuse(c, "a signed object given another generation: " + describe(og));
      break;
    }
    auto old_entry = old_xref.find(og);
    const bool existed = generation != old_generation.end();
    if (existed && same_entry(old_entry->second, entry))
      continue; // the very body that was signed
    // Any other body must lie in the appended bytes: pointing an object at bytes inside
    // the signed part (an older body, or one never referred to) swaps what was signed.
    if (written_at(entry) < signed_end) {
      level = refuse(c, "an object pointed at other bytes inside the signed part: " + describe(og));
      break;
    }
    // New cross-reference and object streams fall under this too. A signed object is always
    // compared, whatever /Type its new body claims.
    if (!existed) {
      // A new object changes nothing by itself unless the signed revision already referred
      // to its number; otherwise it matters only through the changed objects that refer
      // to it, which are judged here.
      if (referenced.count(og)) {
        level = refuse(c, "an object the signed revision referred to was defined later: " +
                              describe(og));
        break;
      }
      continue;
    }
    QPDFObjectHandle after = whole.getObjectByObjGen(og);
    QPDFObjectHandle before = signed_part.getObjectByObjGen(og);
    if (same_object(before, after))
      continue;
    level = worst(level, change_level(c, before, after));
    if (level == Level::other)
      break;
  }
  out.level = level;
  if (level != Level::other)
    out.reason.clear();
  out.signatures_added = signatures_added(c);
  return out;
}

} // namespace

RevisionChanges changes_after(QPDF& whole, const QByteArray& data, qsizetype signed_end,
                              const std::map<QPDFObjGen, qsizetype>& verified_signatures) {
  if (signed_end <= 0 || signed_end > data.size()) {
    RevisionChanges out;
    out.level = ModificationLevel::other;
    out.reason = QStringLiteral("the signed bytes lie outside the file");
    return out;
  }
  try {
    return analyse(whole, data, signed_end, verified_signatures);
  } catch (const std::exception& e) {
    RevisionChanges out;
    out.level = ModificationLevel::other;
    out.reason =
        QStringLiteral("the signed revision cannot be read: ") + QString::fromUtf8(e.what());
    return out;
  }
}

} // namespace signing
