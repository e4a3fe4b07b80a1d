/*
 * Turns a PDF's bookmark tree into nested QVariantMap records and writes edited records back.
 * Reading goes through Reader, which makes a record of an item and recurses into its kids; writing
 * sends the records through Planner, which checks them and builds a tree of Node values, and only
 * then are new items linked under a fresh /Outlines dictionary. Both directions share the table of
 * destination kinds and the map from page object to page index. with_outline() joins the two for a
 * PDF in memory, translating item ids first when the outline was read from a differently numbered
 * document.
 */
#include "core/outline/outline.h"

#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/outline/outline_items.h"
#include "core/platform/errors.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <set>

namespace outline {
namespace {

// Depth counts from 0 at the top level, so Reader::items takes in depths 0 to 63 and returns an
// empty list at 64.
constexpr int max_depth = 64;

// The numbers each kind of destination carries after its name, in the array's order.
const std::map<QString, QStringList>& kind_parameters() {
  // The order of the names matters: name i stands at array element i + 2, after the page and the
  // kind. Reader and Planner both rely on it, so a change here alters what is read and what is
  // written.
  static const std::map<QString, QStringList> table = {
      {QStringLiteral("XYZ"),
       {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("zoom")}},
      {QStringLiteral("Fit"), {}},
      {QStringLiteral("FitB"), {}},
      {QStringLiteral("FitH"), {QStringLiteral("top")}},
      {QStringLiteral("FitBH"), {QStringLiteral("top")}},
      {QStringLiteral("FitV"), {QStringLiteral("left")}},
      {QStringLiteral("FitBV"), {QStringLiteral("left")}},
      {QStringLiteral("FitR"),
       {QStringLiteral("left"), QStringLiteral("bottom"), QStringLiteral("right"),
        QStringLiteral("top")}},
  };
  return table;
}

// Indices count from 0 in document order. emplace keeps the first index should the same object
// come up twice.
std::map<QPDFObjGen, int> page_indices(QPDF& pdf) {
  std::map<QPDFObjGen, int> indices;
  int i = 0;
  for (QPDFObjectHandle page : pdf.getAllPages())
    indices.emplace(page.getObjGen(), i++);
  return indices;
}

// The explicit destination a destination value stands for: the array itself or the /D of a
// dictionary (as named destinations are often stored).
QPDFObjectHandle explicit_of(QPDFObjectHandle value) {
  // A dictionary without /D yields null here, and so does a name or string that was not resolved
  // first, because the result must be an array.
  if (value.isDictionary())
    value = value.getKey("/D");
  return value.isArray() ? value : QPDFObjectHandle::newNull();
}

bool is_goto(QPDFObjectHandle action) {
  return action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo");
}

// The destination as written in the item: its /Dest, or the /D of its GoTo action.
QPDFObjectHandle raw_dest(QPDFObjectHandle item) {
  // /Dest wins whenever it is present: the action is not consulted even if /Dest turns out to lead
  // nowhere.
  if (item.hasKey("/Dest"))
    return item.getKey("/Dest");
  QPDFObjectHandle action = item.getKey("/A");
  if (is_goto(action))
    return action.getKey("/D");
  return QPDFObjectHandle::newNull();
}

// The page index of a destination's first element (a page object, or a page number as some
// writers put), or -1.
int page_of(QPDFObjectHandle target, const std::map<QPDFObjGen, int>& pages) {
  // An indirect target is judged by its object id alone, so a page object outside the page tree
  // gives -1.
  if (target.isIndirect()) {
    const auto it = pages.find(target.getObjGen());
    return it == pages.end() ? -1 : it->second;
  }
  if (target.isInteger()) {
    // The range is checked in 64 bits before narrowing, so a huge number cannot wrap into a valid
    // index. With 10 pages, 9 is accepted and 10 gives -1.
    const long long n = target.getIntValue();
    return n >= 0 && n < static_cast<long long>(pages.size()) ? static_cast<int>(n) : -1;
  }
  return -1;
}

// {"page", "kind", numbers…} of an explicit destination, or an empty map when it leads to no
// page of the document.
QVariantMap dest_record(QPDFObjectHandle dest, const std::map<QPDFObjGen, int>& pages) {
  if (!dest.isArray() || dest.getArrayNItems() < 1)
    return {};
  const int page = page_of(dest.getArrayItem(0), pages);
  if (page < 0)
    return {};
  QVariantMap record{{QStringLiteral("page"), page}};
  // An array holding just the page counts as XYZ without numbers. mid(1) drops the slash that qpdf
  // keeps at the front of a name.
  QString kind = QStringLiteral("XYZ");
  if (dest.getArrayNItems() > 1 && dest.getArrayItem(1).isName())
    kind = QString::fromStdString(dest.getArrayItem(1).getName()).mid(1);
  // Looked up before the fallback below replaces the kind: an unknown kind is reported as XYZ, but
  // `known` stays at end(), so its numbers are not misread as left, top and zoom.
  const auto known = kind_parameters().find(kind);
  if (known == kind_parameters().end())
    kind = QStringLiteral("XYZ"); // an unknown kind shows the page as it is
  record.insert(QStringLiteral("kind"), kind);
  if (known != kind_parameters().end()) {
    const QStringList& names = known->second;
    for (int i = 0; i < names.size(); ++i) {
      // For [page /XYZ 10 700 null], i = 0 reads element 2 as left = 10, i = 1 reads element 3 as
      // top = 700, and the null leaves zoom out. A shorter array ends the loop early.
      const int at = i + 2;
      if (at >= dest.getArrayNItems())
        break;
      QPDFObjectHandle v = dest.getArrayItem(at);
      if (v.isNumber())
        record.insert(names.at(i), v.getNumericValue());
    }
  }
  return record;
}

// Gives "12 0" for object 12 generation 0. A direct object has no number to be found by later, so
// its id is empty and the record omits it.
QString object_id(QPDFObjectHandle obj) {
  if (!obj.isIndirect())
    return {};
  return QStringLiteral("%1 %2").arg(obj.getObjectID()).arg(obj.getGeneration());
}

// State for one reading pass. The helper and the page map are held by reference and must outlive
// it; `seen` is shared by all levels of the recursion, so one Reader serves one document once.
struct Reader {
  QPDFOutlineDocumentHelper& helper;
  const std::map<QPDFObjGen, int>& pages;
  std::set<QPDFObjGen> seen;

