#include "core/document/output_check.h"

#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"

#include <exception>

int pdf_page_count(const QByteArray& bytes, const QString& password) {
  try {
    const std::unique_ptr<QPDF> pdf = open_qpdf(bytes, password);
    int count = 0;
    qpdf_guard([&] { count = static_cast<int>(pdf->getAllPages().size()); });
    return count;
  } catch (const std::exception& e) {
    throw MorvenaError(fill(tr("il file scritto non si apre: {}"), {QString::fromUtf8(e.what())}));
  }
}

QList<bool> pdfium_loadable_pages(const QByteArray& bytes, const QString& password) {
  PdfiumDocument doc;
  try {
    doc = PdfiumDocument(bytes, password.toUtf8());
  } catch (const std::exception& e) {
    throw MorvenaError(fill(tr("il file scritto non si apre: {}"), {QString::fromUtf8(e.what())}));
  }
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

void verify_output(const QByteArray& bytes, int expected_pages, const QList<int>& must_load,
                   const QString& password) {
  const int count = pdf_page_count(bytes, password);
  if (count != expected_pages)
    throw MorvenaError(fill(tr("il file scritto ha {} pagine invece di {}"),
                            {QString::number(count), QString::number(expected_pages)}));
  if (must_load.isEmpty())
    return;
  const QList<bool> loadable = pdfium_loadable_pages(bytes, password);
  for (int index : must_load) {
    if (index < 0 || index >= loadable.size() || !loadable.at(index))
      throw MorvenaError(fill(tr("la pagina {} del file scritto non si carica più"),
                              {QString::number(index + 1)}));
  }
}
