// The document backend of the engine "pdfium": the working copy as a qpdf document opened
// from bytes in memory. qpdf reads objects from that buffer on demand, so the buffer lives
// exactly as long as the document (released by close()).
//
// GUI thread only. Failures: PasswordError for qpdf's password failure, QpdfError with
// qpdf's own message for other qpdf failures, ArgumentError for indices out of range,
// MorvenaError when used after close().
#pragma once

#include "core/document/doc_backend.h"

#include <memory>
#include <vector>

class QPDF;
class QPDFObjectHandle;

// A protected file kept open for its encryption alone (method, keys, passwords, permissions
// and /ID), which every output of the document copies. Its own document, independent of the
// working copy's: it outlives the backend that made it when a later one inherits it.
struct SourceProtection {
  QByteArray bytes; // what `pdf` reads from; empty for a file read in place
  std::unique_ptr<QPDF> pdf;
  bool owner_matched = false; // opened with its owner password
};

class PermissiveDoc final : public DocBackend {
public:
  // Opens the bytes with the password (empty = none), allowing qpdf's recovery of damaged
  // files, pushes inherited page attributes down, collects qpdf's warnings (not printed)
  // into warnings(), makes the page tree's counts true (core/document/page_tree.h) and
  // normalizes every page.
  explicit PermissiveDoc(const QByteArray& data, const QString& password = {});
  // The same for the file at `path`, which qpdf reads in pieces where it lies, for as long as
  // the document lives: the file stays open and must not change meanwhile. For a process
  // that writes its output and ends.
  static std::unique_ptr<PermissiveDoc> open_in_place(const QString& path,
                                                      const QString& password = {});
  ~PermissiveDoc() override;

  QString name() const override { return QStringLiteral("pdfium"); }
  QStringList warnings() const override { return warnings_; }
  // Also true once the pages of a protected file joined an unprotected document without the
  // owner password (insert_bytes, insert_file): the document then goes out protected as
  // that file was.
  bool source_encrypted() const override { return static_cast<bool>(protection_); }
  bool source_owner_matched() const override;
  std::shared_ptr<SourceProtection> protection() const override { return protection_; }
  void inherit_protection(std::shared_ptr<SourceProtection> protection) override;
  QByteArray protect_like_source(const QByteArray& plain) const override;
  int signature_count() const override { return signatures_; }
  QVariantList take_renamed_fields() override;

  int page_count() const override;
  std::pair<double, double> page_size(int index) const override;
  bool page_past_decode_budget(int index) const override;
  QByteArray tobytes() const override;
  void write_to(StreamedOutput& out) const override;
  void close() override;

  void move_page(int src, int dst) override;
  void reorder_pages(const QList<int>& order) override;
  void delete_page(int index) override;
  void delete_pages(int index, int count) override;
  std::pair<double, double> rotate_page(int index, int degrees) override;
  QList<std::pair<double, double>> rotate_pages(const QList<int>& indices, int degrees) override;
  int insert_bytes(const QByteArray& data, int at, const QString& password = {}) override;
  // Reads the file in pieces (never whole into memory) and copies its pages in at once.
  int insert_file(const QString& path, int at, const QString& password = {}) override;
  void insert_image_page(const QByteArray& image, int at, double width, double height) override;
  QByteArray snapshot_pages(int start, int count) const override;
  int insert_snapshot(const QByteArray& data, int at) override;
  int insert_rewritten(const QByteArray& data, int at) override;
  QByteArray extract_bytes(const QList<int>& indices) const override;
  std::optional<QByteArray> embedded_font_bytes(const QString& font_name) const override;
  std::vector<QByteArray> shared_subset_programs(const QString& mark) const override;
  QVariantList outline() const override;
  void set_outline(const QVariantList& items) override;

  // The qpdf document itself, for core modules that work on the object model directly.
  // Valid until close(). Throws MorvenaError after close().
  QPDF& qpdf() const;

private:
  PermissiveDoc() = default;
  // Everything the constructors share once qpdf has the source open.
  void take_opened(std::unique_ptr<QPDF> pdf);
  void check_index(int index) const;
  void check_insert_at(int at) const;
  int copy_pages_in(QPDF& other, int at);
  // Normalizes the pages of `other` and inserts them at `at` with the structure that goes
  // with them (insert_with_structure); the renamed fields are kept for take_renamed_fields.
  // A protected `other` opened without its owner password gives the document its
  // protection (kept with `bytes`, which it reads from), or is refused (MorvenaError) when
  // the document is protected already: its pages must not leave their protection behind.
  int insert_normalized(std::unique_ptr<QPDF> other, const QByteArray& bytes, int at);
  // A change of the pages: the document is no longer the PDF/A file it may have claimed.
  void changed();

  QByteArray source_; // the bytes qpdf reads from; never modified while pdf_ lives
  std::unique_ptr<QPDF> pdf_;
  QStringList warnings_;
  // The protected source (or the protected file whose pages joined a plain document).
  std::shared_ptr<SourceProtection> protection_;
  // Documents inserted without their stream data, kept to the end of the process (not owned).
  std::vector<QPDF*> deferred_sources_;
  int signatures_ = 0;
  QVariantList renamed_fields_;
};
