/*
 * Keeps a PDF backend and a parallel list of page models in step while pages are opened, inserted,
 * moved, rotated, replaced or removed, and writes the result to files. A structural edit goes to
 * the backend first, since that call may throw, then repeats the change on pages_ and calls
 * bump(). The generation raised there is how pdfium_copy() learns that its cached PDFium document
 * is stale. Opening builds the new backend and its models in locals and swaps them in afterwards,
 * so a failed open leaves the current document in place. The checked output paths verify the plain
 * PDF before the source's protection is applied.
 */
#include "core/document/document.h"

#include "core/platform/file_io.h"

#include "core/content/picture.h"
#include "core/document/decode_budget.h"
#include "core/document/doc_backend.h"
#include "core/document/engine.h"
#include "core/document/output_check.h"
#include "core/document/overlay_rotation.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QUuid>
#include <algorithm>
#include <utility>

PageModel PageModel::make(double width, double height) {
  return PageModel{QUuid::createUuid().toString(QUuid::WithoutBraces), width, height, {}};
}

namespace {

// A regular file of a sane size, read whole and closed again: the source is never kept open.
QByteArray read_whole_file(const QString& path) { return read_input_file(path); }

// A negative count means from `from` to the last page: with 5 pages and from = 2 it becomes 3. A
// count of 0 gives an empty list. Ids are random, so a second call for the same pages yields
// models that no longer match the first ones by id.
QList<PageModel> fresh_models(const DocBackend& backend, int from = 0, int count = -1) {
  if (count < 0)
    count = backend.page_count() - from;
  QList<PageModel> out;
  out.reserve(count);
  for (int i = from; i < from + count; ++i) {
    const auto [w, h] = backend.page_size(i);
    out.append(PageModel::make(w, h));
  }
  return out;
}

// Width and height in pixels, from the header when the reader can, else by decoding.
QSize image_pixel_size(const QByteArray& data) {
  QBuffer buffer;
  // The data has to be set before open(): QBuffer refuses setData() on an open buffer.
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QSize size = reader.size();
  // The header gives no size when the format's reader does not support it, so the image is decoded
  // whole. If that fails too, the invalid or empty size is returned and the caller has to test for
  // it.
  if (!size.isValid() || size.isEmpty()) {
    QImage img;
    if (img.loadFromData(data))
      size = img.size();
  }
  return size;
}

} // namespace

// Constructor and destructor are defined here because the header only forward declares the types
// held by unique_ptr, which must be complete where they are destroyed.
PdfDocument::PdfDocument() = default;

PdfDocument::~PdfDocument() {
  if (backend_)
    backend_->close();
}

// Gate for operations that make no sense without a document; plain queries test backend_
// themselves and return an empty or neutral value. The reference is non-const even from a const
// method, because constness of the unique_ptr does not reach the object it points to.
static DocBackend& require(const std::unique_ptr<DocBackend>& edoc) {
  if (!edoc)
    throw MorvenaError(tr("nessun documento aperto"));
  return *edoc;
}

void PdfDocument::open_pdf(const QString& path, const QString& password) {
  const QByteArray data = read_whole_file(path);
  // The same bytes feed the backend and source_bytes_, so the file is read once and both describe
  // the same content.
  take_opened(open_backend(data, password), path, data, password);
}

void PdfDocument::open_pdf_in_place(const QString& path, const QString& password) {
  // The empty byte array leaves source_bytes_ empty and makes take_opened ask PDFium about the
  // file by its path.
  take_opened(open_backend_in_place(path, password), path, {}, password);
}

