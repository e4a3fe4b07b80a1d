/*
 * Edits a PDF's object tree in place through qpdf: array items are erased, dictionary keys removed
 * and the outline relinked, so a change shows wherever the same object is referenced. Each public
 * function is a separate pass over the same document and returns a count or a set; the helpers
 * above them do the walking and erasing. Objects are recognised by object number, not by value.
 * The recursive walks limit their depth, because a damaged file can link objects in a circle.
 * hidden_groups has to be called before remove_hidden_groups, which takes groups out of the very
 * lists it reads.
 */
#include "core/redaction/document_scrub.h"

#include <cmath>
#include <functional>
#include <optional>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace redaction {
namespace {

// A missing key or a non-finite number reads as 0, so the result of getKey can be passed in
// unchecked.
double num(QPDFObjectHandle o) {
  return o.isNumber() && std::isfinite(o.getNumericValue()) ? o.getNumericValue() : 0.0;
}

// The comparisons are strict, so a box that only shares an edge with a mark does not count: a box
// from x 100 to 200 and a mark from 200 to 300 give ix = 200 - 200 = 0. Marks must be normalised,
// with top() the smaller y, or the differences come out wrong.
bool reaches_into(const QRectF& box, const std::vector<QRectF>& marks) {
  for (const QRectF& m : marks) {
    const double ix = std::min(m.right(), box.right()) - std::max(m.left(), box.left());
    const double iy = std::min(m.bottom(), box.bottom()) - std::max(m.top(), box.top());
    if (ix > 0 && iy > 0)
      return true;
  }
  return false;
}

// A PDF rectangle may name any two opposite corners, so they are sorted: [300 500 100 400] gives
// left 100, right 300, top() 400 and bottom() 500. With y up, top() is thus the lower edge on the
// page, as reaches_into expects.
std::optional<QRectF> rect_of(QPDFObjectHandle r) {
  if (!r.isArray() || r.getArrayNItems() != 4)
    return std::nullopt;
  const double x0 = num(r.getArrayItem(0)), y0 = num(r.getArrayItem(1));
  const double x1 = num(r.getArrayItem(2)), y1 = num(r.getArrayItem(3));
  return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)),
                QPointF(std::max(x0, x1), std::max(y0, y1)));
}

bool is_name(QPDFObjectHandle o, const char* name) { return o.isName() && o.getName() == name; }

// Drops the array's items for which `gone` answers true; returns how many went.
int filter_array(QPDFObjectHandle array, const std::function<bool(QPDFObjectHandle)>& gone) {
  // A missing key arrives here as null and means nothing to remove, so callers need no check of
  // their own.
  if (!array.isArray())
    return 0;
  int removed = 0;
  // Runs from the last item to the first, so that erasing one does not shift those still to be
  // visited.
  for (int i = array.getArrayNItems(); i-- > 0;)
    if (gone(array.getArrayItem(i))) {
      array.eraseItem(i);
      ++removed;
    }
  return removed;
}

std::vector<QPDFPageObjectHelper> pages_of(QPDF& pdf) {
  return QPDFPageDocumentHelper(pdf).getAllPages();
}

// Removes the widgets in `gone` from the field tree below `kids`; fields that had kids and
// are left without any go too.
void prune_fields(QPDFObjectHandle kids, const std::set<QPDFObjGen>& gone, int depth = 0) {
  // The depth limit ends the walk when /Kids leads back to an ancestor.
  if (!kids.isArray() || depth > 32)
    return;
  filter_array(kids, [&](QPDFObjectHandle field) {
    if (field.isIndirect() && gone.count(field.getObjGen()))
      return true;
    QPDFObjectHandle sub = field.isDictionary() ? field.getKey("/Kids") : QPDFObjectHandle();
    // The kids are pruned before the field is judged, so a parent emptied just now goes in the
    // same pass, and so on upwards. A field whose /Kids was empty from the start does not come in
    // here and stays.
    if (sub.isArray() && sub.getArrayNItems() > 0) {
      prune_fields(sub, gone, depth + 1);
      return sub.getArrayNItems() == 0;
    }
    return false;
  });
}

// Looks at the action itself only; scripts chained behind it are left to strip_next.
bool is_javascript(QPDFObjectHandle action) {
  return action.isDictionary() && is_name(action.getKey("/S"), "/JavaScript");
}

