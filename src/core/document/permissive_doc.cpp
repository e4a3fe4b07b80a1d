#include "core/document/permissive_doc.h"

#include "core/document/decode_budget.h"
#include "core/document/font_programs.h"
#include "core/document/font_sharing.h"
#include "core/document/shared_subsets.h"
#include "core/document/image_pdf.h"
#include "core/document/normalize.h"
#include "core/document/page_order.h"
#include "core/document/page_tree.h"
#include "core/document/qpdf_io.h"
#include "core/document/structure_carry.h"
#include "core/i18n/i18n.h"
#include "core/outline/outline.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/platform/process_end.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <utility>

namespace {
// Every page normalized, then the destinations that pointed at turned pages moved with them.
void normalize_all(QPDF& pdf) {
  std::map<QPDFObjGen, PageTurn> turns;
  for (const QPDFObjectHandle& page : pdf.getAllPages())
    if (const std::optional<PageTurn> turn = normalize_page(pdf, page))
      turns.emplace(page.getObjGen(), *turn);
  transform_destinations(pdf, turns);
}

} // namespace

PermissiveDoc::PermissiveDoc(const QByteArray& data, const QString& password) : source_(data) {
  // qpdf keeps a raw pointer into these bytes for the document's life. A shared QByteArray
  // is safe (a writer detaches), but one made by fromRawData does not own its storage.
  if (!source_.data_ptr().d_ptr())
    source_ = QByteArray(data.constData(), data.size());
  take_opened(open_qpdf(source_, password));
  if (protection_) {
    // The encryption is read from a document of its own (the working copy changes, and a
    // later backend may inherit the protection): only its cross-reference table is parsed.
    protection_->bytes = source_;
    protection_->pdf = open_qpdf(protection_->bytes, password, /*push_inherited*/ false);
  }
}

std::unique_ptr<PermissiveDoc> PermissiveDoc::open_in_place(const QString& path,
                                                            const QString& password) {
  std::unique_ptr<PermissiveDoc> doc(new PermissiveDoc());
  doc->take_opened(open_qpdf_file(path, password));
  if (doc->protection_)
    doc->protection_->pdf = open_qpdf_file(path, password, /*push_inherited*/ false);
  return doc;
}

void PermissiveDoc::take_opened(std::unique_ptr<QPDF> pdf) {
  pdf_ = std::move(pdf);
  qpdf_guard([&] {
    if (pdf_->isEncrypted()) {
      protection_ = std::make_shared<SourceProtection>();
      protection_->owner_matched = pdf_->ownerPasswordMatched();
    }
    signatures_ = signed_field_count(*pdf_);
    // qpdf found the pages by their /Kids; the working copy's counts say the same, or PDFium
    // (which believes /Count) would show another number of pages and qpdf would refuse to
    // move or delete any.
    mend_page_counts(*pdf_);
    normalize_all(*pdf_);
  });
  // Everything qpdf had to repair while the document was read and its pages visited.
  warnings_ = take_warnings(*pdf_);
}

PermissiveDoc::~PermissiveDoc() = default;

QPDF& PermissiveDoc::qpdf() const {
  if (!pdf_)
    throw MorvenaError(tr("documento chiuso"));
  return *pdf_;
}

QByteArray PermissiveDoc::protect_like_source(const QByteArray& plain) const {
  if (!protection_)
    return plain;
  return write_with_encryption_of(plain, *protection_->pdf);
}

bool PermissiveDoc::source_owner_matched() const {
  return !protection_ || protection_->owner_matched;
}

void PermissiveDoc::inherit_protection(std::shared_ptr<SourceProtection> protection) {
  if (!protection_)
    protection_ = std::move(protection);
}

QVariantList PermissiveDoc::take_renamed_fields() { return std::exchange(renamed_fields_, {}); }

void PermissiveDoc::changed() {
  try {
    strip_pdfa_identification(qpdf());
  } catch (...) {
  }
}

void PermissiveDoc::close() {
  pdf_.reset();
  source_ = QByteArray();
  protection_.reset();
}

int PermissiveDoc::page_count() const { return static_cast<int>(qpdf().getAllPages().size()); }

