#include "core/document/structure_carry.h"

#include "core/document/carry_internal.h"
#include "core/document/page_order.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <set>

using carry::CopiedPage;
using carry::PageMap;

namespace {

// The document information of the source, as a new dictionary of its text, dates, names and
// numbers. Only those belong there; a damaged or hostile /Info may be another object of the
// file (even the page tree), which must not be copied as if it were the information.
QPDFObjectHandle carried_info(QPDFObjectHandle info) {
  QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
  if (info.getKey("/Type").isName() || info.hasKey("/Kids") || info.hasKey("/Parent"))
    return out;
  for (const std::string& key : info.getKeys()) {
    QPDFObjectHandle value = info.getKey(key);
    if (value.isString() || value.isName() || value.isNumber() || value.isBool())
      out.replaceKey(key, carry::detached(value));
  }
  return out;
}

// Takes the annotations off every page of `source` (they are copied afterwards with their
// fields, once every page exists in the target, so that links between copied pages resolve
// to the copies). Returns them by page.
std::map<QPDFObjGen, QPDFObjectHandle> take_annotations(QPDF& source) {
  std::map<QPDFObjGen, QPDFObjectHandle> out;
  for (QPDFObjectHandle page : source.getAllPages()) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray() && annots.getArrayNItems() > 0)
      out[page.getObjGen()] = annots;
    // An empty or malformed /Annots is removed as well, though not recorded, so the copy of such a
    // page ends up without the key.
    if (page.hasKey("/Annots"))
      page.removeKey("/Annots");
  }
  return out;
}

QString utf8(const std::string& s) { return QString::fromStdString(s); }

// Climbs the /Parent links to the root of a field's tree; `seen` ends the climb when the links
// form a loop. A field without a parent is returned as it is.
QPDFObjectHandle top_field(QPDFObjectHandle field) {
  std::set<QPDFObjGen> seen;
  while (field.getKey("/Parent").isDictionary() && seen.insert(field.getObjGen()).second)
    field = field.getKey("/Parent");
  return field;
}

// Drops from a copied field the kids whose widgets are not on a target page; true when the
// field still has a widget.
bool prune_field(QPDFObjectHandle field, const std::set<QPDFObjGen>& placed, int depth) {
  // Ends the recursion on kids that refer back to an ancestor; anything nested deeper than this
  // counts as having no widget and is dropped.
  if (depth > 32)
    return false;
  const bool widget = field.getKey("/Subtype").isNameAndEquals("/Widget");
  // A field merged with its widget is a single object, so its own object id is looked up among the
  // annotations put on target pages.
  bool keep = widget && placed.count(field.getObjGen()) > 0;
  QPDFObjectHandle kids = field.getKey("/Kids");
  if (kids.isArray()) {
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
      if (kid.isDictionary() && prune_field(kid, placed, depth + 1))
        kept.push_back(kid);
    // The array is rewritten only when a kid was dropped; an unchanged /Kids keeps its original
    // object.
    if (kept.size() != static_cast<size_t>(kids.getArrayNItems()))
      field.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
    keep = keep || !kept.empty();
  }
  return keep;
}

