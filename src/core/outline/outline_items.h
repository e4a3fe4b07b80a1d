// Writing a tree of outline items with qpdf: the links that make the items a tree (parent,
// first and last child, siblings, visible counts), shared by the outline written from records
// and the outline carried with copied pages. Caller holds whatever lock the QPDF needs; qpdf
// exceptions pass through.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

namespace outline {

// The items a reader shows of `nodes` with every open item's children unfolded. A node has
// `bool open` and `std::vector<Node> kids`.
template <class Node> int visible_count(const std::vector<Node>& nodes) {
  int n = 0;
  for (const Node& node : nodes)
    n += 1 + (node.open ? visible_count(node.kids) : 0);
  return n;
}

// Writes `nodes` as new indirect items of `pdf`, children of `parent`, and returns them in
// order. `fill(item, node)` puts the item's own keys (title, destination or action, colour,
// flags) after /Parent is set and before the node's kids are written; this sets /Parent,
// /First, /Last, /Count (negative for a closed item), /Prev and /Next.
template <class Node, class Fill>
std::vector<QPDFObjectHandle> write_items(QPDF& pdf, std::vector<Node>& nodes,
                                          QPDFObjectHandle parent, const Fill& fill) {
  std::vector<QPDFObjectHandle> written;
  for (Node& node : nodes) {
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Parent", parent);
    fill(item, node);
    std::vector<QPDFObjectHandle> kids = write_items(pdf, node.kids, item, fill);
    if (!kids.empty()) {
      item.replaceKey("/First", kids.front());
      item.replaceKey("/Last", kids.back());
      const int count = visible_count(node.kids);
      item.replaceKey("/Count", QPDFObjectHandle::newInteger(node.open ? count : -count));
    }
    if (!written.empty()) {
      written.back().replaceKey("/Next", item);
      item.replaceKey("/Prev", written.back());
    }
    written.push_back(item);
  }
  return written;
}

} // namespace outline