void PermissiveDoc::check_index(int index) const {
  const int n = page_count();
  if (index < 0 || index >= n)
    throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                             {QString::number(index + 1), QString::number(n)}));
}

void PermissiveDoc::check_insert_at(int at) const {
  const int n = page_count();
  if (at < 0 || at > n)
    throw ArgumentError(fill(tr("posizione di inserimento {} fuori intervallo (0…{})"),
                             {QString::number(at), QString::number(n)}));
}

std::pair<double, double> PermissiveDoc::page_size(int index) const {
  check_index(index);
  const PageBox box = effective_box(qpdf().getAllPages().at(static_cast<size_t>(index)));
  return {box.width, box.height};
}

bool PermissiveDoc::page_past_decode_budget(int index) const {
  check_index(index);
  return page_decodes_past(qpdf().getAllPages().at(static_cast<size_t>(index)));
}

QByteArray PermissiveDoc::tobytes() const { return write_qpdf(qpdf()); }

void PermissiveDoc::write_to(StreamedOutput& out) const {
  write_qpdf_to(qpdf(), out);
  // Streams the writer carried as stored because they did not decode: qpdf says so in the
  // warnings of the document written (those of its opening were taken then) and of the
  // documents copied in without their data.
  int carried = count_carried_stream_warnings(qpdf());
  for (QPDF* source : deferred_sources_)
    carried += count_carried_stream_warnings(*source);
  note_carried_streams(carried);
}

void PermissiveDoc::move_page(int src, int dst) {
  check_index(src);
  const int n = page_count();
  if (dst < 0 || dst >= n)
    throw ArgumentError(fill(tr("destinazione {} fuori intervallo (1…{})"),
                             {QString::number(dst + 1), QString::number(n)}));
  if (src == dst)
    return;
  qpdf_guard([&] {
    QPDF& pdf = qpdf();
    QPDFObjectHandle page = pdf.getAllPages().at(static_cast<size_t>(src));
    pdf.removePage(page);
    const std::vector<QPDFObjectHandle> rest = pdf.getAllPages();
    if (dst == static_cast<int>(rest.size()))
      pdf.addPage(page, false);
    else
      pdf.addPageAt(page, true, rest.at(static_cast<size_t>(dst)));
  });
  changed();
}

void PermissiveDoc::delete_page(int index) {
  check_index(index);
  qpdf_guard([&] { qpdf().removePage(qpdf().getAllPages().at(static_cast<size_t>(index))); });
  changed();
}

void PermissiveDoc::delete_pages(int index, int count) {
  const int n = page_count();
  if (index < 0 || count < 0 || index + count > n)
    throw ArgumentError(
        fill(tr("pagine {}…{} fuori intervallo (1…{})"),
             {QString::number(index + 1), QString::number(index + count), QString::number(n)}));
  if (count == 0)
    return;
  bool done = false;
  qpdf_guard([&] {
    // qpdf renumbers every later page on each removal: a long run is cut out at once.
    std::vector<QPDFObjectHandle> rest = qpdf().getAllPages();
    rest.erase(rest.begin() + index, rest.begin() + index + count);
    done = replace_page_list(qpdf(), rest);
  });
  if (!done) {
    DocBackend::delete_pages(index, count);
    return;
  }
  changed();
}

void PermissiveDoc::reorder_pages(const QList<int>& order) {
  check_page_order(order, page_count());
  bool done = false;
  qpdf_guard([&] {
    const std::vector<QPDFObjectHandle> current = qpdf().getAllPages();
    std::vector<QPDFObjectHandle> pages;
    pages.reserve(current.size());
    for (int i : order)
      pages.push_back(current.at(static_cast<size_t>(i)));
    done = replace_page_list(qpdf(), pages);
  });
  if (!done) {
    DocBackend::reorder_pages(order);
    return;
  }
  changed();
}

std::pair<double, double> PermissiveDoc::rotate_page(int index, int degrees) {
  return rotate_pages({index}, degrees).constFirst();
}