// Copies every source page's annotations onto its copies, with their fields (renamed when
// the full name is taken), then keeps in /Fields only fields that still have a widget on a
// page.
void carry_annotations_and_form(QPDF& target, QPDF& source, std::vector<CopiedPage>& copied,
                                QVariantList* renamed) {
  QPDFAcroFormDocumentHelper from(source);
  QPDFAcroFormDocumentHelper to(target);
  // Holds only the names of root fields. Renaming a root is enough to avoid a clash, because the
  // full name of each field below it starts with the root's /T.
  std::set<std::string> taken;
  QPDFObjectHandle target_form = target.getRoot().getKey("/AcroForm");
  QPDFObjectHandle existing =
      target_form.isDictionary() ? target_form.getKey("/Fields") : QPDFObjectHandle::newNull();
  if (existing.isArray())
    for (QPDFObjectHandle f : existing.getArrayAsVector())
      if (f.isDictionary() && f.getKey("/T").isString())
        taken.insert(f.getKey("/T").getUTF8Value());
  std::map<std::string, int> counters;
  std::vector<QPDFObjectHandle> added;
  std::set<QPDFObjGen> added_set, placed;
  // All the pages' annotations go through qpdf in one call: fields whose widgets sit on
  // several pages (a parent shared by both pages of a form) are then copied once, not once
  // per page — a second copy would be renamed as a clash and move half the form.
  std::vector<QPDFObjectHandle> all_annots;
  // Number of annotations each page put into the flat list, used to cut the result up again:
  // counts of 2, 0 and 3 give slices starting at 0, 2 and 2.
  std::vector<size_t> counts;
  for (CopiedPage& page : copied) {
    const size_t before = all_annots.size();
    if (page.source_annots.isArray())
      for (QPDFObjectHandle a : page.source_annots.getArrayAsVector())
        all_annots.push_back(a);
    counts.push_back(all_annots.size() - before);
  }
  std::vector<QPDFObjectHandle> all_new_annots, all_fields;
  std::set<QPDFObjGen> old_fields;
  if (!all_annots.empty())
    to.transformAnnotations(QPDFObjectHandle::newArray(all_annots), all_new_annots, all_fields,
                            old_fields, QPDFMatrix(), &source, &from);
  // Slicing by position is valid only when qpdf returned one new annotation for each old one.
  // Otherwise the offsets would put annotations on the wrong pages, so each page is transformed by
  // a call of its own.
  const bool one_to_one = all_new_annots.size() == all_annots.size();
  size_t next = 0;
  bool fields_taken = false; // the fields of the one call are handled with the first page
  for (size_t k = 0; k < copied.size(); ++k) {
    CopiedPage& page = copied[k];
    if (!page.source_annots.isArray())
      continue;
    std::vector<QPDFObjectHandle> new_annots, new_fields;
    if (one_to_one) {
      new_annots.assign(all_new_annots.begin() + long(next),
                        all_new_annots.begin() + long(next + counts[k]));
      next += counts[k];
      if (!fields_taken) {
        new_fields = all_fields;
        fields_taken = true;
      }
    } else {
      std::set<QPDFObjGen> page_old_fields;
      to.transformAnnotations(page.source_annots, new_annots, new_fields, page_old_fields,
                              QPDFMatrix(), &source, &from);
    }
    for (QPDFObjectHandle& a : new_annots) {
      // The copies must name the page they now sit on, whatever /P said in the source.
      if (a.isDictionary())
        a.replaceKey("/P", page.target_page);
      placed.insert(a.getObjGen());
    }
    page.target_page.replaceKey("/Annots", QPDFObjectHandle::newArray(new_annots));
    for (QPDFObjectHandle f : new_fields) {
      // Names and /Fields entries belong to root fields, so a kid is first replaced by its root.
      // Several kids may lead to the same root; `added_set` lets it through once, otherwise it
      // would clash with its own name and be renamed.
      f = top_field(f);
      if (!added_set.insert(f.getObjGen()).second)
        continue;
      // A field without a usable name skips the clash check but is still added to the form.
      const std::string name = f.getKey("/T").isString() ? f.getKey("/T").getUTF8Value() : "";
      if (!name.empty()) {
        const std::string unique = carry::unique_name(
            name, counters, [&](const std::string& n) { return taken.count(n) > 0; });
        if (unique != name) {
          f.replaceKey("/T", QPDFObjectHandle::newUnicodeString(unique));
          warn(QStringLiteral("campo '%1' duplicato: rinominato in '%2'")
                   .arg(utf8(name), utf8(unique)));
          if (renamed)
            renamed->append(QVariantMap{{QStringLiteral("from"), utf8(name)},
                                        {QStringLiteral("to"), utf8(unique)}});
        }
        // Recorded at once, so that a later field of this same batch with the same name is seen as
        // a clash too.
        taken.insert(unique);
      }
      added.push_back(f);
    }
  }
  // With no fields copied the target's form is left alone: no /AcroForm is created and no defaults
  // are merged.
  if (added.empty())
    return;
  QPDFObjectHandle source_form = source.getRoot().getKey("/AcroForm");
  QPDFObjectHandle form = target.getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) {
    form = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/Fields", QPDFObjectHandle::newArray());
    target.getRoot().replaceKey("/AcroForm", form);
  }
  QPDFObjectHandle fields = form.getKey("/Fields");
  if (!fields.isArray()) {
    fields = QPDFObjectHandle::newArray();
    form.replaceKey("/Fields", fields);
  }
  // Pruning has to wait until the loop over the pages has ended, since `placed` is complete only
  // then. Run earlier, it would drop kids whose widgets sit on a later page.
  for (QPDFObjectHandle f : added)
    if (prune_field(f, placed, 0))
      fields.appendItem(f);
  if (!source_form.isDictionary())
    return;
  // Default resources: the fonts the fields' /DA name, merged without replacing the target's.
  QPDFObjectHandle source_dr = source_form.getKey("/DR");
  if (source_dr.isDictionary()) {
    QPDFObjectHandle dr = form.getKey("/DR");
    if (!dr.isDictionary()) {
      form.replaceKey("/DR", carry::copy_in(target, source, source_dr));
    } else {
      // Merges one resource category at a time. If the source's /Font has /Helv and /F1 and the
      // target's has /Helv, only /F1 is copied and the target's /Helv stays. Categories that are
      // not dictionaries are skipped.
      for (const std::string& kind : source_dr.getKeys()) {
        QPDFObjectHandle from_kind = source_dr.getKey(kind);
        if (!from_kind.isDictionary())
          continue;
        QPDFObjectHandle to_kind = dr.getKey(kind);
        if (!to_kind.isDictionary()) {
          dr.replaceKey(kind, carry::copy_in(target, source, from_kind));
          continue;
        }
        for (const std::string& name : from_kind.getKeys())
          if (!to_kind.hasKey(name))
            to_kind.replaceKey(name, carry::copy_in(target, source, from_kind.getKey(name)));
      }
    }
  }
  // Form-wide defaults for text appearance and alignment: a value the target already has wins, as
  // its own fields may rely on it.
  for (const char* key : {"/DA", "/Q"})
    if (!form.hasKey(key) && source_form.hasKey(key))
      form.replaceKey(key, carry::copy_in(target, source, source_form.getKey(key)));
  // Only a true value is carried, and it overrides a false one in the target; a false value in the
  // source changes nothing.
  QPDFObjectHandle need = source_form.getKey("/NeedAppearances");
  if (need.isBool() && need.getBoolValue())
    form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  QPDFObjectHandle sig_flags = source_form.getKey("/SigFlags");
  if (sig_flags.isInteger() && !form.hasKey("/SigFlags"))
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(sig_flags.getIntValue()));
}