  QVariantList items(std::vector<QPDFOutlineObjectHelper> list, int depth) {
    QVariantList out;
    if (depth >= max_depth)
      return out;
    for (QPDFOutlineObjectHelper& item : list) {
      QPDFObjectHandle obj = item.getObjectHandle();
      // An item met before anywhere in the tree is dropped with its children, so the first visit
      // wins. Direct objects have no identity to compare; the depth limit bounds those.
      if (obj.isIndirect() && !seen.insert(obj.getObjGen()).second)
        continue; // a loop in a damaged outline
      out.append(record(item, obj, depth));
    }
    return out;
  }

  QVariantMap record(QPDFOutlineObjectHelper& item, QPDFObjectHandle obj, int depth) {
    QVariantMap r;
    r.insert(QStringLiteral("title"), QString::fromStdString(item.getTitle()));
    const QString id = object_id(obj);
    if (!id.isEmpty())
      r.insert(QStringLiteral("id"), id);
    // Bit 1 is italic and bit 2 bold, so 3 means both. A missing or non-integer /F counts as 0.
    QPDFObjectHandle flags = obj.getKey("/F");
    const long long f = flags.isInteger() ? flags.getIntValue() : 0;
    r.insert(QStringLiteral("italic"), (f & 1) != 0);
    r.insert(QStringLiteral("bold"), (f & 2) != 0);
    QPDFObjectHandle color = obj.getKey("/C");
    // Components are clamped and a non-number becomes 0: [1.5 0 -0.2] reads as [1, 0, 0]. An array
    // of another length is ignored.
    if (color.isArray() && color.getArrayNItems() == 3) {
      QVariantList rgb;
      for (int i = 0; i < 3; ++i) {
        QPDFObjectHandle c = color.getArrayItem(i);
        rgb.append(c.isNumber() ? std::clamp(c.getNumericValue(), 0.0, 1.0) : 0.0);
      }
      // Black is the default colour of an outline item, so an explicit black is recorded the same
      // as no colour.
      if (rgb != QVariantList{0.0, 0.0, 0.0})
        r.insert(QStringLiteral("color"), rgb);
    }
    QPDFObjectHandle raw = raw_dest(obj);
    QPDFObjectHandle dest = raw;
    QString name;
    // A named destination is resolved to find its page, while the name itself is kept aside so
    // that Planner::named can write it back instead of a fixed array.
    if (raw.isString() || raw.isName()) {
      name = raw.isString() ? QString::fromStdString(raw.getUTF8Value())
                            : QString::fromStdString(raw.getName()).mid(1);
      dest = helper.resolveNamedDest(raw);
    }
    QVariantMap d = dest_record(explicit_of(dest), pages);
    // When the destination leads to no page, the name is dropped along with it.
    if (!d.isEmpty()) {
      if (!name.isEmpty())
        d.insert(QStringLiteral("name"), name);
      r.insert(QStringLiteral("dest"), d);
    }
    QPDFObjectHandle action = obj.getKey("/A");
    // GoTo actions are left out because raw_dest() has already turned them into "dest". An item
    // with both /Dest and another action gets both entries in its record; on writing, the
    // destination takes precedence.
    if (action.isDictionary() && !is_goto(action)) {
      QPDFObjectHandle type = action.getKey("/S");
      QVariantMap a{{QStringLiteral("type"),
                     type.isName() ? QString::fromStdString(type.getName()).mid(1) : QString()}};
      if (type.isNameAndEquals("/URI") && action.getKey("/URI").isString())
        a.insert(QStringLiteral("uri"),
                 QString::fromStdString(action.getKey("/URI").getUTF8Value()));
      r.insert(QStringLiteral("action"), a);
    }
    QVariantList kids = items(item.getKids(), depth + 1);
    // qpdf's count is the item's /Count, which is positive for an open item and negative for a
    // closed one.
    r.insert(QStringLiteral("open"), !kids.isEmpty() && item.getCount() > 0);
    r.insert(QStringLiteral("children"), kids);
    return r;
  }
};

// One item to write, checked and built before the document changes.
struct Node {
  std::string title;
  QPDFObjectHandle dest = QPDFObjectHandle::newNull();   // an explicit array, a name/string
  // Filled only when `dest` is null, so an item gets one or the other.
  QPDFObjectHandle action = QPDFObjectHandle::newNull(); // the action dictionary
  // Empty means no /C is written, which viewers show as black.
  std::optional<std::array<double, 3>> color;
  // The /F bits: 1 italic, 2 bold.
  int flags = 0;
  bool open = false;
  std::vector<Node> kids;
};

// A missing, null or non-numeric value becomes a PDF null, which in a destination means "leave
// this setting unchanged". This mirrors dest_record(), which omits nulls. Reals are written with
// at most four decimals and no trailing zeros.
QPDFObjectHandle number_or_null(const QVariantMap& r, const QString& key) {
  const QVariant v = r.value(key);
  if (!v.isValid() || v.isNull())
    return QPDFObjectHandle::newNull();
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? QPDFObjectHandle::newReal(d, 4, true) : QPDFObjectHandle::newNull();
}

// Checks records and builds Nodes from them. It makes only direct objects and references to
// existing ones, so nothing is hooked into the outline when a record is refused halfway.
class Planner {
public:
  explicit Planner(QPDF& pdf) : pdf_(pdf), pages_(pdf.getAllPages()), helper_(pdf) {
    index_ = page_indices(pdf);
  }