QList<std::pair<double, double>> PermissiveDoc::rotate_pages(const QList<int>& indices,
                                                             int degrees) {
  for (int i : indices)
    check_index(i);
  const int turn = ((degrees % 360) + 360) % 360;
  qpdf_guard([&] {
    QPDF& pdf = qpdf();
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    // The destinations of every turned page are moved in one walk of the outline, the names
    // and all pages' links: a walk per page made turning a long document quadratic.
    std::map<QPDFObjGen, PageTurn> turns;
    for (int i : indices) {
      QPDFObjectHandle page = pages.at(static_cast<size_t>(i));
      // A page turned again in the same call: its first turn's destinations move first, as
      // they would have before its second turn one page at a time.
      if (turns.count(page.getObjGen()) != 0) {
        transform_destinations(pdf, turns);
        turns.clear();
      }
      page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(turn));
      if (const std::optional<PageTurn> t = normalize_page(pdf, page))
        turns.emplace(page.getObjGen(), *t);
    }
    transform_destinations(pdf, turns);
  });
  changed();
  QList<std::pair<double, double>> sizes;
  sizes.reserve(indices.size());
  for (int i : indices)
    sizes.append(page_size(i));
  return sizes;
}

int PermissiveDoc::copy_pages_in(QPDF& other, int at) {
  int n = 0;
  // All or nothing: a failed copy leaves the page list as it was, so that the caller's page
  // list still matches the working copy.
  qpdf_guard(
      [&] { n = static_cast<int>(insert_pages_at(qpdf(), other.getAllPages(), at).size()); });
  return n;
}

namespace {
// Bytes that own their storage (a copy only for arrays made by fromRawData).
QByteArray owned(const QByteArray& data) {
  QByteArray copy = data;
  return copy.data_ptr().d_ptr() ? copy : QByteArray(data.constData(), data.size());
}

// A transient source: its stream data is copied into the working copy at once, so the
// pages stay valid after the source and its buffer are gone.
std::unique_ptr<QPDF> open_transient(const QByteArray& data, const QString& password) {
  std::unique_ptr<QPDF> other = open_qpdf(data, password);
  other->setImmediateCopyFrom(true);
  return other;
}
} // namespace

int PermissiveDoc::insert_bytes(const QByteArray& data, int at, const QString& password) {
  check_insert_at(at);
  const QByteArray source = owned(data);
  return insert_normalized(open_transient(source, password), source, at);
}

int PermissiveDoc::insert_normalized(std::unique_ptr<QPDF> other, const QByteArray& bytes, int at) {
  int n = 0;
  bool adopt = false;
  renamed_fields_.clear();
  qpdf_guard([&] {
    // Without the owner password the pages of a protected file keep their protection: an
    // unprotected document takes it on; one protected already (by its source or by an
    // earlier insertion) would write them under another protection, which only the owner
    // may choose.
    if (other->isEncrypted() && !other->ownerPasswordMatched()) {
      if (source_encrypted())
        throw MorvenaError(tr("il file è protetto: per portarne le pagine in un altro documento "
                              "serve la password del proprietario"));
      adopt = true;
    }
    normalize_all(*other);
    n = insert_with_structure(qpdf(), *other, at, &renamed_fields_);
  });
  if (adopt) {
    protection_ = std::make_shared<SourceProtection>();
    protection_->bytes = bytes;
    protection_->pdf = std::move(other);
  } else {
    QPDF* kept = teardown_left_to_process_end() ? other.get() : nullptr;
    dispose(std::move(other)); // its pages were copied in whole
    // Kept to the end of the process, it hands its stream data over only as the output is
    // written; what it cannot decode it then hands over as stored, and says so in a warning.
    if (kept)
      deferred_sources_.push_back(kept);
  }
  return n;
}

int PermissiveDoc::insert_file(const QString& path, int at, const QString& password) {
  check_insert_at(at);
  // Read in pieces and copied in whole (stream data included) at once: the file is closed
  // again before this returns, and was never held in memory. A process that leaves its
  // documents to its end keeps this one, and the file open, for good: the stream data is then
  // read from the file only as the output is written, never held in memory either.
  std::unique_ptr<QPDF> other = open_qpdf_file(path, password);
  if (!teardown_left_to_process_end())
    other->setImmediateCopyFrom(true);
  return insert_normalized(std::move(other), {}, at);
}

