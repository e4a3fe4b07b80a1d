#include "core/content/page_edit.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

namespace content {

bool apply_page_edit(PdfDocument& doc, int page_index, const PageBytesEdit& edit) {
  if (!doc.is_open())
    throw MorvenaError(tr("nessun documento aperto"));
  if (page_index < 0 || page_index >= doc.page_count())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  const PageModel model = doc.page(page_index);
  const QByteArray snapshot = doc.snapshot_page(page_index);
  const QByteArray result = edit(snapshot);
  if (result == snapshot)
    return false;
  // Only now is the working copy touched; should the new page not go in, the old one goes
  // back from its snapshot so that the document keeps all its pages.
  doc.delete_page(page_index);
  try {
    doc.restore_page(page_index, result, model);
  } catch (...) {
    doc.restore_page(page_index, snapshot, model);
    throw;
  }
  return true;
}

} // namespace content
