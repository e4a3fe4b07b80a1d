// The outline and the named destinations carried with copied pages.
#include "core/document/carry_internal.h"

#include "core/outline/outline_items.h"

#include <functional>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <set>

namespace carry {

// Writing the value out and parsing it again yields an object that belongs to no document, so it
// can be placed in the target. The binary form writes strings as hex, so bytes that are not text
// come through unchanged.
QPDFObjectHandle detached(QPDFObjectHandle scalar) {
  return QPDFObjectHandle::parse(scalar.unparseBinary());
}

QPDFObjectHandle copy_in(QPDF& target, QPDF& source, QPDFObjectHandle obj) {
  if (obj.isNull())
    return QPDFObjectHandle::newNull();
  if (obj.isScalar() && !obj.isIndirect())
    return detached(obj);
  // copyForeignObject takes indirect objects only, so a direct array or dictionary is first given
  // an object number. That adds an object to the source document in memory.
  if (!obj.isIndirect())
    obj = source.makeIndirectObject(obj);
  return target.copyForeignObject(obj);
}

// Accepts both forms a named destination may take, the bare array and a dictionary holding it
// under /D; anything else becomes null, which remap_dest passes on as null.
QPDFObjectHandle explicit_dest(QPDFObjectHandle value) {
  if (value.isArray())
    return value;
  if (value.isDictionary() && value.getKey("/D").isArray())
    return value.getKey("/D");
  return QPDFObjectHandle::newNull();
}

// Swaps the source page at the head of a destination for its copy and keeps the view: [source page
// /XYZ 0 700 null] becomes [copied page /XYZ 0 700 null]. Null tells the caller to drop the
// destination: it was no array, was empty, named its page by something other than a reference, or
// pointed at a page outside `pages`.
QPDFObjectHandle remap_dest(QPDFObjectHandle dest, const PageMap& pages) {
  if (!dest.isArray() || dest.getArrayNItems() < 1)
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle page = dest.getArrayItem(0);
  if (!page.isIndirect())
    return QPDFObjectHandle::newNull();
  const auto it = pages.find(page.getObjGen());
  if (it == pages.end())
    return QPDFObjectHandle::newNull();
  std::vector<QPDFObjectHandle> items{it->second};
  for (int i = 1; i < dest.getArrayNItems(); ++i) {
    QPDFObjectHandle v = dest.getArrayItem(i);
    // The view parameters are names, numbers and nulls; anything else is not a destination.
    items.push_back(v.isScalar() && !v.isIndirect() ? detached(v) : QPDFObjectHandle::newNull());
  }
  return QPDFObjectHandle::newArray(items);
}

std::string unique_name(const std::string& base, std::map<std::string, int>& counters,
                        const std::function<bool(const std::string&)>& taken) {
  if (!taken(base))
    return base;
  std::string name;
  do {
    // The counter for each base outlives the call, so a later clash goes on from the last number
    // tried. With "intro" and "intro_1" taken, the first call tries 1 and then returns "intro_2".
    name = base + "_" + std::to_string(++counters[base]);
  } while (taken(name));
  return name;
}

namespace {

// One outline item that survives the copy, held apart from both documents until the whole tree is
// known. `item` still belongs to the source, while `dest` already points into the target.
struct Node {
  QPDFObjectHandle item; // the source item (colour, flags, action)
  std::string title;
  QPDFObjectHandle dest; // target-side explicit destination, or null
  bool open = false;
  std::vector<Node> kids;
};

// Bounds the recursion of collect: top-level items are depth 0, and whatever lies below depth 64
// is left out.
constexpr int max_outline_depth = 64;

bool is_goto(QPDFObjectHandle action) {
  return action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo");
}

// Builds the surviving tree in source order. Children are collected before their parent is judged,
// because a parent that goes hands them to its own level in `out`. `seen` is shared by the whole
// walk, so an indirect item reached twice is taken once.
void collect(std::vector<QPDFOutlineObjectHelper> items, const PageMap& pages, int depth,
             std::set<QPDFObjGen>& seen, std::vector<Node>& out) {
  if (depth > max_outline_depth)
    return;
  for (QPDFOutlineObjectHelper& item : items) {
    QPDFObjectHandle obj = item.getObjectHandle();
    if (obj.isIndirect() && !seen.insert(obj.getObjGen()).second)
      continue; // a loop in a damaged outline
    std::vector<Node> kids;
    collect(item.getKids(), pages, depth + 1, seen, kids);
    QPDFObjectHandle dest = item.getDest();
    QPDFObjectHandle action = obj.getKey("/A");
    // Looks at the keys as well as the resolved destination: an item whose name resolves to
    // nothing still counts as pointing at a page, so it is dropped below instead of being kept as
    // a plain heading.
    const bool points_at_page = dest.isArray() || obj.hasKey("/Dest") || is_goto(action);
    // A positive /Count marks an item shown expanded; zero, negative or absent means closed.
    Node node{obj, item.getTitle(), QPDFObjectHandle::newNull(), item.getCount() > 0, {}};
    if (points_at_page) {
      node.dest = remap_dest(explicit_dest(dest), pages);
      if (node.dest.isNull()) {
        // Its page was not copied: the item goes, its children take its place.
        for (Node& k : kids)
          out.push_back(std::move(k));
        continue;
      }
    } else if (!action.isDictionary() && kids.empty()) {
      continue; // a heading with nothing left under it
    }
    node.kids = std::move(kids);
    out.push_back(std::move(node));
  }
}

// Writes the nodes as children of `parent`; returns the new items in order.
std::vector<QPDFObjectHandle> write_nodes(QPDF& target, QPDF& source, std::vector<Node>& nodes,
                                          QPDFObjectHandle parent) {
  return outline::write_items(target, nodes, parent, [&](QPDFObjectHandle item, Node& node) {
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(node.title));
    // A remapped destination is written as /Dest even if it came from a GoTo action, so the /A
    // branch only sees other actions; a GoTo that could not be remapped never became a node.
    if (!node.dest.isNull())
      item.replaceKey("/Dest", node.dest);
    else if (node.item.getKey("/A").isDictionary())
      item.replaceKey("/A", copy_in(target, source, node.item.getKey("/A")));
    for (const char* key : {"/C", "/F"}) {
      QPDFObjectHandle v = node.item.getKey(key);
      if (v.isInteger() || (v.isArray() && v.getArrayNItems() == 3))
        item.replaceKey(key, QPDFObjectHandle::parse(v.unparseResolved()));
    }
  });
}

} // namespace