void PdfDocument::take_opened(std::unique_ptr<DocBackend> backend, const QString& path,
                              const QByteArray& data, const QString& password) {
  // Built before any member changes, because reading page counts and sizes can still throw. The
  // old backend is then held in a local and closed once the new one is fully in place.
  QList<PageModel> models = fresh_models(*backend);
  std::unique_ptr<DocBackend> old = std::move(backend_);
  backend_ = std::move(backend);
  pages_ = std::move(models);
  source_name_ = path;
  source_bytes_ = data;
  // The recorded ids belong to the previous document's pages. An empty set makes must_load()
  // demand nothing, which is the normal state for a source that opened without warnings.
  loadable_at_open_.clear();
  if (!backend_->warnings().isEmpty()) {
    // A repaired file may hold pages no reader shows; only those that PDFium loads in the
    // source are promised in the outputs. A source PDFium cannot open promises none.
    try {
      const QList<bool> loadable = data.isEmpty() ? pdfium_loadable_pages_in_file(path, password)
                                                  : pdfium_loadable_pages(data, password);
      // PDFium may count other pages than the backend in a damaged file. Flags are matched to
      // models by position, so with differing counts nothing is recorded.
      if (loadable.size() == pages_.size())
        for (qsizetype i = 0; i < loadable.size(); ++i)
          if (loadable.at(i))
            loadable_at_open_.insert(pages_.at(i).id);
    } catch (const std::exception&) {
    }
  }
  bump();
  if (old)
    old->close();
}

void PdfDocument::open_bytes(const QByteArray& data, const std::optional<QList<PageModel>>& models,
                             std::unique_ptr<DocBackend>* previous) {
  std::unique_ptr<DocBackend> backend = open_backend(data, {});
  // The same document in new bytes (a whole-document step): still protected as its source.
  if (backend_)
    backend->inherit_protection(backend_->protection());
  QList<PageModel> list;
  // Adopting the given models keeps their ids, so entries in loadable_at_open_ still find their
  // pages. That set is left alone here; if fresh models are built instead, their new ids match
  // none of it and must_load() returns an empty list.
  if (models && models->size() == backend->page_count())
    list = *models;
  else
    list = fresh_models(*backend);
  std::unique_ptr<DocBackend> old = std::move(backend_);
  backend_ = std::move(backend);
  pages_ = std::move(list);
  bump();
  // The caller decides when the replaced backend goes (an undo may still need it); without
  // a taker it is released here.
  if (previous)
    *previous = std::move(old);
}

// Differs from open_bytes in taking a password, in not passing on the protection of a replaced
// backend, and in closing that backend itself. source_name_ and source_bytes_ are not touched.
void PdfDocument::open_working_copy(const QByteArray& data,
                                    const std::optional<QList<PageModel>>& models,
                                    const QString& password) {
  std::unique_ptr<DocBackend> backend = open_backend(data, password);
  QList<PageModel> list =
      models && models->size() == backend->page_count() ? *models : fresh_models(*backend);
  std::unique_ptr<DocBackend> old = std::move(backend_);
  backend_ = std::move(backend);
  pages_ = std::move(list);
  bump();
  if (old)
    old->close();
}

std::unique_ptr<DocBackend> PdfDocument::take_content_of(PdfDocument& fresh) {
  std::unique_ptr<DocBackend> replaced = std::move(backend_);
  backend_ = std::move(fresh.backend_);
  // Qt leaves a moved-from value fit only for assignment: `fresh` gets empty ones instead.
  pages_ = std::exchange(fresh.pages_, {});
  source_name_ = std::exchange(fresh.source_name_, {});
  source_bytes_ = std::exchange(fresh.source_bytes_, {});
  loadable_at_open_ = std::exchange(fresh.loadable_at_open_, {});
  // The generation is not taken from `fresh`: this document's own counter goes on, for instance
  // from 7 to 8, so a PDFium copy of the former content is seen as stale.
  bump();
  return replaced;
}

void PdfDocument::set_page_items(int index, QVariantList items) {
  // Indices count from 0 but the message counts from 1: index 5 in a five-page document is
  // reported as page 6 of 1…5.
  if (index < 0 || index >= pages_.size())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                             {QString::number(index + 1), QString::number(pages_.size())}));
  pages_[index].items = std::move(items);
}

// Completes insert_snapshot(): between the two calls pages_ is shorter than the backend's page
// list, so the caller must use the same position in both. Three models at 2 land at 2, 3 and 4;
// `at` equal to the size appends.
void PdfDocument::insert_page_models(int at, const QList<PageModel>& models) {
  if (at < 0 || at > pages_.size())
    throw ArgumentError(fill(tr("posizione {} fuori intervallo (0…{})"),
                             {QString::number(at), QString::number(pages_.size())}));
  for (qsizetype k = 0; k < models.size(); ++k)
    pages_.insert(at + k, models.at(k));
}

