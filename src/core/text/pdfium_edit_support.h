// Pieces shared by the PDFium side of text editing: owners for the handles that only editing
// uses, the page drawn in grey for the visibility and white-band tests, the page's text, and
// the steps every rewrite ends with: new text objects put on the page, the page's content
// generated again and the document saved to bytes.
//
// Every function here expects the caller to hold PDFIUM_LOCK (the owners take it themselves
// when they release).
#pragma once

#include "core/render/pdfium_lock.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace text_edit {

// A document PDFium made itself (FPDF_CreateNewDocument); documents opened from bytes use
// PdfiumDocument, which keeps the bytes alive.
using NewDocumentHandle = PdfiumHandle<fpdf_document_t__, FPDF_CloseDocument>;
// A font loaded into a document; text objects made with it keep their own reference.
using FontHandle = PdfiumHandle<fpdf_font_t__, FPDFFont_Close>;

// An 8-bit grey picture of a page, one byte per pixel, rows `width` bytes long.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;

  unsigned char at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Brightest minus darkest grey of the pixel box [x0, x1) × [y0, y1), clipped to the image;
  // 0 for an empty box.
  int contrast(int x0, int y0, int x1, int y1) const;
  // The pixels of the box row by row, clipped to the image (to compare two renders).
  QByteArray box_bytes(int x0, int y0, int x1, int y1) const;
};

// The page drawn at `scale` pixels per point on white, annotations included, without the form
// layer. Empty (nullopt) when PDFium cannot make or fill the bitmap. Caller holds the lock.
std::optional<GreyImage> render_grey(FPDF_PAGE page, double scale);

// The whole text of a text page, one UTF-16 unit per character index (short when PDFium
// gives fewer). Caller holds the lock.
QString text_page_text(FPDF_TEXTPAGE text_page);

// The document written out whole (not incrementally). Throws PdfiumError when PDFium refuses.
// Caller holds the lock.
QByteArray save_to_bytes(FPDF_DOCUMENT doc);

// Page `page_index` of `doc`, loaded. Throws ArgumentError for an index out of range,
// PdfiumError when the page does not load. Caller holds the lock.
PageHandle load_edit_page(const PdfiumDocument& doc, int page_index);

// A new text object of `text` in `font` at `size`, filled with `color` (0–1 each), placed by
// `matrix` (a b c d e f) and added on top of the page, which owns it. Throws MorvenaError with a
// translated message when PDFium refuses it. Caller holds the lock; `font` outlives the page's
// save. `positions`, when not empty, places the characters after the first one (x offsets
// from the object's origin, one per character after the first; justified rows).
void add_text_object(FPDF_DOCUMENT doc, FPDF_PAGE page, FPDF_FONT font, double size,
                     const QString& text, const std::array<double, 3>& color,
                     const std::array<double, 6>& matrix, const std::vector<float>& positions = {});

// The page's content stream written again from its objects, then the whole document saved
// to bytes. Throws MorvenaError with a translated message when the content cannot be
// generated, PdfiumError when the save fails. Caller holds the lock.
QByteArray save_edited_page(FPDF_DOCUMENT doc, FPDF_PAGE page);

} // namespace text_edit