// Appends the surviving source items after whatever outline the target already has, so carrying
// several documents one after another keeps them all.
void carry_outline(QPDF& target, QPDF& source, const PageMap& pages) {
  QPDFOutlineDocumentHelper helper(source);
  if (!helper.hasOutlines())
    return;
  std::vector<Node> nodes;
  std::set<QPDFObjGen> seen;
  collect(helper.getTopLevelOutlines(), pages, 0, seen, nodes);
  // Leaves before the target is touched, so no empty /Outlines is created; the front() and back()
  // calls below also rely on at least one node.
  if (nodes.empty())
    return;
  QPDFObjectHandle root = target.getRoot();
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (!outlines.isDictionary()) {
    outlines = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    root.replaceKey("/Outlines", outlines);
  }
  std::vector<QPDFObjectHandle> items = write_nodes(target, source, nodes, outlines);
  QPDFObjectHandle last = outlines.getKey("/Last");
  // Existing items are linked both ways with the new ones. Unless /First and /Last are both
  // present there is no chain to extend, and the new items become the whole list.
  if (last.isDictionary() && outlines.getKey("/First").isDictionary()) {
    last.replaceKey("/Next", items.front());
    items.front().replaceKey("/Prev", last);
  } else {
    outlines.replaceKey("/First", items.front());
  }
  outlines.replaceKey("/Last", items.back());
  QPDFObjectHandle count = outlines.getKey("/Count");
  // A missing or negative count starts from zero; a target showing 3 items that gains 2 visible
  // ones ends with /Count 5.
  const long long before = count.isInteger() ? std::max(0LL, count.getIntValue()) : 0;
  outlines.replaceKey("/Count",
                      QPDFObjectHandle::newInteger(before + outline::visible_count(nodes)));
}