QStringList PdfDocument::opening_warnings() const {
  return backend_ ? backend_->warnings() : QStringList{};
}

bool PdfDocument::source_encrypted() const { return backend_ && backend_->source_encrypted(); }

bool PdfDocument::source_owner_matched() const {
  return !backend_ || backend_->source_owner_matched();
}

QByteArray PdfDocument::output_bytes() const {
  const DocBackend& backend = require(backend_);
  return backend.protect_like_source(backend.tobytes());
}

QByteArray PdfDocument::checked_output_bytes() const {
  const DocBackend& backend = require(backend_);
  const QByteArray plain = backend.tobytes();
  // The check reads an unencrypted PDF, so it has to run before the protection is applied.
  check_output(plain, all_page_indices());
  return backend.protect_like_source(plain);
}

void PdfDocument::write_checked_output(const QString& path) const {
  const DocBackend& backend = require(backend_);
  // Protection works on a complete byte array, so an encrypted source takes the in-memory path.
  // Otherwise the output is streamed to a staging file and verified there; a throw from writing or
  // verifying skips commit().
  if (backend.source_encrypted()) {
    write_file_atomic(path, checked_output_bytes());
    return;
  }
  StreamedOutput out(path);
  backend.write_to(out);
  const QList<int> indices = all_page_indices();
  verify_output_file(out.staging_path(), static_cast<int>(indices.size()), must_load(indices));
  out.commit();
}

QList<int> PdfDocument::all_page_indices() const {
  QList<int> indices;
  indices.reserve(pages_.size());
  for (int i = 0; i < pages_.size(); ++i)
    indices.append(i);
  return indices;
}

// Returns positions in the output, not page indices of the document. With indices {4, 2, 7} and
// only pages 4 and 7 recorded as loadable, the result is {0, 2}. Indices outside pages_ are
// skipped.
QList<int> PdfDocument::must_load(const QList<int>& indices) const {
  QList<int> out;
  if (!loadable_at_open_.isEmpty())
    for (int k = 0; k < indices.size(); ++k) {
      const int i = indices.at(k);
      if (i >= 0 && i < pages_.size() && loadable_at_open_.contains(pages_.at(i).id))
        out.append(k);
    }
  return out;
}

void PdfDocument::check_output(const QByteArray& plain, const QList<int>& indices) const {
  verify_output(plain, static_cast<int>(indices.size()), must_load(indices));
}

QByteArray PdfDocument::protect_like_source(const QByteArray& plain) const {
  return backend_ ? backend_->protect_like_source(plain) : plain;
}

int PdfDocument::signature_count() const { return backend_ ? backend_->signature_count() : 0; }

QVariantList PdfDocument::take_renamed_fields() {
  return backend_ ? backend_->take_renamed_fields() : QVariantList{};
}

bool PdfDocument::has_doc() const { return static_cast<bool>(backend_); }

// Stricter than has_doc(): a backend with no pages counts as a document but not as open.
bool PdfDocument::is_open() const { return backend_ && backend_->page_count() > 0; }

int PdfDocument::page_count() const { return backend_ ? backend_->page_count() : 0; }

void PdfDocument::require_page_within_decode_budget(int index) const {
  // No document or an index out of range passes silently; this method judges the budget and leaves
  // range errors to the call that uses the page.
  if (backend_ && index >= 0 && index < backend_->page_count() &&
      backend_->page_past_decode_budget(index))
    throw MorvenaError(page_budget_message(index));
}

QByteArray PdfDocument::tobytes() const { return require(backend_).tobytes(); }

int PdfDocument::index_of(const QString& page_id) const {
  for (qsizetype i = 0; i < pages_.size(); ++i)
    if (pages_.at(i).id == page_id)
      return static_cast<int>(i);
  return -1;
}

void PdfDocument::move_page(int src, int dst) {
  require(backend_).move_page(src, dst);
  // QList::move takes dst as the final position, and the backend must read it the same way or
  // models and pages drift apart. Moving 0 to 2 turns A B C D into B C A D.
  pages_.move(src, dst);
  bump();
}