// Takes script actions out of an action's /Next chain; returns how many went.
int strip_next(QPDFObjectHandle action, int depth = 0) {
  // The action passed in is not judged here, only what follows it: callers test it with
  // is_javascript first.
  if (!action.isDictionary() || depth > 32)
    return 0;
  QPDFObjectHandle next = action.getKey("/Next");
  int removed = 0;
  if (next.isDictionary()) {
    // Removing the key cuts off the rest of the chain as well, since later actions hang on the
    // script's own /Next. The whole cut counts as one.
    if (is_javascript(next)) {
      action.removeKey("/Next");
      return 1;
    }
    return strip_next(next, depth + 1);
  }
  if (next.isArray()) {
    // Scripts go first, so the loop below descends only into the actions that stay.
    removed += filter_array(next, is_javascript);
    for (int i = 0; i < next.getArrayNItems(); ++i)
      removed += strip_next(next.getArrayItem(i), depth + 1);
  }
  return removed;
}

// An object's /A (script: removed) and /AA (removed whole); returns how many went.
int strip_actions(QPDFObjectHandle dict) {
  if (!dict.isDictionary())
    return 0;
  int removed = 0;
  if (dict.hasKey("/AA")) {
    dict.removeKey("/AA");
    ++removed;
  }
  // A script in /A takes its own /Next chain with it. For any other action only the chain is
  // searched, and a missing /A adds 0.
  QPDFObjectHandle a = dict.getKey("/A");
  if (is_javascript(a)) {
    dict.removeKey("/A");
    ++removed;
  } else {
    removed += strip_next(a);
  }
  return removed;
}

// Visits an item before its children and reads /Next only after `f` has run, so `f` may change the
// item's actions but must not relink the list. `seen` stops a circle among siblings; a circle
// through /First is stopped by the depth limit.
template <class F> void for_each_outline_item(QPDFObjectHandle first, F f, int depth = 0) {
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle item = first; item.isDictionary() && depth < 64;
       item = item.getKey("/Next")) {
    if (item.isIndirect() && !seen.insert(item.getObjGen()).second)
      break;
    f(item);
    for_each_outline_item(item.getKey("/First"), f, depth + 1);
  }
}

// Passes a parent to `f` before its kids, and inner fields as well as the widgets below them,
// since either can carry actions.
void for_each_field(QPDFObjectHandle kids, const std::function<void(QPDFObjectHandle)>& f,
                    int depth = 0) {
  if (!kids.isArray() || depth > 32)
    return;
  for (int i = 0; i < kids.getArrayNItems(); ++i) {
    QPDFObjectHandle field = kids.getArrayItem(i);
    if (!field.isDictionary())
      continue;
    f(field);
    for_each_field(field.getKey("/Kids"), f, depth + 1);
  }
}

} // namespace

// Two passes are needed because a pop-up may stand before its parent in /Annots: the first
// collects the object numbers that go, the second builds the list of what stays.
int remove_annotations_under(QPDF& pdf, QPDFObjectHandle page, const std::vector<QRectF>& marks) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray())
    return 0;
  std::set<QPDFObjGen> gone;
  std::vector<QPDFObjectHandle> list = annots.getArrayAsVector();
  for (QPDFObjectHandle a : list) {
    // A pop-up's own /Rect is not tested: it goes or stays with its parent, in the second pass.
    if (!a.isDictionary() || is_name(a.getKey("/Subtype"), "/Popup"))
      continue;
    const std::optional<QRectF> r = rect_of(a.getKey("/Rect"));
    if (r && reaches_into(*r, marks) && a.isIndirect())
      gone.insert(a.getObjGen());
  }
  if (gone.empty())
    return 0;
  // The page gets a new array instead of erasures in the old one, so another holder of the old
  // array is not affected.
  QPDFObjectHandle kept = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle a : list) {
    if (a.isIndirect() && gone.count(a.getObjGen()))
      continue;
    // A pop-up of a removed annotation shows its text: it goes with it.
    if (a.isDictionary() && is_name(a.getKey("/Subtype"), "/Popup")) {
      QPDFObjectHandle parent = a.getKey("/Parent");
      if (parent.isIndirect() && gone.count(parent.getObjGen()))
        continue;
    }
    kept.appendItem(a);
  }
  page.replaceKey("/Annots", kept);
  // A form widget is normally the same object in /Annots and in the field tree, so the collected
  // object numbers find it there too.
  QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
  if (form.isDictionary())
    prune_fields(form.getKey("/Fields"), gone);
  return int(gone.size());
}

