#include "core/forms/form_tree.h"

#include "core/forms/new_fields.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <deque>
#include <set>

namespace forms {
namespace {

bool is_dict(QPDFObjectHandle h) { return h.isInitialized() && h.isDictionary(); }

// The node, then its parents, as long as each is a dictionary not met before and at most
// MAX_FIELD_LEVELS steps up.
template <class Visit> void climb(QPDFObjectHandle node, Visit visit) {
  std::set<QPDFObjGen> seen;
  // The visitor returns true to stop. A direct object has no object number to remember, so for
  // such nodes the level limit alone ends the loop.
  for (int level = 0; level <= MAX_FIELD_LEVELS && is_dict(node); ++level) {
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
      return;
    if (visit(node))
      return;
    node = node.getKey("/Parent");
  }
}

bool has_named_kid(QPDFObjectHandle kids) {
  for (auto& k : kids.aitems())
    if (is_dict(k) && k.hasKey("/T"))
      return true;
  return false;
}

} // namespace

QPDFObjectHandle inherited(QPDFObjectHandle node, const std::string& key) {
  QPDFObjectHandle found;
  climb(node, [&](QPDFObjectHandle n) {
    if (!n.hasKey(key))
      return false;
    QPDFObjectHandle v = n.getKey(key);
    // A null counts as absent, so the search goes on to the parent.
    if (v.isNull())
      return false;
    found = v;
    return true;
  });
  return found;
}

int inherited_flags(QPDFObjectHandle node) {
  QPDFObjectHandle ff = inherited(node, "/Ff");
  if (!ff.isInitialized() || !ff.isNumber())
    return 0;
  const double v = ff.getNumericValue();
  // The mask keeps the result from being negative: a /Ff of -1 reads as 0x7fffffff.
  return std::isfinite(v) ? static_cast<int>(static_cast<long long>(v) & 0x7fffffff) : 0;
}

QString field_type(QPDFObjectHandle node) {
  QPDFObjectHandle ft = inherited(node, "/FT");
  if (!ft.isInitialized() || !ft.isName())
    return {};
  return QString::fromStdString(ft.getName()).mid(1);
}

QString full_name(QPDFObjectHandle node) {
  QStringList parts;
  climb(node, [&](QPDFObjectHandle n) {
    QPDFObjectHandle t = n.getKey("/T");
    if (t.isString())
      parts.prepend(QString::fromStdString(t.getUTF8Value()));
    // The climb is not stopped early, since each ancestor may add a part: /T city under /T address
    // gives address.city, and a node without /T adds nothing.
    return false;
  });
  return parts.join(QLatin1Char('.'));
}

QPDFObjectHandle acroform_of(QPDF& pdf) {
  QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
  return is_dict(form) ? form : QPDFObjectHandle();
}

namespace {

// A widget without /T listed in place of its field (some producers put the widgets of a
// radio group into /Fields, or only into the pages' /Annots) stands for the field that owns
// it: the nearest ancestor with a /T.
QPDFObjectHandle owning_field(QPDFObjectHandle node) {
  std::set<QPDFObjGen> seen;
  for (int level = 0; level < MAX_FIELD_LEVELS && is_dict(node) && !node.hasKey("/T"); ++level) {
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
      break;
    QPDFObjectHandle parent = node.getKey("/Parent");
    if (!is_dict(parent))
      break;
    node = parent;
  }
  return node;
}

bool is_widget(QPDFObjectHandle annot) {
  return is_dict(annot) && annot.getKey("/Subtype").isNameAndEquals("/Widget");
}

} // namespace

std::vector<QPDFObjectHandle> terminal_fields(QPDF& pdf) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle form = acroform_of(pdf);
  if (!form.isInitialized())
    return out;
  QPDFObjectHandle fields = form.getKey("/Fields");
  if (!fields.isArray())
    return out;
  // Each node with whether it is a kid met while walking into a field: only nodes named
  // by /Fields or by a page's /Annots are taken for the field that owns them.
  std::deque<std::pair<QPDFObjectHandle, bool>> work;
  for (auto& f : fields.aitems())
    work.emplace_back(f, false);
  std::set<QPDFObjGen> seen;
  int visited = 0;
  auto walk = [&] {
    while (!work.empty() && visited < MAX_FIELD_NODES) {
      auto [node, is_kid] = work.front();
      work.pop_front();
      ++visited;
      if (!is_dict(node))
        continue;
      if (!is_kid)
        node = owning_field(node);
      // A node reached twice (a cycle, one listed twice, the widgets of one field) is walked
      // once.
      if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        continue;
      QPDFObjectHandle kids = node.getKey("/Kids");
      // A node whose kids carry names is a parent of fields even when it declares /FT for
      // them to inherit: its kids are walked, not taken as its widgets.
      if (kids.isArray() && (!node.hasKey("/FT") || has_named_kid(kids))) {
        std::vector<std::pair<QPDFObjectHandle, bool>> items;
        for (auto& k : kids.aitems())
          items.emplace_back(k, true);
        work.insert(work.begin(), items.begin(), items.end());
        continue;
      }
      if (!field_type(node).isEmpty())
        out.push_back(node);
    }
  };
  walk();
  // Widgets of the pages whose field /Fields does not reach are fields of the form all the
  // same (readers show and fill them): they come after the tree, in page order.
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray())
      continue;
    for (auto& a : annots.aitems()) {
      if (!is_widget(a) || visited >= MAX_FIELD_NODES)
        continue;
      const QPDFObjectHandle owner = owning_field(a);
      if (owner.isIndirect() && seen.count(owner.getObjGen()))
        continue;
      work.emplace_back(a, false);
      walk();
    }
  }
  return out;
}