// Rebuilds a label from its style, prefix and start number as new direct objects, so that no
// object owned by the source document ends up in the target's label tree. The prefix is copied as
// raw string bytes, which keeps its encoding. Anything but a dictionary gives an empty label.
QPDFObjectHandle fresh_label(QPDFObjectHandle label) {
  QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
  if (!label.isDictionary())
    return out;
  if (label.getKey("/S").isName())
    out.replaceKey("/S", QPDFObjectHandle::newName(label.getKey("/S").getName()));
  if (label.getKey("/P").isString())
    out.replaceKey("/P", QPDFObjectHandle::newString(label.getKey("/P").getStringValue()));
  if (label.getKey("/St").isInteger())
    out.replaceKey("/St", QPDFObjectHandle::newInteger(label.getKey("/St").getIntValue()));
  return out;
}

// Appends the labels of source pages `indices` placed from `new_start` on, one run of
// consecutive source pages at a time.
void append_labels(QPDFPageLabelDocumentHelper& labels, const std::vector<int>& indices,
                   long long new_start, std::vector<QPDFObjectHandle>& nums) {
  size_t i = 0;
  while (i < indices.size()) {
    size_t j = i;
    // Extends the run while the source indices rise by exactly one. Indices 4, 5, 6, 2 with
    // `new_start` 0 give the run 4 to 6 placed at 0 and the run 2 placed at 3; a repeated index
    // also starts a new run.
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
      ++j;
    std::vector<QPDFObjectHandle> run;
    if (labels.hasPageLabels()) {
      labels.getLabelsForPageRange(indices[i], indices[j], new_start + static_cast<long long>(i),
                                   run);
    } else {
      // A document without labels numbers its pages 1, 2, 3…: so do its pages here. (qpdf's
      // helper has no number tree to read then and must not be asked.)
      auto plain = QPDFObjectHandle::newDictionary();
      plain.replaceKey("/S", QPDFObjectHandle::newName("/D"));
      // Indices count from 0 and label numbers from 1, so a run that begins at source index 4
      // starts with number 5.
      plain.replaceKey("/St", QPDFObjectHandle::newInteger(indices[i] + 1));
      run = {QPDFObjectHandle::newInteger(new_start + static_cast<long long>(i)), plain};
    }
    // `run` alternates between a page position and its label dictionary, the layout of /Nums,
    // hence the step of two.
    for (size_t k = 0; k + 1 < run.size(); k += 2) {
      nums.push_back(QPDFObjectHandle::newInteger(run[k].getIntValue()));
      nums.push_back(fresh_label(run[k + 1]));
    }
    i = j + 1;
  }
}