void PdfDocument::reorder_by_ids(const QStringList& ids) {
  // The page each id names, looked up once: a search per page made long reorders quadratic.
  QHash<QString, int> index_of_id;
  index_of_id.reserve(pages_.size());
  for (qsizetype i = 0; i < pages_.size(); ++i)
    index_of_id.insert(pages_.at(i).id, static_cast<int>(i));
  QList<int> order;
  order.reserve(ids.size());
  QList<bool> taken(pages_.size(), false);
  // The hash is smaller than pages_ if two models share an id, so comparing both sizes rules that
  // out along with a list of the wrong length.
  bool permutation = ids.size() == pages_.size() && index_of_id.size() == pages_.size();
  for (qsizetype k = 0; permutation && k < ids.size(); ++k) {
    const auto it = index_of_id.constFind(ids.at(k));
    // `taken` catches an id listed twice, which would otherwise pass with the right length while
    // leaving another page out.
    permutation = it != index_of_id.constEnd() && !taken.at(*it);
    if (permutation) {
      taken[*it] = true;
      order.append(*it);
    }
  }
  if (!permutation)
    throw ArgumentError(QStringLiteral("reorder_by_ids: ") + tr("gli uuid non corrispondono"));
  // An order equal to the current one returns before the backend is called, so the generation
  // stays and the cached PDFium copy remains usable.
  bool moved = false;
  for (qsizetype k = 0; k < order.size() && !moved; ++k)
    moved = order.at(k) != k;
  if (!moved)
    return;
  // order[k] is the present index of the page that ends up at k. For pages A B C and ids C A B it
  // is {2, 0, 1}, and the models are rebuilt by the same list.
  require(backend_).reorder_pages(order);
  QList<PageModel> reordered;
  reordered.reserve(pages_.size());
  for (int i : order)
    reordered.append(pages_.at(i));
  pages_ = std::move(reordered);
  bump();
}

void PdfDocument::rotate_page(int index, int degrees) { rotate_pages({index}, degrees); }

void PdfDocument::rotate_pages(const QList<int>& indices, int degrees) {
  if (indices.isEmpty())
    return;
  // The backend returns one size per listed entry, so sizes are read by k, the position in
  // `indices`, and models by the page index found there.
  const QList<std::pair<double, double>> sizes = require(backend_).rotate_pages(indices, degrees);
  // Brings the angle into 0…359, since % keeps the sign in C++: -90 gives 270 and 450 gives 90.
  const int turn = ((degrees % 360) + 360) % 360;
  for (qsizetype k = 0; k < indices.size(); ++k) {
    const auto [w, h] = sizes.at(k);
    PageModel& page = pages_[indices.at(k)];
    page.width = w;
    page.height = h;
    if (turn % 180 != 0)
      rotate_items(page.items, turn, w, h);
  }
  bump();
}

std::optional<QByteArray> PdfDocument::embedded_font_bytes(const QString& font_name) const {
  // Having no document is an ordinary "not found" here, not an error as in the methods that go
  // through require().
  if (!backend_)
    return std::nullopt;
  return backend_->embedded_font_bytes(font_name);
}

std::vector<QByteArray> PdfDocument::shared_subset_programs(const QString& mark) const {
  if (!backend_)
    return {};
  return backend_->shared_subset_programs(mark);
}

QByteArray PdfDocument::snapshot_page(int index) const {
  return require(backend_).snapshot_page(index);
}

QByteArray PdfDocument::snapshot_pages(int start, int count) const {
  return require(backend_).snapshot_pages(start, count);
}

PageModel PdfDocument::delete_page(int index) {
  require(backend_).delete_page(index); // fails on a bad index before anything changes
  PageModel removed = pages_.takeAt(index);
  bump();
  return removed;
}

void PdfDocument::restore_page(int index, const QByteArray& snapshot, const PageModel& model) {
  restore_pages(index, snapshot, {model});
}

void PdfDocument::restore_pages(int index, const QByteArray& snapshot,
                                const QList<PageModel>& models) {
  DocBackend& backend = require(backend_);
  if (index < 0 || index > pages_.size())
    throw ArgumentError(fill(tr("posizione {} fuori intervallo (0…{})"),
                             {QString::number(index), QString::number(pages_.size())}));
  // The snapshot's page count is known only once it is inserted. On a mismatch the n pages just
  // added are deleted again before the throw, while pages_ is still unchanged.
  const int n = backend.insert_snapshot(snapshot, index);
  if (n != models.size()) {
    backend.delete_pages(index, n);
    throw ArgumentError(models.size() == 1
                            ? fill(tr("l'istantanea da ripristinare ha {} pagine invece di una"),
                                   {QString::number(n)})
                            : fill(tr("l'istantanea da ripristinare ha {} pagine invece di {}"),
                                   {QString::number(n), QString::number(models.size())}));
  }
  for (qsizetype k = 0; k < models.size(); ++k)
    pages_.insert(index + k, models.at(k));
  bump();
}