QSet<QString> document_field_names(QPDF& pdf) {
  QStringList names;
  for (const QPDFObjectHandle& field : terminal_fields(pdf))
    names << full_name(field);
  return names_with_parents(names);
}

std::vector<QPDFObjectHandle> widgets_of(QPDFObjectHandle field) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle kids = field.getKey("/Kids");
  if (kids.isArray())
    for (auto& k : kids.aitems())
      if (is_dict(k) && !k.hasKey("/T"))
        out.push_back(k);
  // A field merged with its only widget has no such kids; this way the result is never empty.
  if (out.empty())
    out.push_back(field);
  return out;
}

QString on_state(QPDFObjectHandle widget) {
  QPDFObjectHandle ap = widget.getKey("/AP");
  if (is_dict(ap)) {
    QPDFObjectHandle normal = ap.getKey("/N");
    // getKeys is sorted, so among several on-states the first by name wins.
    if (is_dict(normal) && !normal.isStream())
      for (const std::string& key : normal.getKeys())
        if (key != "/Off")
          return QString::fromStdString(key).mid(1);
  }
  return QStringLiteral("Yes");
}

QString value_text(QPDFObjectHandle value) {
  if (!value.isInitialized())
    return {};
  if (value.isString())
    return QString::fromStdString(value.getUTF8Value());
  if (value.isName())
    return QString::fromStdString(value.getName()).mid(1);
  if (value.isArray() && value.getArrayNItems() > 0) {
    // Only one level is opened: an array whose first element is an array gives empty text, so
    // nesting cannot recurse further.
    QPDFObjectHandle first = value.getArrayItem(0);
    return first.isArray() ? QString() : value_text(first);
  }
  if (value.isNumber())
    return QString::fromStdString(value.unparse());
  return {};
}

// The corners are stored in the order given, not sorted. After a false return `out` may be partly
// filled and must not be used.
bool read_rect(QPDFObjectHandle widget, double out[4]) {
  QPDFObjectHandle r = widget.getKey("/Rect");
  if (!r.isArray() || r.getArrayNItems() != 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle v = r.getArrayItem(i);
    if (!v.isNumber())
      return false;
    out[i] = v.getNumericValue();
    if (!std::isfinite(out[i]))
      return false;
  }
  return true;
}

PageIndex::PageIndex(QPDF& pdf) {
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  for (size_t i = 0; i < pages.size(); ++i) {
    pages_.emplace(pages[i].getObjGen(), int(i));
    QPDFObjectHandle annots = pages[i].getKey("/Annots");
    // emplace keeps the first entry, so a widget listed by two pages belongs to the earlier one.
    // Direct annotations have no object number and are not indexed.
    if (annots.isArray())
      for (auto& a : annots.aitems())
        if (a.isIndirect())
          annots_.emplace(a.getObjGen(), int(i));
  }
}

int PageIndex::of(QPDFObjectHandle widget) const {
  QPDFObjectHandle p = widget.getKey("/P");
  // /P counts only if it names a page of this document; otherwise the /Annots index decides.
  if (p.isIndirect())
    if (auto it = pages_.find(p.getObjGen()); it != pages_.end())
      return it->second;
  if (widget.isIndirect())
    if (auto it = annots_.find(widget.getObjGen()); it != annots_.end())
      return it->second;
  return -1;
}

} // namespace forms