namespace {

// The name a link of a copied page jumps to, when it jumps by name: its /Dest or the /D of
// its GoTo action, with the key that holds it.
QPDFObjectHandle link_name(QPDFObjectHandle annot, QPDFObjectHandle& holder) {
  // `holder` receives the dictionary that has to be rewritten for a rename, and it stays
  // uninitialized when the annotation jumps nowhere. /Dest is looked at before the action.
  if (annot.hasKey("/Dest")) {
    holder = annot;
    return annot.getKey("/Dest");
  }
  QPDFObjectHandle action = annot.getKey("/A");
  if (is_goto(action)) {
    holder = action;
    return action.getKey("/D");
  }
  return QPDFObjectHandle::newNull();
}

// Points the links of the copied pages at the new names. String destinations live in the name tree
// and name destinations in the catalogue's /Dests, so each kind has its own map: the same text may
// be renamed in one and not in the other.
void rename_links(const std::vector<CopiedPage>& copied,
                  const std::map<std::string, std::string>& strings,
                  const std::map<std::string, std::string>& names) {
  if (strings.empty() && names.empty())
    return;
  for (CopiedPage page : copied) {
    QPDFObjectHandle annots = page.target_page.getKey("/Annots");
    if (!annots.isArray())
      continue;
    for (QPDFObjectHandle annot : annots.getArrayAsVector()) {
      if (!annot.isDictionary())
        continue;
      QPDFObjectHandle holder;
      QPDFObjectHandle dest = link_name(annot, holder);
      // The holder is either the annotation, which has /Dest, or its GoTo action, which keeps the
      // name under /D.
      const char* key = holder.isDictionary() && holder.hasKey("/Dest") ? "/Dest" : "/D";
      if (dest.isString()) {
        const auto it = strings.find(dest.getUTF8Value());
        if (it != strings.end())
          holder.replaceKey(key, QPDFObjectHandle::newUnicodeString(it->second));
      } else if (dest.isName()) {
        const auto it = names.find(dest.getName());
        if (it != names.end())
          holder.replaceKey(key, QPDFObjectHandle::newName(it->second));
      }
    }
  }
}

} // namespace

// Carries both kinds of named destination, the /Names tree and the older /Dests dictionary,
// leaving out those whose page was not copied. A name already used in the target gets a suffix,
// and the links follow at the end.
void carry_named_dests(QPDF& target, QPDF& source, const PageMap& pages,
                       const std::vector<CopiedPage>& copied) {
  std::map<std::string, std::string> renamed_strings, renamed_names;
  QPDFObjectHandle source_names = source.getRoot().getKey("/Names");
  QPDFObjectHandle tree_root =
      source_names.isDictionary() ? source_names.getKey("/Dests") : QPDFObjectHandle::newNull();
  if (tree_root.isDictionary()) {
    QPDFNameTreeObjectHelper from(tree_root, source);
    QPDFObjectHandle root = target.getRoot();
    QPDFObjectHandle names = root.getKey("/Names");
    if (!names.isDictionary()) {
      names = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Names", names);
    }
    if (!names.getKey("/Dests").isDictionary())
      names.replaceKey("/Dests", QPDFNameTreeObjectHelper::newEmpty(target).getObjectHandle());
    QPDFNameTreeObjectHelper to(names.getKey("/Dests"), target);
    std::map<std::string, int> counters;
    for (auto& [name, value] : from) {
      QPDFObjectHandle dest = remap_dest(explicit_dest(value), pages);
      if (dest.isNull())
        continue;
      // Checked against the live target tree, so a name clashes with entries that were there
      // before as well as with those inserted earlier in this loop.
      const std::string key =
          unique_name(name, counters, [&](const std::string& n) { return to.hasName(n); });
      // Only changed names are recorded: if the target already has "intro", the entry goes in as
      // "intro_1" and links to "intro" are rewritten to match.
      if (key != name)
        renamed_strings[name] = key;
      to.insert(key, dest);
    }
  }
  QPDFObjectHandle old_style = source.getRoot().getKey("/Dests");
  if (old_style.isDictionary()) {
    QPDFObjectHandle root = target.getRoot();
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (!dests.isDictionary()) {
      dests = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Dests", dests);
    }
    std::map<std::string, int> counters;
    // These keys keep their leading slash, so "/Fig" becomes "/Fig_1"; getName in rename_links
    // returns the same form, which lets the lookup match.
    for (const std::string& name : old_style.getKeys()) {
      QPDFObjectHandle dest = remap_dest(explicit_dest(old_style.getKey(name)), pages);
      if (dest.isNull())
        continue;
      const std::string key =
          unique_name(name, counters, [&](const std::string& n) { return dests.hasKey(n); });
      if (key != name)
        renamed_names[name] = key;
      dests.replaceKey(key, dest);
    }
  }
  // Runs last because it needs both maps complete.
  rename_links(copied, renamed_strings, renamed_names);
}

} // namespace carry
