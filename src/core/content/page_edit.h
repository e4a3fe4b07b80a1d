// The image edits applied to the document model: the page's one-page snapshot is handed to an
// edit (see image_objects.h and image_order.h, page index 0 of the snapshot) and the result
// swapped in for the page, which keeps its model (id, size, overlays).
//
// GUI thread (the thread that owns the document model). A failed edit leaves the working
// copy and the page model untouched; the edit's exception passes through.
#pragma once

#include <QByteArray>
#include <functional>

class PdfDocument;

namespace content {

using PageBytesEdit = std::function<QByteArray(const QByteArray& one_page)>;

// Runs `edit` on the snapshot of page `page_index` and, when the bytes changed, replaces the
// page by the result. Returns whether the page was replaced. Throws ArgumentError for a page
// out of range, MorvenaError without a document, and whatever `edit` throws.
bool apply_page_edit(PdfDocument& doc, int page_index, const PageBytesEdit& edit);

} // namespace content