  std::vector<Node> plan(const QVariantList& list, int depth) {
    if (depth >= max_depth)
      throw ArgumentError(
          fill(tr("segnalibri annidati oltre {} livelli"), {QString::number(max_depth)}));
    std::vector<Node> nodes;
    for (const QVariant& v : list) {
      // Tested explicitly because toMap() would turn a wrong type into an empty map, and an
      // untitled bookmark would be written without complaint.
      if (v.typeId() != QMetaType::QVariantMap)
        throw ArgumentError(tr("ogni segnalibro dev'essere un oggetto con almeno il titolo"));
      nodes.push_back(node(v.toMap(), depth));
    }
    return nodes;
  }

private:
  Node node(const QVariantMap& r, int depth) {
    Node n;
    const QString title = r.value(QStringLiteral("title")).toString();
    n.title = title.toStdString();
    if (r.value(QStringLiteral("italic")).toBool())
      n.flags |= 1;
    if (r.value(QStringLiteral("bold")).toBool())
      n.flags |= 2;
    if (r.contains(QStringLiteral("color"))) {
      const QVariantList c = r.value(QStringLiteral("color")).toList();
      std::array<double, 3> rgb{};
      // A value that is not a list converts to an empty one and fails the size test. The loop
      // stops at the first component that is not a number in 0 … 1.
      bool good = c.size() == 3;
      for (int i = 0; good && i < 3; ++i) {
        bool ok = false;
        rgb[i] = c.at(i).toDouble(&ok);
        good = ok && rgb[i] >= 0 && rgb[i] <= 1;
      }
      if (!good)
        throw ArgumentError(
            fill(tr("segnalibro «{}»: il colore va dato come tre numeri tra 0 e 1"), {title}));
      n.color = rgb;
    }
    // The key's presence is what counts: an empty "dest" map has no page and throws, so a bookmark
    // that goes nowhere must omit the key.
    if (r.contains(QStringLiteral("dest")))
      n.dest = dest(r.value(QStringLiteral("dest")).toMap(), title);
    if (n.dest.isNull())
      n.action = action(r);
    n.kids = plan(r.value(QStringLiteral("children")).toList(), depth + 1);
    n.open = r.value(QStringLiteral("open")).toBool() && !n.kids.empty();
    return n;
  }

