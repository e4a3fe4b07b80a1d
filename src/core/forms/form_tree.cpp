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
    return false;
  });
  return parts.join(QLatin1Char('.'));
}

QPDFObjectHandle acroform_of(QPDF& pdf) {
  QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
  return is_dict(form) ? form : QPDFObjectHandle();
}

std::vector<QPDFObjectHandle> terminal_fields(QPDF& pdf) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle form = acroform_of(pdf);
  if (!form.isInitialized())
    return out;
  QPDFObjectHandle fields = form.getKey("/Fields");
  if (!fields.isArray())
    return out;
  std::deque<QPDFObjectHandle> work;
  for (auto& f : fields.aitems())
    work.push_back(f);
  std::set<QPDFObjGen> seen;
  int visited = 0;
  while (!work.empty() && visited < MAX_FIELD_NODES) {
    QPDFObjectHandle node = work.front();
    work.pop_front();
    ++visited;
    if (!is_dict(node))
      continue;
    // A node reached twice (a cycle, or one listed twice) is a damaged tree: it is walked once.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
      continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    // A node whose kids carry names is a parent of fields even when it declares /FT for
    // them to inherit: its kids are walked, not taken as its widgets.
    if (kids.isArray() && (!node.hasKey("/FT") || has_named_kid(kids))) {
      std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
      work.insert(work.begin(), items.begin(), items.end());
      continue;
    }
    if (!field_type(node).isEmpty())
      out.push_back(node);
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
  if (out.empty())
    out.push_back(field);
  return out;
}

QString on_state(QPDFObjectHandle widget) {
  QPDFObjectHandle ap = widget.getKey("/AP");
  if (is_dict(ap)) {
    QPDFObjectHandle normal = ap.getKey("/N");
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
    QPDFObjectHandle first = value.getArrayItem(0);
    return first.isArray() ? QString() : value_text(first);
  }
  if (value.isNumber())
    return QString::fromStdString(value.unparse());
  return {};
}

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
    if (annots.isArray())
      for (auto& a : annots.aitems())
        if (a.isIndirect())
          annots_.emplace(a.getObjGen(), int(i));
  }
}

int PageIndex::of(QPDFObjectHandle widget) const {
  QPDFObjectHandle p = widget.getKey("/P");
  if (p.isIndirect())
    if (auto it = pages_.find(p.getObjGen()); it != pages_.end())
      return it->second;
  if (widget.isIndirect())
    if (auto it = annots_.find(widget.getObjGen()); it != annots_.end())
      return it->second;
  return -1;
}

} // namespace forms
