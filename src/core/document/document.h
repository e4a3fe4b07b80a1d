// core/document/ is the document: the model (this header), the backend contract and its qpdf
// implementation with the page normalization every page goes through on entry, the engine
// selection, images as pages, the names the lifecycle derives from paths, and the turning of
// overlay records with their page.
//
// The document model: the one object the application works on from start to exit. It wraps
// the working copy (an in-memory PDF held by the document backend) and keeps one PageModel
// per page, aligned 1:1 and in order with the backend's pages.
//
// GUI thread only. Every change of the working copy raises generation(), which never
// decreases. Every operation calls the backend before it touches the page models, so a
// failed call leaves the model as it was. Failures are exceptions (PasswordError for a
// missing or wrong password, QpdfError for qpdf's own failures, ArgumentError for bad
// indices or lists).
#pragma once

#include <vector>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class DocBackend;
class PdfiumDocument;

// One page: a stable id (random UUID, 36 characters with hyphens), its size in points and
// its overlay records (QVariantMap each) in drawing order.
struct PageModel {
  QString id;
  double width = 0;
  double height = 0;
  QVariantList items;

  // A fresh model with a new random id.
  static PageModel make(double width, double height);
};

class PdfDocument {
public:
  PdfDocument();
  // Closes the backend, if any.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Reads the whole file, opens a backend from the bytes with the password, one new model
  // per page; source_name() = path; bump. Nothing changes on failure.
  void open_pdf(const QString& path, const QString& password = {});
  // open_pdf for a process that writes its outputs and ends (the command line): the file is
  // read in pieces where it lies instead of into memory; it stays open, and must not
  // change, while the document lives. source_bytes() stays empty. Throws as open_pdf.
  void open_pdf_in_place(const QString& path, const QString& password = {});
  // Opens a backend from the bytes (no password). When `models` has exactly one entry per
  // page it becomes the page models unchanged, otherwise fresh models are built. Bump. The
  // previous backend is not closed here: it is returned to the caller through `previous`
  // when given (the caller closes it); without `previous` it is released on return. The
  // backend comes from the engine selection (core/document/engine.h); nothing changes on
  // failure. The bytes are the same document anew (a whole-document step, a project): a
  // protected source's protection passes from the replaced backend to the new one.
  void open_bytes(const QByteArray& data, const std::optional<QList<PageModel>>& models = {},
                  std::unique_ptr<DocBackend>* previous = nullptr);
  // Opens a project's working copy into a document that holds nothing yet: open_bytes with the
  // password of a copy stored protected (as its source was), whose protection then passes to
  // every file written from it. Throws PasswordError when the password does not open it, and
  // what opening throws; nothing changes on failure.
  void open_working_copy(const QByteArray& data, const std::optional<QList<PageModel>>& models,
                         const QString& password = {});
  // Moves the backend, the page models and the source name of `fresh` (another document,
  // just opened on its own) into this one, and bumps. `fresh` is left with nothing loaded. The
  // backend this document held is not closed: it is returned (empty when there was none)
  // and the caller closes it. Never throws.
  std::unique_ptr<DocBackend> take_content_of(PdfDocument& fresh);

  // The page models in page order; the reference stays valid until the next change.
  const QList<PageModel>& pages() const { return pages_; }
  // The model of page `index`, which must be in range (0 … page_count − 1).
  const PageModel& page(int index) const { return pages_.at(index); }
  // Replaces the overlay records of page `index` (the editor writing its items back). Only
  // the records change: the working copy, and so the generation, stay as they are. Throws
  // ArgumentError for an index out of range.
  void set_page_items(int index, QVariantList items);
  // Puts the models of pages that insert_snapshot has just added at `at`, at+1, …: a
  // snapshot carries no models, so the caller that made it supplies them. No bump (the
  // working copy does not change). Throws ArgumentError when `at` is outside
  // 0 … pages().size().
  void insert_page_models(int at, const QList<PageModel>& models);

