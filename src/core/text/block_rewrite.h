// Blocks on PDF bytes through PDFium: the block under a point, every block of a page, and the
// rewrite of a block with new text (block_plan.h decides what is written).
//
// Each function on bytes opens its own PDFium document from them; each holds PDFIUM_LOCK for its
// PDFium work (the rewrite for its whole run, planning included); none shares PDFium objects
// with the render worker. Points are page points from the top-left corner, y downwards.
#pragma once

#include "core/render/pdfium_lock.h"
#include "core/text/embedded_font.h"
#include "core/text/page_font_sharing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace text_edit {

// The block record (text_blocks.h) around (x, y), or nullopt for a page out of range or no
// text there. Throws PdfiumError when the bytes do not open.
std::optional<QVariantMap> find_block_at(const QByteArray& data, int page_index, double x,
                                         double y);
// The same on a PDFium document the caller keeps open (the document model's copy of its
// working copy): the page is loaded, read and closed again without saving.
std::optional<QVariantMap> find_block_at(const PdfiumDocument& doc, int page_index, double x,
                                         double y);
// Every block of the page, top to bottom. Throws ArgumentError for a page out of range,
// PdfiumError when the bytes or the page do not open.
QVariantList page_block_records(const QByteArray& data, int page_index);
QVariantList page_block_records(const PdfiumDocument& doc, int page_index);
// The blocks of every page (one list per page, as page_block_records gives them), reading the
// document once. Throws PdfiumError when the bytes or a page do not open.
QList<QVariantList> document_block_records(const QByteArray& data);

struct BlockReplacement {
  QByteArray bytes;           // the whole document, rewritten
  bool used_original = false; // every new text object is in the document's embedded font
  bool overflow = false;      // the text or the content below now runs off the bottom
  int lines_before = 0;
  int lines_after = 0;
  double shift = 0;  // how far the content below moved down (negative: up)
  QString way;       // "reflow", "list" or "rows"
  QStringList fonts; // "embedded:NAME" or catalogue keys, in order of first use
};

// Writes `new_text` (lines at LF) into `block`, a record from find_block_at on the same bytes.
// Throws MorvenaError with a translated message, before anything is returned: the rows to
// replace are no longer on the page, some of their text cannot be removed (it lies inside a
// Form XObject), a font does not load, the content cannot be regenerated, or no room is left
// below; PdfiumError when the bytes or the page do not open; ArgumentError for a page out of
// range. Catalogue subsets also cover what `document_points` gives (replace_span).
BlockReplacement replace_block(const QByteArray& data, int page_index, const QVariantMap& block,
                               const QString& new_text, const EmbeddedFonts& embedded_fonts = {},
                               const DocumentCodePoints& document_points = {});

} // namespace text_edit