// Writes `nums`, pairs of position and label in ascending order, as the target's whole
// /PageLabels, replacing what was there.
void set_labels(QPDF& target, std::vector<QPDFObjectHandle> nums) {
  // Consecutive entries that continue one another say nothing new: drop them.
  std::vector<QPDFObjectHandle> out;
  for (size_t k = 0; k + 1 < nums.size(); k += 2) {
    if (!out.empty()) {
      // The comparison is with the last entry kept, not the last one read, so the distance below
      // also spans entries already dropped.
      QPDFObjectHandle prev = out.back();
      const long long prev_at = out[out.size() - 2].getIntValue();
      const long long at = nums[k].getIntValue();
      QPDFObjectHandle cur = nums[k + 1];
      // A missing key becomes an empty string, so two labels that both lack a style or prefix
      // compare as equal.
      const auto text = [](QPDFObjectHandle d, const char* key) {
        return d.getKey(key).isNull() ? std::string() : d.getKey(key).unparse();
      };
      // A label without /St starts at 1, the default in the PDF format.
      const long long prev_st =
          prev.getKey("/St").isInteger() ? prev.getKey("/St").getIntValue() : 1;
      const long long st = cur.getKey("/St").isInteger() ? cur.getKey("/St").getIntValue() : 1;
      // An entry is redundant when style and prefix match and its number is the one counting on
      // would reach. After start 1 at position 0, start 4 at position 3 is dropped because 4 = 1 +
      // 3, whereas start 1 at position 3 restarts the numbering and stays.
      if (text(prev, "/S") == text(cur, "/S") && text(prev, "/P") == text(cur, "/P") &&
          st == prev_st + (at - prev_at))
        continue;
    }
    out.push_back(nums[k]);
    out.push_back(nums[k + 1]);
  }
  QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
  tree.replaceKey("/Nums", QPDFObjectHandle::newArray(out));
  target.getRoot().replaceKey("/PageLabels", target.makeIndirectObject(tree));
}

bool has_labels(QPDF& pdf) { return QPDFPageLabelDocumentHelper(pdf).hasPageLabels(); }

// Embedded files of `source` added to the target's name tree; a name already there gets
// a suffix.
void carry_embedded_files(QPDF& target, QPDF& source) {
  // Leaves before touching the target when there is nothing to carry, so no empty /Names or
  // /EmbeddedFiles is created.
  QPDFObjectHandle names = source.getRoot().getKey("/Names");
  if (!names.isDictionary() || !names.getKey("/EmbeddedFiles").isDictionary())
    return;
  QPDFNameTreeObjectHelper from(names.getKey("/EmbeddedFiles"), source);
  QPDFObjectHandle root = target.getRoot();
  QPDFObjectHandle to_names = root.getKey("/Names");
  if (!to_names.isDictionary()) {
    to_names = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/Names", to_names);
  }
  if (!to_names.getKey("/EmbeddedFiles").isDictionary())
    to_names.replaceKey("/EmbeddedFiles",
                        QPDFNameTreeObjectHelper::newEmpty(target).getObjectHandle());
  QPDFNameTreeObjectHelper to(to_names.getKey("/EmbeddedFiles"), target);
  std::map<std::string, int> counters;
  for (auto& [name, spec] : from) {
    // The check asks the live tree, which includes the names inserted earlier in this loop.
    const std::string key =
        carry::unique_name(name, counters, [&](const std::string& n) { return to.hasName(n); });
    to.insert(key, carry::copy_in(target, source, spec));
  }
}

// Copies the pages (annotations already taken off) into the target at `at`; returns the
// copies in order. The target's page tree is restored when a copy fails.
std::vector<CopiedPage> copy_pages(QPDF& target, QPDF& source, const std::vector<int>& indices,
                                   int at, const std::map<QPDFObjGen, QPDFObjectHandle>& annots) {
  const std::vector<QPDFObjectHandle> pages = source.getAllPages();
  std::vector<QPDFObjectHandle> wanted;
  wanted.reserve(indices.size());
  for (int i : indices)
    wanted.push_back(pages.at(static_cast<size_t>(i)));
  // In one rewrite of the page list (insert_pages_at takes its own pages out on failure).
  const std::vector<QPDFObjectHandle> copies = insert_pages_at(target, wanted, at);
  std::vector<CopiedPage> copied;
  copied.reserve(copies.size());
  for (size_t k = 0; k < copies.size(); ++k) {
    const auto it = annots.find(wanted[k].getObjGen());
    copied.push_back(CopiedPage{copies[k], wanted[k],
                                it == annots.end() ? QPDFObjectHandle::newNull() : it->second});
  }
  return copied;
}

