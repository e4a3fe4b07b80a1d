#include "core/document/page_tree.h"

#include "core/document/qpdf_io.h"

#include <QStringList>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <vector>

namespace {

// The pages under `node` as qpdf's walk counts them (a dictionary kid with /Kids is a node,
// any other dictionary kid a page), or -1 as soon as some node on the way miscounts. qpdf has
// already refused a tree with a loop; the depth bound keeps this walk finite regardless.
long long true_count(QPDFObjectHandle node, std::set<QPDFObjGen>& nodes, int depth) {
  if (depth > 256 || (node.isIndirect() && !nodes.insert(node.getObjGen()).second))
    return -1;
  QPDFObjectHandle kids = node.getKey("/Kids");
  long long pages = 0;
  const int n = kids.isArray() ? kids.getArrayNItems() : 0;
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (!kid.isDictionary())
      continue;
    if (!kid.hasKey("/Kids")) {
      ++pages;
      continue;
    }
    const long long under = true_count(kid, nodes, depth + 1);
    if (under < 0)
      return -1;
    pages += under;
  }
  QPDFObjectHandle count = node.getKey("/Count");
  return count.isInteger() && count.getIntValue() == pages ? pages : -1;
}

bool is_node(QPDFObjectHandle object) {
  if (object.hasKey("/Kids"))
    return true;
  QPDFObjectHandle type = object.getKey("/Type");
  return type.isName() && type.getName() == "/Pages";
}

bool is_page(QPDFObjectHandle object) {
  QPDFObjectHandle type = object.getKey("/Type");
  return type.isName() && type.getName() == "/Page" && !object.hasKey("/Kids");
}

// What a walk that knows the children of every node finds again.
struct Recovery {
  std::map<QPDFObjGen, std::vector<QPDFObjectHandle>> children; // by /Parent, in number order
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> pages;
};

// The pages under `node`: its /Kids where it has an array, else the objects naming it as their
// /Parent. Each object is taken once, so a loop or a page listed twice cannot repeat.
void collect(QPDFObjectHandle node, Recovery& r, int depth) {
  if (depth > 256)
    return;
  QPDFObjectHandle kids = node.getKey("/Kids");
  std::vector<QPDFObjectHandle> list;
  if (kids.isArray())
    list = kids.getArrayAsVector();
  else if (const auto it = r.children.find(node.getObjGen()); it != r.children.end())
    list = it->second;
  for (QPDFObjectHandle kid : list) {
    if (!kid.isDictionary() || (kid.isIndirect() && !r.seen.insert(kid.getObjGen()).second))
      continue;
    if (is_node(kid))
      collect(kid, r, depth + 1);
    else if (!kids.isArray() ? is_page(kid) : true)
      r.pages.push_back(kid);
  }
}

// The attributes a page may inherit, looked up along its own /Parent chain.
void carry_inherited(QPDFObjectHandle page) {
  static const char* const keys[] = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};
  for (const char* key : keys) {
    if (page.hasKey(key))
      continue;
    std::set<QPDFObjGen> up;
    for (QPDFObjectHandle node = page.getKey("/Parent"); node.isDictionary();
         node = node.getKey("/Parent")) {
      if (node.isIndirect() && !up.insert(node.getObjGen()).second)
        break;
      if (node.hasKey(key)) {
        page.replaceKey(key, node.getKey(key).shallowCopy());
        break;
      }
    }
  }
}

} // namespace

const char* const RECOVERED_PAGES_WARNING =
    "page tree damaged: pages recovered from the objects that name its nodes as their /Parent";

int recover_lost_pages(QPDF& pdf) {
  try {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary() || !root.isIndirect())
      return 0;
    QPDFObjectHandle claimed = root.getKey("/Count");
    const bool kids_lost = !root.getKey("/Kids").isArray();
    if (!kids_lost) {
      // A sound tree costs nothing more here; a repaired one is walked once (its readers
      // walk it anyway).
      if (!pdf.anyWarnings() || !claimed.isInteger() || claimed.getIntValue() <= 0)
        return 0;
      if (static_cast<long long>(pdf.getAllPages().size()) >= claimed.getIntValue())
        return 0;
    }
    const size_t walked = kids_lost ? 0 : pdf.getAllPages().size();
    Recovery r;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
      if (!object.isDictionary())
        continue;
      QPDFObjectHandle parent = object.getKey("/Parent");
      if (parent.isIndirect() && (is_page(object) || is_node(object)))
        r.children[parent.getObjGen()].push_back(object);
    }
    r.seen.insert(root.getObjGen());
    collect(root, r, 0);
    if (r.pages.size() <= walked)
      return 0;
    for (QPDFObjectHandle page : r.pages) {
      carry_inherited(page);
      page.replaceKey("/Parent", root);
    }
    root.replaceKey("/Kids", QPDFObjectHandle::newArray(r.pages));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(r.pages.size())));
    pdf.updateAllPagesCache();
    pdf.warn(qpdf_e_damaged_pdf, "", 0, RECOVERED_PAGES_WARNING);
    return static_cast<int>(r.pages.size());
  } catch (...) {
    return 0;
  }
}

bool page_counts_true(QPDF& pdf) {
  // The walk first: it is what the counts are measured against, and it mends what it can
  // (a page listed twice becomes a copy in its second place) before they are.
  const size_t pages = pdf.getAllPages().size();
  std::set<QPDFObjGen> nodes;
  return true_count(pdf.getRoot().getKey("/Pages"), nodes, 0) == static_cast<long long>(pages);
}

bool mend_page_counts(QPDF& pdf) {
  if (page_counts_true(pdf))
    return false;
  pdf.pushInheritedAttributesToPage();
  const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  for (QPDFObjectHandle page : pages)
    page.replaceKey("/Parent", root);
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
  return true;
}

std::optional<QByteArray> mended_page_tree_copy(const QString& path, const QString& password) {
  try {
    std::unique_ptr<QPDF> pdf = open_qpdf_file(path, password, /*push_inherited*/ false);
    // Opening found lost pages again: the file itself shows another reader fewer pages.
    const bool recovered =
        take_warnings(*pdf).contains(QString::fromLatin1(RECOVERED_PAGES_WARNING));
    if (!mend_page_counts(*pdf) && !recovered)
      return std::nullopt;
    return write_qpdf(*pdf);
  } catch (...) {
    return std::nullopt;
  }
}
