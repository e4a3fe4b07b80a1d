// Existing text on PDF bytes through PDFium: the spans of a page, the span under a point, and
// the replacement of one span by new text in place.
//
// Points are page points from the top-left corner, y downwards. The functions on bytes open
// their own PDFium document from them and close it before returning (also on failure); the
// lookups also come for a PDFium document the caller keeps open (the document model's copy of
// its working copy), whose pages they load, read and close again without saving. Every
// function holds PDFIUM_LOCK for its whole PDFium work; none shares PDFium objects with the
// render worker. Call them from the thread that owns the bytes or the document; they wait for
// a render in progress.
#pragma once

#include "core/render/pdfium_lock.h"
#include "core/text/embedded_font.h"
#include "core/text/page_font_sharing.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace text_edit {

// The visible rows of the text objects of page `page_index` (page span records, see
// text_spans.h). Throws ArgumentError for a page out of range, PdfiumError when PDFium cannot
// open the bytes or the page.
QVariantList page_span_records(const QByteArray& data, int page_index);
QVariantList page_span_records(const PdfiumDocument& doc, int page_index);

// The span record of the visible text object under (x, y), or nullopt for a page out of
// range or no visible text there. Throws PdfiumError when PDFium cannot open the bytes.
std::optional<QVariantMap> find_span_at(const QByteArray& data, int page_index, double x, double y);
std::optional<QVariantMap> find_span_at(const PdfiumDocument& doc, int page_index, double x,
                                        double y);

struct Replacement {
  QByteArray bytes;           // the whole document, rewritten
  bool used_original = false; // the document's embedded font drew the new text
  QString font;               // catalogue key used when used_original is false
  bool shifted = false;       // content below was moved to make room
};

// Replaces the text object of `span` (a record from find_span_at on the same bytes) by one
// new text object per line of `new_text`, with the span's size, fill colour, baseline origin
// and direction, 1.2 × size apart; blank or empty text just removes the object. Lines beyond
// the first shift the content below (content_shift.h). The embedded program of the span's
// font in `embedded_fonts` is used when it can draw all the text, else the catalogue font of
// the span's key. Throws MorvenaError with a translated message: the object is no longer
// there, it cannot be removed (text inside a Form XObject), the font does not load, the
// content cannot be regenerated, or no room is left below; PdfiumError when the bytes do not
// open or the page does not load; ArgumentError for a page out of range. A catalogue font's
// subset also covers what `document_points` gives for it, so that the document's other pages
// can take it.
Replacement replace_span(const QByteArray& data, int page_index, const QVariantMap& span,
                         const QString& new_text, const EmbeddedFonts& embedded_fonts = {},
                         const DocumentCodePoints& document_points = {});

} // namespace text_edit