int PermissiveDoc::insert_snapshot(const QByteArray& data, int at) {
  check_insert_at(at);
  const QByteArray source = owned(data);
  std::unique_ptr<QPDF> other = open_transient(source, {});
  return copy_pages_in(*other, at);
}

int PermissiveDoc::insert_rewritten(const QByteArray& data, int at) {
  check_insert_at(at);
  const QByteArray source = owned(data);
  std::unique_ptr<QPDF> other = open_transient(source, {});
  try {
    for (QPDFObjectHandle page : other->getAllPages())
      QPDFPageObjectHelper(page).removeUnreferencedResources();
  } catch (...) {
    // Left whole, the page is only larger.
  }
  const int n = copy_pages_in(*other, at);
  // The fonts the page shared with the others come back as copies: shared again.
  try {
    const std::vector<QPDFObjectHandle>& pages = qpdf().getAllPages();
    for (int i = at; i < at + n && size_t(i) < pages.size(); ++i)
      share_fonts_of_page(qpdf(), pages[size_t(i)]);
  } catch (...) {
    // Left as copies, the document is only larger.
  }
  // Its catalogue subsets cover what the document's earlier ones of their fonts cover: the
  // other pages take them instead.
  try {
    const std::vector<QPDFObjectHandle>& pages = qpdf().getAllPages();
    for (int i = at; i < at + n && size_t(i) < pages.size(); ++i)
      join_shared_subsets(qpdf(), pages[size_t(i)]);
  } catch (...) {
    // Left apart, the document is only larger.
  }
  return n;
}

void PermissiveDoc::insert_image_page(const QByteArray& image, int at, double width,
                                      double height) {
  check_insert_at(at);
  QByteArray page_pdf;
  try {
    page_pdf = image_to_pdf(image, width, height);
  } catch (const ImageRefused&) {
    // Alpha channel or a format the converter does not store: flatten on white, as PNG.
    page_pdf = image_to_pdf(flatten_on_white_png(image), width, height);
  }
  insert_snapshot(page_pdf, at);
}

namespace {
QByteArray copy_pages_to_new(QPDF& from, const QList<int>& indices, WriteMode mode) {
  QPDF out;
  // What the copy of a damaged page warns about belongs to the source's repair, told there.
  out.setSuppressWarnings(true);
  qpdf_guard([&] {
    out.emptyPDF();
    const std::vector<QPDFObjectHandle>& pages = from.getAllPages();
    for (int i : indices)
      out.addPage(pages.at(static_cast<size_t>(i)), false);
  });
  return write_qpdf(out, mode);
}
} // namespace

QByteArray PermissiveDoc::snapshot_pages(int start, int count) const {
  const int n = page_count();
  if (start < 0 || count < 0 || start + count > n)
    throw ArgumentError(
        fill(tr("pagine {}…{} fuori intervallo (1…{})"),
             {QString::number(start + 1), QString::number(start + count), QString::number(n)}));
  QList<int> indices;
  for (int i = 0; i < count; ++i)
    indices.append(start + i);
  return copy_pages_to_new(qpdf(), indices, WriteMode::Default);
}

QByteArray PermissiveDoc::extract_bytes(const QList<int>& indices) const {
  for (int i : indices)
    check_index(i);
  return extract_with_structure(qpdf(), indices, WriteMode::GenerateObjStm);
}

std::optional<QByteArray> PermissiveDoc::embedded_font_bytes(const QString& font_name) const {
  // Every page in order, their own font resources only: a walk of the whole document.
  std::vector<QPDFObjectHandle> pages;
  try {
    pages = qpdf().getAllPages();
  } catch (...) {
    return std::nullopt;
  }
  return embedded_font_program(pages, font_name, /*with_forms*/ false);
}

std::vector<QByteArray> PermissiveDoc::shared_subset_programs(const QString& mark) const {
  try {
    return ::shared_subset_programs(qpdf(), mark);
  } catch (...) {
    return {};
  }
}

QVariantList PermissiveDoc::outline() const { return outline::read(qpdf()); }

void PermissiveDoc::set_outline(const QVariantList& items) { outline::write(qpdf(), items); }