std::set<QPDFObjGen> hidden_groups(QPDF& pdf) {
  std::set<QPDFObjGen> out;
  QPDFObjectHandle props = pdf.getRoot().getKey("/OCProperties");
  if (!props.isDictionary())
    return out;
  QPDFObjectHandle d = props.getKey("/D");
  if (!d.isDictionary())
    return out;
  // Direct objects are passed over: groups are told apart by object number, which only indirect
  // objects have.
  auto add_all = [&](QPDFObjectHandle array, std::set<QPDFObjGen>& into) {
    if (!array.isArray())
      return;
    for (int i = 0; i < array.getArrayNItems(); ++i)
      if (array.getArrayItem(i).isIndirect())
        into.insert(array.getArrayItem(i).getObjGen());
  };
  // With /BaseState /OFF a listed group is hidden unless /ON names it: groups A, B and C with /ON
  // [B] give A and C. Otherwise just the groups in /OFF are taken.
  if (is_name(d.getKey("/BaseState"), "/OFF")) {
    std::set<QPDFObjGen> on;
    add_all(d.getKey("/ON"), on);
    std::set<QPDFObjGen> all;
    add_all(props.getKey("/OCGs"), all);
    for (const QPDFObjGen& g : all)
      if (!on.count(g))
        out.insert(g);
  } else {
    add_all(d.getKey("/OFF"), out);
  }
  return out;
}

// Counts the keys removed, so one XMP stream shared by two dictionaries counts twice.
int remove_metadata(QPDF& pdf) {
  int removed = 0;
  QPDFObjectHandle trailer = pdf.getTrailer();
  if (trailer.hasKey("/Info")) {
    trailer.removeKey("/Info");
    ++removed;
  }
  QPDFObjectHandle root = pdf.getRoot();
  for (const char* key : {"/Metadata", "/PieceInfo"})
    if (root.hasKey(key)) {
      root.removeKey(key);
      ++removed;
    }
  // XMP packets of pages, forms, images and fonts tell what the document held too.
  for (QPDFObjectHandle o : pdf.getAllObjects()) {
    // The keys of an image, a form or a font program sit in its stream's dictionary. The catalogue
    // is skipped because its two keys were dealt with above.
    QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
    if (!dict.isDictionary() || dict.isDictionaryOfType("/Catalog"))
      continue;
    for (const char* key : {"/Metadata", "/PieceInfo"})
      if (dict.hasKey(key)) {
        dict.removeKey(key);
        ++removed;
      }
  }
  return removed;
}

int remove_attachments(QPDF& pdf) {
  int removed = 0;
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle names = root.getKey("/Names");
  if (names.isDictionary() && names.hasKey("/EmbeddedFiles")) {
    // Counted before the key goes, while the tree is still at hand; each name in it is one
    // attachment.
    QPDFNameTreeObjectHelper tree(names.getKey("/EmbeddedFiles"), pdf);
    for (auto it = tree.begin(); it != tree.end(); ++it)
      ++removed;
    names.removeKey("/EmbeddedFiles");
  }
  // Each of these keys counts as one, however many files it refers to.
  for (const char* key : {"/AF", "/Collection"})
    if (root.hasKey(key)) {
      root.removeKey(key);
      ++removed;
    }
  for (QPDFPageObjectHelper& page : pages_of(pdf)) {
    QPDFObjectHandle dict = page.getObjectHandle();
    if (dict.hasKey("/AF"))
      dict.removeKey("/AF");
    // Such an annotation refers to its file directly, so removing the name tree alone would not
    // reach it.
    removed += filter_array(dict.getKey("/Annots"), [](QPDFObjectHandle a) {
      return a.isDictionary() && is_name(a.getKey("/Subtype"), "/FileAttachment");
    });
  }
  return removed;
}

