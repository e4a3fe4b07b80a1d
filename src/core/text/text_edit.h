// core/text/ also rewrites the text a PDF already carries. This header is the entry point the
// views, undo commands and the command line use, with the document model: the span under a
// point and the edit of one span, applied to the working copy as the replacement of one page.
// The PDFium work itself lives in text_edit_pdfium.h, text_spans.h, content_shift.h and
// embedded_font.h.
//
// GUI thread (the thread that owns the document model). Points are page points from the
// top-left corner. Failures are exceptions with a message meant for the user; a failed edit
// leaves the working copy and every page model untouched.
#pragma once

#include "core/text/embedded_font.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class PdfDocument;

namespace text_edit {

// The visible rows of the text objects of a page (page span records). Throws ArgumentError
// for a page index out of range, MorvenaError without a document, PdfiumError otherwise.
QVariantList page_spans(const PdfDocument& doc, int page_index);

// The span record of the visible text object under (x, y), or nullopt (page out of range, no
// visible text there). Throws MorvenaError without a document, PdfiumError when PDFium cannot
// read the working copy.
std::optional<QVariantMap> find_span_at(const PdfDocument& doc, int page_index, double x, double y);

// No horizontal overflow is measured on this engine: always false.
bool measure_overflow(const PdfDocument& doc, int page_index, const QVariantMap& span,
                      const QString& new_text);

struct SpanEditResult {
  bool used_original = false; // drawn with the document's own embedded font
  QString font;               // catalogue key used otherwise
  bool shifted = false;       // content below the span moved
};

// Rewrites `span` (a record from find_span_at) with `new_text` on a one-page copy of the page
// and swaps that page into the working copy, keeping the page's model (id and overlays). The
// generation rises. Throws what text_edit::replace_span throws, before anything changes.
SpanEditResult apply_span_edit(PdfDocument& doc, int page_index, const QVariantMap& span,
                               const QString& new_text);

// The block record (text_blocks.h) around (x, y), or nullopt (page out of range, no text
// there). Throws MorvenaError without a document, PdfiumError when PDFium cannot read it.
std::optional<QVariantMap> find_block_at(const PdfDocument& doc, int page_index, double x,
                                         double y);
// Every block of a page, top to bottom. Throws ArgumentError for a page out of range,
// MorvenaError without a document, PdfiumError otherwise.
QVariantList page_blocks(const PdfDocument& doc, int page_index);

struct BlockEditResult {
  bool used_original = false; // every new text object is in the document's embedded font
  bool overflow = false;      // the text or the content below runs off the bottom
  int lines_before = 0;
  int lines_after = 0;
  double shift = 0; // how far the content below moved down, points
  QString way;      // "reflow", "list" or "rows"
  QStringList fonts;
};

// Rewrites `block` (a record from find_block_at) with `new_text` on a one-page copy of the
// page and swaps that page into the working copy, keeping the page's model. Throws what
// text_edit::replace_block throws, before anything changes.
BlockEditResult apply_block_edit(PdfDocument& doc, int page_index, const QVariantMap& block,
                                 const QString& new_text);

// The embedded TrueType programs of the base names of `stored_names` that the document has;
// names it lacks or cannot read are left out.
EmbeddedFonts embedded_fonts_for(const PdfDocument& doc, const QStringList& stored_names);
// The same for the one page of `snapshot` (a page's snapshot_page): only the fonts that page
// uses are looked at (its own font resources, then its Form XObjects'), not every page of the
// document. The edits of a span or a block take their programs from here.
EmbeddedFonts embedded_fonts_in_page(const QByteArray& snapshot, const QStringList& stored_names);

} // namespace text_edit