  // Raised by every change of the working copy; never decreases.
  int generation() const { return generation_; }
  void bump() { ++generation_; }
  // The path the document was opened from: the PDF of open_pdf, or the project that
  // load_project read. open_bytes leaves it as it was; empty until something sets it.
  const QString& source_name() const { return source_name_; }
  void set_source_name(const QString& name) { source_name_ = name; }
  // The bytes of the file open_pdf read, exactly as they were on disk: the working copy is a
  // normalized rewrite, and digital signatures verify only over the bytes that were signed.
  // Empty for a document that was not opened from a PDF (a project, a merge). open_bytes
  // leaves them as they were; take_content_of moves them with the content.
  const QByteArray& source_bytes() const { return source_bytes_; }

  QStringList opening_warnings() const;
  // Whether the source bytes were encrypted; false while nothing is loaded.
  bool source_encrypted() const;
  // Whether the source was not encrypted or was opened with its owner password (a new
  // protection would lift the owner's restrictions otherwise); true while nothing is loaded.
  bool source_owner_matched() const;
  // The working copy as it goes to a file: protected as the source was (same method,
  // passwords, permissions) when the source was protected, else as tobytes().
  QByteArray output_bytes() const;
  // output_bytes, checked first (core/document/output_check.h): the working copy opens, has
  // every page, and a page that loaded in PDFium in a repaired source still loads. Throws
  // MorvenaError with the reason.
  QByteArray checked_output_bytes() const;
  // checked_output_bytes written to `path` whole or not at all. An unprotected document goes
  // from the writer straight to the file and is checked there (the output is never held
  // in memory, which matters for documents of thousands of pages); a protected one is
  // protected in memory as before. Throws MorvenaError with the reason.
  void write_checked_output(const QString& path) const;
  // Checks `plain`, an unencrypted PDF written from this document whose page k is a copy of
  // page indices[k] of the document: it opens, has indices.size() pages, and each page whose
  // original loaded in PDFium in a repaired source loads in it too. Throws MorvenaError.
  void check_output(const QByteArray& plain, const QList<int>& indices) const;
  // The indices of every page, 0 … page_count − 1, for check_output of a whole copy.
  QList<int> all_page_indices() const;
  // Any PDF written from this document (a baked copy, a compressed one) protected as the
  // source was; unchanged without a protected source or without a document.
  QByteArray protect_like_source(const QByteArray& plain) const;
  // Signed signature fields of the source: any output of a changed document breaks them.
  int signature_count() const;
  // Fields the last insert_pdf_file renamed (their full name was taken), as {"from", "to"}
  // maps; cleared by the call.
  QVariantList take_renamed_fields();
  bool has_doc() const;
  bool is_open() const;
  int page_count() const;
  // Refuses page `index` (0-based) to a reader that takes its content whole (PDFium) when it
  // decodes past the budget (core/document/decode_budget.h): MorvenaError page_budget_message.
  void require_page_within_decode_budget(int index) const;
  // Whether existing text can be rewritten (core/text/text_edit.h): true with this engine.
  bool supports_text_edit() const { return true; }
  QByteArray tobytes() const;
  int index_of(const QString& page_id) const;