  QPDFObjectHandle dest(const QVariantMap& d, const QString& title) {
    bool ok = false;
    // The index counts from 0: with five pages, 4 is the last one accepted and 5 is reported as
    // page 6. Widening to 64 bits before adding 1 keeps the largest int from overflowing in the
    // message.
    const int page = d.value(QStringLiteral("page")).toInt(&ok);
    const int n = static_cast<int>(pages_.size());
    // The message counts pages from 1, as the user does.
    if (!ok || page < 0 || page >= n)
      throw ArgumentError(
          fill(tr("segnalibro «{}»: la pagina {} non esiste (il documento ne ha {})"),
               {title,
                ok ? QString::number(static_cast<qint64>(page) + 1)
                   : d.value(QStringLiteral("page")).toString(),
                QString::number(n)}));
    // The name is preferred only while it leads to the record's page. If the page was edited to 3
    // but the name still leads to 0, the explicit array below is written and the name is lost.
    const QString name = d.value(QStringLiteral("name")).toString();
    if (!name.isEmpty()) {
      QPDFObjectHandle kept = named(name, page);
      if (!kept.isNull())
        return kept;
    }
    const QString kind = d.value(QStringLiteral("kind"), QStringLiteral("XYZ")).toString();
    const auto known = kind_parameters().find(kind);
    if (known == kind_parameters().end())
      throw ArgumentError(
          fill(tr("segnalibro «{}»: tipo di destinazione sconosciuto «{}»"), {title, kind}));
    // {"page": 2, "kind": "FitH", "top": 700} becomes [third page, /FitH, 700]. Missing numbers
    // are pushed as nulls so that later ones keep their position.
    std::vector<QPDFObjectHandle> items{pages_.at(static_cast<size_t>(page)),
                                        QPDFObjectHandle::newName("/" + kind.toStdString())};
    for (const QString& key : known->second)
      items.push_back(number_or_null(d, key));
    return QPDFObjectHandle::newArray(items);
  }