void PdfDocument::swap_page(int index, const QByteArray& page_pdf, const QByteArray& snapshot) {
  if (index < 0 || index >= pages_.size())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(index + 1)}));
  DocBackend& backend = require(backend_);
  const PageModel model = pages_.at(index);
  // Must be read before delete_page(), whose bump would make a current copy look stale.
  const bool copy_current = pdfium_copy_ && pdfium_copy_generation_ == generation_;
  delete_page(index);
  try {
    const int n = backend.insert_rewritten(page_pdf, index);
    // Deleting repeatedly at the same index works because the following pages move down one place
    // each time. The throw then lands in the handler below, which puts the original page back from
    // its snapshot.
    if (n != 1) {
      for (int i = 0; i < n; ++i)
        backend.delete_page(index);
      throw ArgumentError(
          fill(tr("la pagina riscritta ha {} pagine invece di una"), {QString::number(n)}));
    }
    pages_.insert(index, model);
    bump();
  } catch (...) {
    restore_page(index, snapshot, model);
    throw;
  }
  if (!copy_current)
    return;
  // The PDFium copy takes in the same one-page PDF the working copy did; should that fail it
  // is simply opened again on next use.
  try {
    // The lock is declared before `page`, so the one-page document is closed while the lock is
    // still held.
    PdfiumGuard lock(PDFIUM_LOCK);
    PdfiumDocument page(page_pdf);
    FPDF_DOCUMENT copy = pdfium_copy_->get();
    const int before = FPDF_GetPageCount(copy);
    const int first = 0;
    // The new page goes in at index and pushes the old one to index + 1, where it is deleted. With
    // 10 pages the count goes to 11 and back to 10; any other final count means the deletion
    // failed, and the copy is dropped below.
    if (FPDF_ImportPagesByIndex(copy, page.get(), &first, 1, index)) {
      FPDFPage_Delete(copy, index + 1);
      if (FPDF_GetPageCount(copy) == before) {
        // Marks the patched copy as current; without this the next pdfium_copy() would serialize
        // and open the whole document again.
        pdfium_copy_generation_ = generation_;
        return;
      }
    }
  } catch (...) {
  }
  pdfium_copy_.reset();
}

const PdfiumDocument& PdfDocument::pdfium_copy() const {
  DocBackend& backend = require(backend_);
  if (!pdfium_copy_ || pdfium_copy_generation_ != generation_) {
    // Dropping the stale copy first avoids holding two at once. If serializing or opening then
    // throws, the pointer stays empty and the next call tries again.
    pdfium_copy_.reset();
    pdfium_copy_ = std::make_unique<PdfiumDocument>(backend.tobytes());
    pdfium_copy_generation_ = generation_;
  }
  return *pdfium_copy_;
}

int PdfDocument::insert_snapshot(const QByteArray& data, int at) {
  const int n = require(backend_).insert_snapshot(data, at);
  bump();
  return n;
}

QList<PageModel> PdfDocument::insert_pdf_file(const QString& path, std::optional<int> at,
                                              const QString& password,
                                              const std::optional<QByteArray>& data) {
  DocBackend& backend = require(backend_);
  // Without `at` the pages go to the end: 3 pages added to a document of 4 get pos 4, and
  // fresh_models reads the sizes of pages 4, 5 and 6 after insertion. When `data` is given, it is
  // inserted and `path` is not read.
  const int pos = at.value_or(backend.page_count());
  const int n =
      data ? backend.insert_bytes(*data, pos, password) : backend.insert_file(path, pos, password);
  const QList<PageModel> models = fresh_models(backend, pos, n);
  for (int i = 0; i < n; ++i)
    pages_.insert(pos + i, models.at(i));
  bump();
  return models;
}