// `emplace` keeps the first entry, so when a source page was copied more than once, the map leads
// to its first copy.
PageMap page_map(const std::vector<CopiedPage>& copied) {
  PageMap map;
  for (const CopiedPage& c : copied)
    map.emplace(c.source_page.getObjGen(), c.target_page);
  return map;
}

} // namespace

QByteArray extract_with_structure(QPDF& working, const QList<int>& indices, WriteMode mode,
                                  QVariantList* renamed) {
  const int n = static_cast<int>(working.getAllPages().size());
  for (int i : indices)
    if (i < 0 || i >= n)
      throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                               {QString::number(i + 1), QString::number(n)}));
  // A private copy of the document: its pages lose their /Annots while they are copied.
  const QByteArray bytes = write_qpdf(working);
  std::unique_ptr<QPDF> source = open_qpdf(bytes, {});
  QByteArray out;
  qpdf_guard([&] {
    source->setImmediateCopyFrom(true);
    QPDF target;
    target.setSuppressWarnings(true); // the source's damage is told where it is opened
    target.emptyPDF();
    const std::vector<int> wanted(indices.begin(), indices.end());
    const auto annots = take_annotations(*source);
    std::vector<CopiedPage> copied = copy_pages(target, *source, wanted, 0, annots);
    carry_annotations_and_form(target, *source, copied, renamed);
    const PageMap pages = page_map(copied);
    carry::carry_outline(target, *source, pages);
    carry::carry_named_dests(target, *source, pages, copied);
    if (has_labels(*source)) {
      QPDFPageLabelDocumentHelper labels(*source);
      std::vector<QPDFObjectHandle> nums;
      append_labels(labels, wanted, 0, nums);
      set_labels(target, nums);
    }
    carry_embedded_files(target, *source);
    QPDFObjectHandle root = source->getRoot();
    for (const char* key : {"/Metadata", "/OCProperties", "/OutputIntents", "/ViewerPreferences",
                            "/PageMode", "/PageLayout", "/Lang", "/AF"})
      if (root.hasKey(key))
        target.getRoot().replaceKey(key, carry::copy_in(target, *source, root.getKey(key)));
    QPDFObjectHandle info = source->getTrailer().getKey("/Info");
    if (info.isDictionary())
      target.getTrailer().replaceKey("/Info", carried_info(info));
    strip_pdfa_identification(target);
    out = write_qpdf(target, mode, source->getPDFVersion());
  });
  return out;
}

// Inserts all pages of `other` before position `at` of `target` and returns how many there were.
// The /Annots taken off the pages of `other` are not put back.
int insert_with_structure(QPDF& target, QPDF& other, int at, QVariantList* renamed) {
  const int before = static_cast<int>(target.getAllPages().size());
  const int count = static_cast<int>(other.getAllPages().size());
  // Labels are read before the page tree changes: the target's own pages keep theirs.
  std::vector<QPDFObjectHandle> nums;
  // One labelled document is enough to write labels for the whole result; the pages of the other
  // then get explicit plain numbers from `append_labels`.
  const bool labels = has_labels(target) || has_labels(other);
  if (labels) {
    QPDFPageLabelDocumentHelper mine(target), theirs(other);
    std::vector<int> head, tail, all;
    // Splits the target's pages around the insertion point. With 5 pages, `at` 2 and 3 pages to
    // insert, pages 0 and 1 keep their positions, the new ones take 2 to 4, and the old pages 2 to
    // 4 move to 5 to 7.
    for (int i = 0; i < before; ++i)
      (i < at ? head : tail).push_back(i);
    for (int i = 0; i < count; ++i)
      all.push_back(i);
    append_labels(mine, head, 0, nums);
    append_labels(theirs, all, at, nums);
    append_labels(mine, tail, at + count, nums);
  }
  std::vector<int> wanted;
  for (int i = 0; i < count; ++i)
    wanted.push_back(i);
  const auto annots = take_annotations(other);
  std::vector<CopiedPage> copied = copy_pages(target, other, wanted, at, annots);
  try {
    carry_annotations_and_form(target, other, copied, renamed);
    const PageMap pages = page_map(copied);
    carry::carry_outline(target, other, pages);
    carry::carry_named_dests(target, other, pages, copied);
    // The labels collected at the start are written only now, when the pages they describe are in
    // place.
    if (labels)
      set_labels(target, nums);
    carry_embedded_files(target, other);
    strip_pdfa_identification(target);
  } catch (...) {
    // Takes the inserted pages out again; after each removal the next one has moved down to `at`.
    for (int k = 0; k < count; ++k)
      target.removePage(target.getAllPages().at(static_cast<size_t>(at)));
    throw;
  }
  return count;
}