  void move_page(int src, int dst);
  // Fails with "reorder_by_ids: gli uuid non corrispondono" when `ids` is not a permutation.
  void reorder_by_ids(const QStringList& ids);
  void rotate_page(int index, int degrees);
  // rotate_page for every listed page (one listed twice turns twice), overlay records
  // included, with the destinations of all of them moved in one walk of the document and
  // one bump. Every index is checked before anything changes (ArgumentError).
  void rotate_pages(const QList<int>& indices, int degrees);
  std::optional<QByteArray> embedded_font_bytes(const QString& font_name) const;
  // DocBackend::shared_subset_programs; empty without a document.
  std::vector<QByteArray> shared_subset_programs(const QString& mark) const;
  QByteArray snapshot_page(int index) const;
  QByteArray snapshot_pages(int start, int count) const;
  PageModel delete_page(int index);
  void restore_page(int index, const QByteArray& snapshot, const PageModel& model);
  // restore_page for a snapshot of several neighbouring pages (snapshot_pages), put back at
  // index, index+1, … with their models; one bump. Throws ArgumentError, nothing changed,
  // for a position out of range or a snapshot of another number of pages.
  void restore_pages(int index, const QByteArray& snapshot, const QList<PageModel>& models);
  // Puts the one-page PDF `page_pdf` in place of page `index`, which keeps its model, leaving
  // out the resources its content no longer names (DocBackend::insert_rewritten); bump.
  // `snapshot` is the page's own snapshot_page, put back should the new page not go in (the
  // failure is then rethrown with every page in place). A current pdfium_copy() follows the
  // change by taking in the same page instead of being opened again.
  void swap_page(int index, const QByteArray& page_pdf, const QByteArray& snapshot);

  // A PDFium document of the working copy for reading it (text spans) on the GUI thread:
  // opened from tobytes() on first use and kept while the generation stays the same. The
  // caller holds PDFIUM_LOCK while it uses it and leaves no lasting change in it: pages it
  // loads may be altered in memory but are closed without content generation or saving.
  // Throws MorvenaError without a document, PdfiumError when PDFium cannot open the copy.
  const PdfiumDocument& pdfium_copy() const;
  // Inserts the snapshot's pages into the working copy and bumps; their models are left to
  // the caller (insert_page_models).
  int insert_snapshot(const QByteArray& data, int at);
  QList<PageModel> insert_pdf_file(const QString& path, std::optional<int> at = {},
                                   const QString& password = {},
                                   const std::optional<QByteArray>& data = {});
  PageModel insert_image_page(const QString& path, std::optional<int> at = {},
                              const std::optional<QByteArray>& data = {});
  void remove_pages(int index, int count);
  // Both write what the pages carry (form, outline, named destinations, labels, metadata,
  // embedded files) and, for a protected source, the source's protection.
  void extract_pages(const QList<int>& indices, const QString& out_path) const;
  void split_at(int index, const QString& path_a, const QString& path_b) const;

  // The document's outline (bookmarks) as records (core/outline/outline.h): destinations in
  // the normalized pages' coordinates, pages counted from 0. Empty without a document.
  QVariantList outline() const;
  // Replaces the outline of the working copy and bumps; throws ArgumentError (nothing
  // changed) for a record outline::write refuses, MorvenaError without a document.
  void set_outline(const QVariantList& items);

private:
  // Puts a freshly opened backend in place of the current one (open_pdf, open_pdf_in_place):
  // new models, the pages PDFium loads in a repaired source (from `data`, else from `path`).
  void take_opened(std::unique_ptr<DocBackend> backend, const QString& path, const QByteArray& data,
                   const QString& password);
  // For an output whose page k is a copy of page indices[k]: the k whose original loaded in
  // PDFium in a repaired source, which must load in the output too.
  QList<int> must_load(const QList<int>& indices) const;
  // Tests reach the backend itself (its own page sizes) and the raw page models through
  // this (tests/core/document/document_test_access.h).
  friend struct PdfDocumentTestAccess;

  std::unique_ptr<DocBackend> backend_; // absent while nothing is loaded
  QList<PageModel> pages_;
  int generation_ = 0;
  QString source_name_;
  QByteArray source_bytes_;
  // The ids of the pages PDFium could load in the source file, recorded at open_pdf only
  // when the file needed repair (a sound file's pages are not asked about): the pages whose
  // loading the outputs must keep.
  QSet<QString> loadable_at_open_;
  // pdfium_copy() and the generation it shows; opening a long document and serializing it
  // for every lookup would cost far more than the lookup itself.
  mutable std::unique_ptr<PdfiumDocument> pdfium_copy_;
  mutable int pdfium_copy_generation_ = -1;
};
