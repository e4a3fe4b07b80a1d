#include "core/document/output_check.h"

#include "core/document/page_summary.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/process_end.h"
#include "core/render/pdfium_lock.h"

#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <vector>

namespace {

[[noreturn]] void not_opening(const std::exception& e) {
  throw MorvenaError(fill(tr("il file scritto non si apre: {}"), {QString::fromUtf8(e.what())}));
}

int page_count_of(const std::unique_ptr<QPDF>& pdf) {
  int count = 0;
  qpdf_guard([&] { count = static_cast<int>(pdf->getAllPages().size()); });
  return count;
}

// Entry i of the result stands for the 0-based page i. The lock is taken once and held over the
// whole loop.
QList<bool> loadable_pages(const PdfiumDocument& doc) {
  PdfiumGuard lock(PDFIUM_LOCK);
  const int n = FPDF_GetPageCount(doc.get());
  QList<bool> loadable;
  loadable.reserve(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) {
    PageHandle page(FPDF_LoadPage(doc.get(), i));
    loadable.append(page != nullptr);
  }
  return loadable;
}

void check_pages(int count, int expected_pages) {
  require_pages(count);
  if (count != expected_pages)
    throw MorvenaError(fill(tr("il file scritto ha {} pagine invece di {}"),
                            {QString::number(count), QString::number(expected_pages)}));
}

// An index outside the document counts as a page that does not load, so the list is never read out
// of range. Stops at the first failure; index 4 is reported as page 5.
void check_loadable(const QList<bool>& loadable, const QList<int>& must_load) {
  for (int index : must_load) {
    if (index < 0 || index >= loadable.size() || !loadable.at(index))
      throw MorvenaError(fill(tr("la pagina {} del file scritto non si carica più"),
                              {QString::number(index + 1)}));
  }
}

} // namespace

void require_pages(int count) {
  if (count <= 0)
    throw MorvenaError(tr("il documento non ha pagine"));
}

int pdf_page_count(const QByteArray& bytes, const QString& password) {
  try {
    return page_count_of(open_qpdf(bytes, password));
  } catch (const std::exception& e) {
    not_opening(e);
  }
}

QList<bool> pdfium_loadable_pages(const QByteArray& bytes, const QString& password) {
  PdfiumDocument doc;
  try {
    doc = PdfiumDocument(bytes, password.toUtf8());
  } catch (const std::exception& e) {
    not_opening(e);
  }
  // Kept outside the try so that only a failure to open gets the not-opening message.
  return loadable_pages(doc);
}

QList<bool> pdfium_loadable_pages_in_file(const QString& path, const QString& password) {
  PdfiumDocument doc;
  try {
    doc = PdfiumDocument::open_file(path, password.toUtf8());
  } catch (const std::exception& e) {
    not_opening(e);
  }
  return loadable_pages(doc);
}

void verify_output(const QByteArray& bytes, int expected_pages, const QList<int>& must_load,
                   const QString& password) {
  check_pages(pdf_page_count(bytes, password), expected_pages);
  if (!must_load.isEmpty())
    check_loadable(pdfium_loadable_pages(bytes, password), must_load);
}

namespace {
// The pages qpdf finds in the file at `path`, read in pieces where it lies by
// read_page_summary_of_file: a long plain tree by several threads over ranges of pages (each
// with a qpdf document of its own, torn down beside the others), any other tree in qpdf's own
// walk, so the count is the one qpdf's walk gives either way. Only the page tree is read: the
// pages' contents never are. Throws what qpdf throws.
int file_page_count(const QString& path, const QString& password) {
  std::vector<std::unique_ptr<QPDF>> documents;
  const int count =
      static_cast<int>(read_page_summary_of_file(
                           path, password, teardown_left_to_process_end() ? &documents : nullptr, 4,
                           /*with_sizes*/ false)
                           .sizes.size());
  for (std::unique_ptr<QPDF>& d : documents)
    dispose(std::move(d));
  return count;
}
} // namespace

void verify_output_file(const QString& path, int expected_pages, const QList<int>& must_load,
                        const QString& password) {
  int count = 0;
  try {
    count = file_page_count(path, password);
  } catch (const std::exception& e) {
    not_opening(e);
  }
  check_pages(count, expected_pages);
  if (must_load.isEmpty())
    return;
  check_loadable(pdfium_loadable_pages_in_file(path, password), must_load);
}