  // The name itself when it still leads to `page` (name tree first, then the old /Dests
  // dictionary), else null.
  QPDFObjectHandle named(const QString& name, int page) {
    // Both forms are tried because the name tree is keyed by strings and /Dests by names. The form
    // that resolved is the one returned, since the other need not lead anywhere. Only the page is
    // compared, not the kind or coordinates.
    QPDFObjectHandle as_string = QPDFObjectHandle::newUnicodeString(name.toStdString());
    QPDFObjectHandle as_name = QPDFObjectHandle::newName("/" + name.toStdString());
    for (QPDFObjectHandle candidate : {as_string, as_name}) {
      QPDFObjectHandle target = explicit_of(helper_.resolveNamedDest(candidate));
      if (target.isArray() && target.getArrayNItems() > 0 &&
          page_of(target.getArrayItem(0), index_) == page)
        return candidate;
    }
    return QPDFObjectHandle::newNull();
  }

  QPDFObjectHandle action(const QVariantMap& r) {
    const QVariantMap a = r.value(QStringLiteral("action")).toMap();
    const QString type = a.value(QStringLiteral("type")).toString();
    // A URI is rebuilt from the record, so an edited address takes effect without needing an id.
    if (type == QLatin1String("URI") && a.contains(QStringLiteral("uri"))) {
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
      dict.replaceKey("/URI", QPDFObjectHandle::newString(
                                  a.value(QStringLiteral("uri")).toString().toStdString()));
      return dict;
    }
    if (type.isEmpty())
      return QPDFObjectHandle::newNull();
    // Any other action goes back as the item read had it, when the record names that item.
    const QStringList id = r.value(QStringLiteral("id")).toString().split(QLatin1Char(' '));
    // "12 0" splits into object number and generation. An absent or blanked id gives a single
    // part, and the action is dropped.
    if (id.size() != 2)
      return QPDFObjectHandle::newNull();
    QPDFObjectHandle item = pdf_.getObject(id.at(0).toInt(), id.at(1).toInt());
    // The number may belong to some other object, so it must look like an outline item, and its
    // action must still have the record's type, before anything is taken from it.
    if (!item.isDictionary() || !item.hasKey("/Title"))
      return QPDFObjectHandle::newNull();
    QPDFObjectHandle old = item.getKey("/A");
    if (!old.isDictionary() || !old.getKey("/S").isNameAndEquals("/" + type.toStdString()))
      return QPDFObjectHandle::newNull();
    // An indirect action can be shared by reference; a direct one is copied so that the new item
    // has its own dictionary.
    return old.isIndirect() ? old : old.shallowCopy();
  }

  QPDF& pdf_;
  // Page objects by index, for building destinations; index_ is the reverse lookup, for checking
  // where a name leads.
  std::vector<QPDFObjectHandle> pages_;
  std::map<QPDFObjGen, int> index_;
  QPDFOutlineDocumentHelper helper_;
};

// The item's own keys: its title, where it leads, its colour and style.
void fill_item(QPDFObjectHandle item, Node& node) {
  item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(node.title));
  // The PDF format does not allow /A beside /Dest, hence the either-or. Colour and flags below are
  // written only when they differ from having none.
  if (!node.dest.isNull())
    item.replaceKey("/Dest", node.dest);
  else if (!node.action.isNull())
    item.replaceKey("/A", node.action);
  if (node.color)
    item.replaceKey("/C", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                              QPDFObjectHandle::newReal((*node.color)[0], 4, true),
                              QPDFObjectHandle::newReal((*node.color)[1], 4, true),
                              QPDFObjectHandle::newReal((*node.color)[2], 4, true)}));
  if (node.flags)
    item.replaceKey("/F", QPDFObjectHandle::newInteger(node.flags));
}

} // namespace

