#include "core/document/page_tree.h"

#include "core/document/qpdf_io.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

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

} // namespace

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
    if (!mend_page_counts(*pdf))
      return std::nullopt;
    return write_qpdf(*pdf);
  } catch (...) {
    return std::nullopt;
  }
}
