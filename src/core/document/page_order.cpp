/*
 * Reorders and inserts pages by writing the page tree's /Kids in one go instead of moving pages
 * singly. Insertion first appends the pages through qpdf, then rotates them into place, and falls
 * back to qpdf's own moves if the tree is not flat.
 */
#include "core/document/page_order.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>

bool replace_page_list(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages) {
  const std::vector<QPDFObjectHandle>& current = pdf.getAllPages();
  if (current.empty())
    return false;
  // qpdf flattens the tree for its own page operations; a flat tree's /Kids is the page list.
  QPDFObjectHandle first = current.front();
  pdf.findPage(first);
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle kids = root.getKey("/Kids");
  if (!kids.isArray() || kids.getArrayNItems() != static_cast<int>(current.size()))
    return false;
  // Only a /Kids that matches qpdf's page list entry by entry may be overwritten; otherwise it
  // could hold intermediate nodes. /Parent is not written here, so the given pages must already
  // hang from this root.
  for (size_t k = 0; k < current.size(); ++k)
    if (kids.getArrayItem(static_cast<int>(k)).getObjGen() != current[k].getObjGen())
      return false;
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
  // qpdf keeps its own list of pages, which would still show the old order after this direct edit.
  pdf.updateAllPagesCache();
  return true;
}

std::vector<QPDFObjectHandle> insert_pages_at(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                              int at) {
  const size_t before = pdf.getAllPages().size();
  std::vector<QPDFObjectHandle> copies;
  copies.reserve(pages.size());
  try {
    for (const QPDFObjectHandle& page : pages) {
      pdf.addPage(page, false);
      copies.push_back(pdf.getAllPages().back());
    }
  } catch (...) {
    // The new pages are the last ones, so removing as many from the end as were added restores the
    // old list.
    for (size_t k = 0; k < copies.size(); ++k)
      pdf.removePage(pdf.getAllPages().back());
    throw;
  }
  if (static_cast<size_t>(at) >= before || copies.empty())
    return copies;
  std::vector<QPDFObjectHandle> order = pdf.getAllPages();
  // With 5 pages, at = 2 and two copies, 0 1 2 3 4 a b becomes 0 1 a b 2 3 4.
  std::rotate(order.begin() + at, order.begin() + static_cast<long>(before), order.end());
  if (!replace_page_list(pdf, order)) {
    // A tree qpdf left of several levels: moved into place one page at a time.
    for (size_t k = 0; k < copies.size(); ++k) {
      QPDFObjectHandle page = copies[k];
      pdf.removePage(page);
      pdf.addPageAt(page, true, pdf.getAllPages().at(static_cast<size_t>(at) + k));
    }
  }
  return copies;
}
