// The contract every document backend fulfils: a working copy held in memory, with the page
// operations the document model rests on. Indices count from 0; an index out of range
// throws ArgumentError. Every page that enters the working copy (opening, inserting another
// PDF, turning) is normalized: no /Rotate, /MediaBox [0 0 w h], no other page boxes.
//
// A backend is used on one thread only (the GUI thread) and is not safe for concurrent use.
#pragma once

#include "core/platform/file_io.h" // write_file_atomic, used with every backend

#include <vector>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <utility>

// What a protected source leaves to every file written from the document (permissive_doc.h).
struct SourceProtection;

// Throws ArgumentError unless `order` is a permutation of 0 … page_count − 1.
void check_page_order(const QList<int>& order, int page_count);

class DocBackend {
public:
  virtual ~DocBackend() = default;

  // The engine's name ("pdfium" for the qpdf backend).
  virtual QString name() const = 0;
  // The repair warnings collected while the document was opened; empty for a sound file.
  virtual QStringList warnings() const = 0;
  // Whether the source bytes were encrypted (the working copy never is).
  virtual bool source_encrypted() const = 0;
  // Whether the source was opened with its owner password, or was not encrypted: what a
  // new protection of the document needs, since it replaces the owner's restrictions.
  virtual bool source_owner_matched() const { return !source_encrypted(); }
  // The protection its outputs get (SourceProtection, opaque here): null for a plain source.
  // A backend that replaces this one as the same document (a whole-document step reopens
  // the plain bytes it made) takes it over through inherit_protection, so that the document
  // stays protected as its source was.
  virtual std::shared_ptr<SourceProtection> protection() const { return {}; }
  // Takes `protection` (of the backend this one replaces) as its own, unless its own
  // source was protected itself.
  virtual void inherit_protection(std::shared_ptr<SourceProtection> protection) {
    (void)protection;
  }
  // `plain`, a PDF written from this document, protected as the source file was (same
  // method, passwords and permissions); unchanged when the source was not protected.
  virtual QByteArray protect_like_source(const QByteArray& plain) const { return plain; }
  // The number of signed signature fields of the source (signatures that any change of the
  // document invalidates).
  virtual int signature_count() const { return 0; }
  // The fields the last insert_bytes renamed because their full name was already taken, as
  // {"from", "to"} maps; the list is cleared by the call.
  virtual QVariantList take_renamed_fields() { return {}; }

  virtual int page_count() const = 0;
  // Width and height in points of the page's effective box (CropBox, else MediaBox).
  virtual std::pair<double, double> page_size(int index) const = 0;
  // Whether the content of page `index` decodes past PAGE_DECODE_BUDGET
  // (core/document/decode_budget.h): a reader that takes it whole refuses it.
  virtual bool page_past_decode_budget(int index) const {
    (void)index;
    return false;
  }
  // The whole working copy, unencrypted, written with the writer's default settings.
  virtual QByteArray tobytes() const = 0;
  // tobytes() handed to `out` as it is written, then out.finish(); a backend that can write
  // in pieces never holds the whole output in memory. Throws as tobytes(), MorvenaError when
  // the file cannot be written.
  virtual void write_to(StreamedOutput& out) const {
    const QByteArray bytes = tobytes();
    out.write(bytes.constData(), bytes.size());
    out.finish();
  }
  // Closes the document and releases the source buffer. Further use is an error; calling
  // it twice is harmless.
  virtual void close() = 0;

  // Takes page src out and inserts it at dst, dst counted after the removal.
  virtual void move_page(int src, int dst) = 0;
  // Puts the pages in the order given: page k of the result is page order[k] of the current
  // document. `order` must be a permutation of 0 … page_count − 1 (ArgumentError otherwise,
  // nothing changed). A backend rebuilds its page list once instead of moving page by page.
  virtual void reorder_pages(const QList<int>& order);
  virtual void delete_page(int index) = 0;
  // Deletes pages index … index+count−1 (ArgumentError for a range out of bounds, nothing
  // changed); the same as as many delete_page(index), without a walk of the page list each.
  virtual void delete_pages(int index, int count);
  // Turns the page clockwise by `degrees` and normalizes it again; returns the new size.
  virtual std::pair<double, double> rotate_page(int index, int degrees) = 0;
  // rotate_page for each listed page in turn (an index listed twice is turned twice), with
  // every index checked before any page changes (ArgumentError). Returns the new sizes in
  // the list's order. A backend moves the destinations of all the turned pages in one walk
  // of the document instead of one walk per page.
  virtual QList<std::pair<double, double>> rotate_pages(const QList<int>& indices, int degrees);
  // Inserts the normalized pages of another PDF at `at` (0 … page_count); returns their
  // number. Throws PasswordError when that PDF needs a password that was not given or is
  // wrong, QpdfError when it cannot be opened.
  virtual int insert_bytes(const QByteArray& data, int at, const QString& password = {}) = 0;
  // insert_bytes for the PDF file at `path`; a backend may read it in pieces instead of
  // whole. The file is not used after the call.
  virtual int insert_file(const QString& path, int at, const QString& password = {}) {
    return insert_bytes(read_input_file(path), at, password);
  }
  // Inserts at `at` a page of exactly width × height points filled by the image.
  virtual void insert_image_page(const QByteArray& image, int at, double width, double height) = 0;
  QByteArray snapshot_page(int index) const { return snapshot_pages(index, 1); }
  // A self-contained PDF holding copies of pages start … start+count−1.
  virtual QByteArray snapshot_pages(int start, int count) const = 0;
  // Inserts copies of every page of a snapshot at at, at+1, …; no normalization. Returns
  // the number of pages inserted.
  virtual int insert_snapshot(const QByteArray& data, int at) = 0;
  // insert_snapshot for a page just rewritten: the resources its content no longer names
  // (a font the rewrite left unused) are not copied in.
  virtual int insert_rewritten(const QByteArray& data, int at) { return insert_snapshot(data, at); }
  // A new PDF with copies of the listed pages in the list's order (an index may repeat),
  // compressed streams and generated object streams, and the document structure that goes
  // with those pages (form, outline, named destinations, page labels, metadata, embedded
  // files: core/document/structure_carry.h). Unencrypted.
  virtual QByteArray extract_bytes(const QList<int>& indices) const = 0;
  // extract_bytes, protected as the source was (protect_like_source), written to `path`;
  // the file appears whole or not at all.
  void extract_pages(const QList<int>& indices, const QString& path) const;
  // The decoded /FontFile2 program of the first font whose /BaseFont contains the name
  // (subset prefix removed); nothing when none qualifies or the walk fails (logged).
  virtual std::optional<QByteArray> embedded_font_bytes(const QString& font_name) const {
    return std::nullopt;
  }
  // The programs of the text edits' catalogue subsets marked `mark` that the pages name
  // (core/document/shared_subsets.h); empty when there are none or the walk fails.
  virtual std::vector<QByteArray> shared_subset_programs(const QString& mark) const {
    return {};
  }
  // The outline of the working copy as records (core/outline/outline.h); empty for none.
  virtual QVariantList outline() const { return {}; }
  // Replaces the outline (outline::write: every record checked first, ArgumentError with
  // nothing changed).
  virtual void set_outline(const QVariantList& items) = 0;
};