int remove_javascript(QPDF& pdf) {
  int removed = 0;
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle names = root.getKey("/Names");
  // The tree of document-level scripts counts as one, however many it holds.
  if (names.isDictionary() && names.hasKey("/JavaScript")) {
    names.removeKey("/JavaScript");
    ++removed;
  }
  // /OpenAction can also be a plain destination array. Neither branch touches that: it stays and
  // adds 0.
  QPDFObjectHandle open = root.getKey("/OpenAction");
  if (is_javascript(open)) {
    root.removeKey("/OpenAction");
    ++removed;
  } else {
    removed += strip_next(open);
  }
  if (root.hasKey("/AA")) {
    root.removeKey("/AA");
    ++removed;
  }
  for (QPDFPageObjectHelper& page : pages_of(pdf)) {
    QPDFObjectHandle dict = page.getObjectHandle();
    if (dict.hasKey("/AA")) {
      dict.removeKey("/AA");
      ++removed;
    }
    // A widget is normally reached twice, here and through the field tree below. The first visit
    // removes its keys, so the second finds nothing and the count is not doubled.
    QPDFObjectHandle annots = dict.getKey("/Annots");
    if (annots.isArray())
      for (int i = 0; i < annots.getArrayNItems(); ++i)
        removed += strip_actions(annots.getArrayItem(i));
  }
  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (form.isDictionary())
    for_each_field(form.getKey("/Fields"),
                   [&](QPDFObjectHandle field) { removed += strip_actions(field); });
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (outlines.isDictionary())
    for_each_outline_item(outlines.getKey("/First"),
                          [&](QPDFObjectHandle item) { removed += strip_actions(item); });
  return removed;
}

int remove_hidden_groups(QPDF& pdf, const std::set<QPDFObjGen>& groups) {
  if (groups.empty())
    return 0;
  auto listed = [&](QPDFObjectHandle o) {
    return o.isIndirect() && groups.count(o.getObjGen()) > 0;
  };
  int removed = 0;
  for (QPDFPageObjectHelper& page : pages_of(pdf))
    removed += filter_array(page.getObjectHandle().getKey("/Annots"), [&](QPDFObjectHandle a) {
      return a.isDictionary() && listed(a.getKey("/OC"));
    });
  QPDFObjectHandle props = pdf.getRoot().getKey("/OCProperties");
  if (!props.isDictionary())
    return removed;
  // The last addition to the count: the same groups leaving the configurations' lists below are
  // not counted again.
  removed += filter_array(props.getKey("/OCGs"), listed);
  // /Order nests arrays to show groups below one another and /RBGroups is an array of arrays, so
  // one recursive pruning serves both. Text labels and arrays left empty stay.
  std::function<void(QPDFObjectHandle, int)> prune_order = [&](QPDFObjectHandle array, int depth) {
    if (!array.isArray() || depth > 32)
      return;
    filter_array(array, listed);
    for (int i = 0; i < array.getArrayNItems(); ++i)
      prune_order(array.getArrayItem(i), depth + 1);
  };
  // Alternative configurations refer to the same groups as the default one, and an entry left in
  // them would point at a group that /OCGs no longer lists.
  std::vector<QPDFObjectHandle> configs = {props.getKey("/D")};
  QPDFObjectHandle more = props.getKey("/Configs");
  if (more.isArray())
    for (int i = 0; i < more.getArrayNItems(); ++i)
      configs.push_back(more.getArrayItem(i));
  for (QPDFObjectHandle config : configs) {
    if (!config.isDictionary())
      continue;
    for (const char* key : {"/ON", "/OFF", "/Locked"})
      filter_array(config.getKey(key), listed);
    prune_order(config.getKey("/Order"), 0);
    prune_order(config.getKey("/RBGroups"), 0);
    QPDFObjectHandle usage = config.getKey("/AS");
    if (usage.isArray())
      for (int i = 0; i < usage.getArrayNItems(); ++i)
        if (usage.getArrayItem(i).isDictionary())
          filter_array(usage.getArrayItem(i).getKey("/OCGs"), listed);
  }
  return removed;
}