QVariantList read(QPDF& pdf) {
  QVariantList out;
  qpdf_guard([&] {
    QPDFOutlineDocumentHelper helper(pdf);
    if (!helper.hasOutlines())
      return;
    const std::map<QPDFObjGen, int> pages = page_indices(pdf);
    // Reader refers to the two locals above, so all three live inside this lambda; the records it
    // returns are plain values.
    Reader reader{helper, pages, {}};
    out = reader.items(helper.getTopLevelOutlines(), 0);
  });
  return out;
}

void write(QPDF& pdf, const QVariantList& items) {
  qpdf_guard([&] {
    // The whole tree is planned before anything below runs, so an ArgumentError leaves the
    // existing outline in place.
    std::vector<Node> nodes = Planner(pdf).plan(items, 0);
    QPDFObjectHandle root = pdf.getRoot();
    if (nodes.empty()) {
      root.removeKey("/Outlines");
      return;
    }
    // Made indirect first, because the top-level items point back to it through /Parent.
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    std::vector<QPDFObjectHandle> written = write_items(pdf, nodes, outlines, fill_item);
    // `nodes` is not empty here, so front() and back() exist.
    outlines.replaceKey("/First", written.front());
    outlines.replaceKey("/Last", written.back());
    // An open item with three closed kids followed by a plain item gives 1 + 3 + 1 = 5.
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(visible_count(nodes)));
    // Attached last: if writing the items throws, the catalog still points to the old outline.
    root.replaceKey("/Outlines", outlines);
  });
}

QVariantList read_bytes(const QByteArray& pdf) {
  std::unique_ptr<QPDF> doc = open_qpdf(pdf, {}, false);
  return read(*doc);
}

namespace {

// Lists ids with each parent before its children. An item without an id adds an empty string,
// which keeps the positions of two such lists aligned.
void ids_in_order(const QVariantList& items, QStringList& out) {
  for (const QVariant& v : items) {
    const QVariantMap m = v.toMap();
    out.append(m.value(QStringLiteral("id")).toString());
    ids_in_order(m.value(QStringLiteral("children")).toList(), out);
  }
}

QVariantList renamed_ids(const QVariantList& items, const QHash<QString, QString>& map) {
  QVariantList out;
  for (const QVariant& v : items) {
    // Passed on unchanged so that Planner::plan rejects it with its own message.
    if (v.typeId() != QMetaType::QVariantMap) {
      out.append(v);
      continue;
    }
    QVariantMap m = v.toMap();
    const QString id = m.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
      m.insert(QStringLiteral("id"), map.value(id)); // an id of no item read names nothing
    m.insert(QStringLiteral("children"),
             renamed_ids(m.value(QStringLiteral("children")).toList(), map));
    out.append(m);
  }
  return out;
}

} // namespace

QByteArray with_outline(const QByteArray& pdf, const QVariantList& items,
                        const QVariantList& as_read) {
  std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
  QVariantList records = items;
  if (!as_read.isEmpty()) {
    QStringList before, now;
    ids_in_order(as_read, before);
    ids_in_order(read(*doc), now);
    QHash<QString, QString> map;
    // With before = ["12 0", "15 0"] and now = ["4 0", "7 0"], "15 0" maps to "7 0". If the
    // lengths differ, positions prove nothing: the map stays empty, renamed_ids() blanks the ids,
    // and actions that depend on them are dropped.
    if (before.size() == now.size())
      for (qsizetype i = 0; i < before.size(); ++i)
        if (!before.at(i).isEmpty())
          map.insert(before.at(i), now.at(i));
    records = renamed_ids(items, map);
  }
  write(*doc, records);
  return write_qpdf(*doc);
}

// Counts closed branches too, unlike visible_count().
int count(const QVariantList& items) {
  int n = 0;
  for (const QVariant& v : items)
    n += 1 + count(v.toMap().value(QStringLiteral("children")).toList());
  return n;
}

} // namespace outline