PageModel PdfDocument::insert_image_page(const QString& path, std::optional<int> at,
                                         const std::optional<QByteArray>& data) {
  DocBackend& backend = require(backend_);
  const QByteArray bytes = data ? *data : read_whole_file(path);
  // The whole image is decoded first: one cut short, or whose header claims a size past the
  // limit, is refused here instead of landing in the page grey or exhausting the memory.
  try {
    // The decoded picture is discarded; the call serves as a check, and its error is rethrown with
    // the path in front so the user can tell which image failed.
    content::decode_picture(bytes);
  } catch (const MorvenaError& e) {
    throw MorvenaError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
  }
  const QSize px = image_pixel_size(bytes);
  // Also keeps the division below from meeting a zero side.
  if (!px.isValid() || px.isEmpty())
    throw MorvenaError(fill(tr("immagine non leggibile: {}"), {path}));
  // The longer side becomes 842 points, the long side of an A4 sheet.
  const double factor = 842.0 / std::max(px.width(), px.height());
  // Proportions are kept and small images are enlarged: 2000 × 1000 pixels give a factor of 0.421
  // and a page of 842 × 421 points, while a longer side of 421 pixels is doubled.
  const double pw = px.width() * factor;
  const double ph = px.height() * factor;
  const int pos = at.value_or(backend.page_count());
  backend.insert_image_page(bytes, pos, pw, ph);
  PageModel model = PageModel::make(pw, ph);
  pages_.insert(pos, model);
  bump();
  return model;
}

void PdfDocument::remove_pages(int index, int count) {
  DocBackend& backend = require(backend_);
  // The sum may equal the size: in a five-page document index 3 with count 2 removes the last two
  // pages, and count 3 is refused.
  if (index < 0 || count < 0 || index + count > pages_.size())
    throw ArgumentError(fill(tr("pagine {}…{} fuori intervallo (1…{})"),
                             {QString::number(index + 1), QString::number(index + count),
                              QString::number(pages_.size())}));
  backend.delete_pages(index, count);
  pages_.remove(index, count);
  bump();
}

void PdfDocument::extract_pages(const QList<int>& indices, const QString& out_path) const {
  const DocBackend& backend = require(backend_);
  const QByteArray plain = backend.extract_bytes(indices);
  // Page k of the extract is a copy of page indices[k], so the same list tells the check how many
  // pages to expect and which must load.
  check_output(plain, indices);
  write_file_atomic(out_path, backend.protect_like_source(plain));
}

void PdfDocument::split_at(int index, const QString& path_a, const QString& path_b) const {
  DocBackend& backend = require(backend_);
  const int n = backend.page_count();
  if (index < 0 || index > n)
    throw ArgumentError(fill(tr("punto di divisione {} fuori intervallo (0…{})"),
                             {QString::number(index), QString::number(n)}));
  QList<int> first, second;
  // `index` is the first page of the second part: splitting 5 pages at 2 gives {0, 1} and {2, 3,
  // 4}.
  for (int i = 0; i < n; ++i)
    (i < index ? first : second).append(i);
  // Both parts are built before either file is written, so a failure of qpdf leaves no
  // file behind; a failure writing B removes the A this call created.
  const QByteArray plain_a = backend.extract_bytes(first);
  const QByteArray plain_b = backend.extract_bytes(second);
  check_output(plain_a, first);
  check_output(plain_b, second);
  const QByteArray a = backend.protect_like_source(plain_a);
  const QByteArray b = backend.protect_like_source(plain_b);
  // Has to be asked before writing, as the file exists afterwards either way. It keeps the cleanup
  // from deleting a path that already held a file before this call.
  const bool a_existed = QFile::exists(path_a);
  write_file_atomic(path_a, a);
  try {
    write_file_atomic(path_b, b);
  } catch (...) {
    if (!a_existed)
      QFile::remove(path_a);
    throw;
  }
}

QVariantList PdfDocument::outline() const { return backend_ ? backend_->outline() : QVariantList(); }

void PdfDocument::set_outline(const QVariantList& items) {
  // A refused record throws here, before the bump. pages_ needs no change, but the bump is still
  // due because the bytes a PDFium copy was opened from are now out of date.
  require(backend_).set_outline(items);
  bump();
}