namespace {
// Gives null when the catalog has no metadata stream, which the callers test before asking for its
// text.
QPDFObjectHandle xmp_stream(QPDF& pdf) {
  QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
  return meta.isStream() ? meta : QPDFObjectHandle::newNull();
}

// Returns the stream decoded through qpdf's general-purpose filters, copied out of qpdf's buffer
// so that it outlives it. A decoding failure throws, and both callers catch it.
QByteArray xmp_text(QPDFObjectHandle meta) {
  std::shared_ptr<Buffer> data = meta.getStreamData(qpdf_dl_generalized);
  return QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                    static_cast<qsizetype>(data->getSize()));
}
} // namespace

// A plain text search of the metadata for the usual prefix, with no XML parsing and no check of
// conformance. False also covers metadata that cannot be read.
bool claims_pdfa(QPDF& pdf) {
  try {
    QPDFObjectHandle meta = xmp_stream(pdf);
    return !meta.isNull() && xmp_text(meta).contains("pdfaid:part");
  } catch (...) {
    return false;
  }
}

// Returns true when the metadata mentioned a `pdfaid:` property and was rewritten; false means
// that nothing was changed. A namespace declaration alone, `xmlns:pdfaid=`, does not count as a
// mention.
bool strip_pdfa_identification(QPDF& pdf) {
  try {
    QPDFObjectHandle meta = xmp_stream(pdf);
    if (meta.isNull())
      return false;
    QString text = QString::fromUtf8(xmp_text(meta));
    if (!text.contains(QLatin1String("pdfaid:")))
      return false;
    // Both XMP spellings: attributes of rdf:Description and child elements.
    static const QRegularExpression attribute(
        QStringLiteral("\\s+pdfaid:(part|conformance|amd|rev)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression element(
        QStringLiteral("<pdfaid:(part|conformance|amd|rev)\\b[^>]*?(/>|>[^<]*</pdfaid:\\1\\s*>)"));
    // Removes ` pdfaid:part="2"` together with the space before it, so that the tag stays well
    // formed. The element pattern then takes `<pdfaid:part>2</pdfaid:part>` or a self-closing tag;
    // its back-reference makes the closing name match the opening one.
    text.remove(attribute);
    text.remove(element);
    const QByteArray bytes = text.toUtf8();
    // The new data is plain, uncompressed XML, so filter and decode parameters are set to null.
    // Keeping the old ones would make readers try to decode it.
    meta.replaceStreamData(bytes.toStdString(), QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
    return true;
  } catch (...) {
    warn(QStringLiteral("metadati XMP illeggibili: identificazione PDF/A lasciata"));
    return false;
  }
}

// Walks the form's field tree and counts the nodes whose own /FT is /Sig and whose own /V is a
// dictionary, so a signature field still waiting to be signed is not counted. Zero is also the
// answer when the form cannot be read.
int signed_field_count(QPDF& pdf) {
  try {
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary() || !form.getKey("/Fields").isArray())
      return 0;
    int n = 0;
    // An explicit stack instead of recursion, so deep nesting cannot exhaust the call stack.
    std::vector<QPDFObjectHandle> stack = form.getKey("/Fields").getArrayAsVector();
    std::set<QPDFObjGen> seen;
    while (!stack.empty()) {
      QPDFObjectHandle f = stack.back();
      stack.pop_back();
      // Only indirect objects are remembered: direct ones share the same empty object id, and all
      // but the first would be taken for repeats. This also ends loops in /Kids and keeps a field
      // listed twice from being counted twice.
      if (!f.isDictionary() || (f.isIndirect() && !seen.insert(f.getObjGen()).second))
        continue;
      if (f.getKey("/FT").isNameAndEquals("/Sig") && f.getKey("/V").isDictionary())
        ++n;
      QPDFObjectHandle kids = f.getKey("/Kids");
      if (kids.isArray())
        for (const QPDFObjectHandle& k : kids.getArrayAsVector())
          stack.push_back(k);
    }
    return n;
  } catch (...) {
    return 0;
  }
}