int remove_bookmarks_into(QPDF& pdf, const std::map<QPDFObjGen, std::vector<QRectF>>& marks) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (!outlines.isDictionary() || marks.empty())
    return 0;
  // A name is looked up in the catalogue's /Dests dictionary, a string in the name tree under
  // /Names. The entry found is the destination array itself or a dictionary holding it in /D. An
  // unknown name gives no array, and the bookmark stays.
  auto named = [&](QPDFObjectHandle name) -> QPDFObjectHandle {
    QPDFObjectHandle found;
    if (name.isName()) {
      QPDFObjectHandle dests = root.getKey("/Dests");
      if (dests.isDictionary())
        found = dests.getKey(name.getName());
    } else if (name.isString()) {
      QPDFObjectHandle names = root.getKey("/Names");
      if (names.isDictionary() && names.getKey("/Dests").isDictionary()) {
        QPDFNameTreeObjectHelper tree(names.getKey("/Dests"), pdf);
        tree.findObject(name.getUTF8Value(), found);
      }
    }
    if (found.isDictionary())
      found = found.getKey("/D");
    return found;
  };
  auto into_mark = [&](QPDFObjectHandle item) {
    QPDFObjectHandle dest = item.getKey("/Dest");
    QPDFObjectHandle action = item.getKey("/A");
    // The action is consulted only when there is no /Dest.
    if (dest.isNull() && action.isDictionary() && is_name(action.getKey("/S"), "/GoTo"))
      dest = action.getKey("/D");
    if (dest.isName() || dest.isString())
      dest = named(dest);
    if (!dest.isArray() || dest.getArrayNItems() < 2)
      return false;
    QPDFObjectHandle page = dest.getArrayItem(0);
    if (!page.isIndirect())
      return false;
    auto it = marks.find(page.getObjGen());
    if (it == marks.end())
      return false;
    const std::string kind = dest.getArrayItem(1).isName() ? dest.getArrayItem(1).getName() : "";
    // /XYZ is tested at its left and top, /FitR at the centre of its rectangle: [page /FitR 100
    // 200 300 400] gives (200, 300). The other kinds give no point here, so their items stay.
    QPointF point;
    if (kind == "/XYZ" && dest.getArrayNItems() >= 4 && dest.getArrayItem(2).isNumber() &&
        dest.getArrayItem(3).isNumber())
      point = QPointF(num(dest.getArrayItem(2)), num(dest.getArrayItem(3)));
    else if (kind == "/FitR" && dest.getArrayNItems() >= 6)
      point = QPointF((num(dest.getArrayItem(2)) + num(dest.getArrayItem(4))) / 2,
                      (num(dest.getArrayItem(3)) + num(dest.getArrayItem(5))) / 2);
    else
      return false;
    for (const QRectF& m : it->second)
      if (m.contains(point))
        return true;
    return false;
  };

  int removed = 0;
  // Rebuilds the list of children of `parent`, a removed item's children taking its place;
  // returns the number of open descendants (for /Count).
  std::function<int(QPDFObjectHandle, int)> rebuild = [&](QPDFObjectHandle parent,
                                                          int depth) -> int {
    // The list is gathered in full before any link is rewritten, because gathering follows the old
    // /First and /Next. If A (with children B and C) and D are siblings and A goes, kids becomes
    // B, C, D.
    std::vector<QPDFObjectHandle> kids;
    // Shared by the nested gather calls, so an indirect item that is reachable twice is taken once
    // and a circle ends.
    std::set<QPDFObjGen> seen;
    std::function<void(QPDFObjectHandle, int)> gather = [&](QPDFObjectHandle first, int d) {
      for (QPDFObjectHandle item = first; item.isDictionary(); item = item.getKey("/Next")) {
        if (item.isIndirect() && !seen.insert(item.getObjGen()).second)
          break;
        if (d < 64 && into_mark(item)) {
          ++removed;
          gather(item.getKey("/First"), d + 1);
        } else {
          kids.push_back(item);
        }
      }
    };
    gather(parent.getKey("/First"), depth);
    int open = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
      QPDFObjectHandle k = kids[i];
      // Each link is set afresh: a child that moved up still names the removed item as /Parent,
      // and its old /Prev and /Next may lead to removed items.
      k.replaceKey("/Parent", parent);
      if (i > 0)
        k.replaceKey("/Prev", kids[i - 1]);
      else
        k.removeKey("/Prev");
      if (i + 1 < kids.size())
        k.replaceKey("/Next", kids[i + 1]);
      else
        k.removeKey("/Next");
      // A negative /Count marks a closed item, whose descendants are not visible and add nothing
      // above it. An open item with 3 visible descendants followed by a closed one gives (1 + 3) +
      // (1 + 0) = 5.
      const bool closed = num(k.getKey("/Count")) < 0;
      const int below = depth < 64 ? rebuild(k, depth + 1) : 0;
      open += 1 + (closed ? 0 : below);
    }
    // With no children left all three keys go, or the parent would still lead to removed items.
    if (kids.empty()) {
      parent.removeKey("/First");
      parent.removeKey("/Last");
      parent.removeKey("/Count");
    } else {
      parent.replaceKey("/First", kids.front());
      parent.replaceKey("/Last", kids.back());
      const bool closed = num(parent.getKey("/Count")) < 0;
      parent.replaceKey("/Count", QPDFObjectHandle::newInteger(closed ? -int(kids.size()) : open));
    }
    return open;
  };
  rebuild(outlines, 0);
  return removed;
}

} // namespace redaction
