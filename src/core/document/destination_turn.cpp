// Destinations follow their page through normalization: a view saved as "this point of
// page 3" must still show that point once page 3 has lost its /Rotate and box offset.
#include "core/document/normalize.h"
#include "core/document/qpdf_io.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <set>

namespace {

class DestinationMover {
public:
  DestinationMover(QPDF& pdf, const std::map<QPDFObjGen, PageTurn>& turns)
      : pdf_(pdf), turns_(turns) {}

  void run() {
    QPDFObjectHandle root = pdf_.getRoot();
    QPDFObjectHandle outlines = root.getKey("/Outlines");
    if (outlines.isDictionary())
      outline(outlines.getKey("/First"), 0);
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary() && names.getKey("/Dests").isDictionary())
      for (auto& [name, value] : QPDFNameTreeObjectHelper(names.getKey("/Dests"), pdf_))
        value_dest(value);
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary())
      for (const std::string& key : dests.getKeys())
        value_dest(dests.getKey(key));
    holder(root, "/OpenAction");
    for (QPDFObjectHandle page : pdf_.getAllPages()) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray())
        continue;
      for (QPDFObjectHandle annot : annots.getArrayAsVector())
        if (annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Link")) {
          holder(annot, "/Dest");
          holder(annot, "/A");
        }
    }
  }

private:
  // An outline item, a link or the catalogue: its destination or its GoTo action.
  void holder(QPDFObjectHandle obj, const char* key) {
    // Of the actions only /GoTo is followed: the /D of a remote action refers to pages of another
    // file and has to stay as it is.
    QPDFObjectHandle v = obj.getKey(key);
    if (v.isArray())
      move(v);
    else if (v.isDictionary() && v.getKey("/S").isNameAndEquals("/GoTo"))
      move(v.getKey("/D"));
  }

  void value_dest(QPDFObjectHandle value) {
    if (value.isArray())
      move(value);
    else if (value.isDictionary())
      move(value.getKey("/D"));
  }

  void outline(QPDFObjectHandle item, int depth) {
    // Siblings are walked in this loop and children by recursion, so a long flat outline uses no
    // extra stack. The depth limit bounds the nesting, and the set of seen items ends a chain that
    // loops back on itself.
    while (item.isDictionary() && depth < 64) {
      if (item.isIndirect() && !seen_items_.insert(item.getObjGen()).second)
        return;
      holder(item, "/Dest");
      holder(item, "/A");
      outline(item.getKey("/First"), depth + 1);
      item = item.getKey("/Next");
    }
  }

  void move(QPDFObjectHandle dest) {
    if (!dest.isArray() || dest.getArrayNItems() < 2)
      return;
    QPDFObjectHandle page = dest.getArrayItem(0);
    if (!page.isIndirect())
      return;
    const auto it = turns_.find(page.getObjGen());
    if (it == turns_.end())
      return;
    // A direct array has no identity of its own: it is reached once, from its holder.
    if (dest.isIndirect() && !seen_dests_.insert(dest.getObjGen()).second)
      return;
    const PageMatrix& m = it->second.matrix;
    const bool quarter = it->second.rotation == 90 || it->second.rotation == 270;
    const std::string kind =
        dest.getArrayItem(1).isName() ? dest.getArrayItem(1).getName() : std::string();
    std::vector<QPDFObjectHandle> items = dest.getArrayAsVector();
    const auto num = [&](size_t i, bool& known) {
      known = i < items.size() && items[i].isNumber();
      return known ? items[i].getNumericValue() : 0.0;
    };
    const auto put = [](bool known, double v) {
      return known ? pdf_number(v) : QPDFObjectHandle::newNull();
    };
    if (kind == "/XYZ") {
      bool kx = false, ky = false;
      const double x = num(2, kx), y = num(3, ky);
      // A coordinate of the result is known when the ones it is made of are.
      const bool nx = (m.a == 0 || kx) && (m.c == 0 || ky);
      const bool ny = (m.b == 0 || kx) && (m.d == 0 || ky);
      items.resize(std::max<size_t>(items.size(), 5), QPDFObjectHandle::newNull());
      items[2] = put(nx, m.a * x + m.c * y + m.e);
      items[3] = put(ny, m.b * x + m.d * y + m.f);
    } else if (kind == "/FitR" && items.size() >= 6) {
      bool k[4];
      const double x0 = num(2, k[0]), y0 = num(3, k[1]), x1 = num(4, k[2]), y1 = num(5, k[3]);
      if (!(k[0] && k[1] && k[2] && k[3]))
        return;
      const double xa = m.a * x0 + m.c * y0 + m.e, ya = m.b * x0 + m.d * y0 + m.f;
      const double xb = m.a * x1 + m.c * y1 + m.e, yb = m.b * x1 + m.d * y1 + m.f;
      items[2] = pdf_number(std::min(xa, xb));
      items[3] = pdf_number(std::min(ya, yb));
      items[4] = pdf_number(std::max(xa, xb));
      items[5] = pdf_number(std::max(ya, yb));
    } else if (kind == "/FitH" || kind == "/FitBH" || kind == "/FitV" || kind == "/FitBV") {
      const bool horizontal = kind == "/FitH" || kind == "/FitBH";
      const bool bounded = kind == "/FitBH" || kind == "/FitBV";
      bool known = false;
      const double v = num(2, known);
      // The given coordinate is a line of the old page: y for …H, x for …V.
      const double x = horizontal ? 0 : v, y = horizontal ? v : 0;
      const double nx = m.a * x + m.c * y + m.e, ny = m.b * x + m.d * y + m.f;
      const bool new_horizontal = quarter ? !horizontal : horizontal;
      std::string new_kind =
          new_horizontal ? (bounded ? "/FitBH" : "/FitH") : (bounded ? "/FitBV" : "/FitV");
      items.resize(std::max<size_t>(items.size(), 3), QPDFObjectHandle::newNull());
      items[1] = QPDFObjectHandle::newName(new_kind);
      items[2] = put(known, new_horizontal ? ny : nx);
    } else {
      return; // /Fit, /FitB: nothing page-relative to move
    }
    // A destination shorter than its kind needs ([page /XYZ], [page /FitH]) grows: the
    // values it lacked are nulls, "unchanged", as a reader takes missing ones.
    const size_t present = static_cast<size_t>(dest.getArrayNItems());
    for (size_t i = 1; i < items.size(); ++i) {
      if (i < present)
        dest.setArrayItem(static_cast<int>(i), items[i]);
      else
        dest.appendItem(items[i]);
    }
  }

  QPDF& pdf_;
  const std::map<QPDFObjGen, PageTurn>& turns_;
  std::set<QPDFObjGen> seen_items_, seen_dests_;
};

} // namespace

// Call this once per set of turns: the matrices start from the old page space, and a second call
// would apply them again.
void transform_destinations(QPDF& pdf, const std::map<QPDFObjGen, PageTurn>& turns) {
  if (turns.empty())
    return;
  qpdf_guard([&] { DestinationMover(pdf, turns).run(); });
}
