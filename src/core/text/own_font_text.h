// New text in the document's own font, placed as the text it replaces was placed: the
// characters a rewrite keeps (the common start and end of the old and the new line) stay
// exactly where the page had them, with their kerning and justification; only the changed
// part is laid out anew with the font's widths, and what follows moves only when that part
// no longer fits.
//
// Every function expects the caller to hold PDFIUM_LOCK.
#pragma once

#include "core/render/pdfium_lock.h"
#include "core/text/font_reuse.h"
#include "core/text/text_spans.h"

#include <QPointF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace text_edit {

// A character of an existing text object: its text and where it starts along the object's
// baseline, in points from the object's first character.
struct PlacedChar {
  QChar c;
  double x = 0;
};

// The characters of `object` on the text page, in order (made-up spaces included: they keep
// the words apart), measured along `dir` from `origin` (PDFium page space).
std::vector<PlacedChar> object_chars(FPDF_TEXTPAGE text_page, FPDF_PAGEOBJECT object,
                                     QPointF origin, const TextDirection& dir);

// Codes and their places for one line: `x0` is where the first code goes (points along the
// baseline from the old origin), `positions` the x of every later code from there.
struct CodedLine {
  std::vector<uint32_t> codes;
  std::vector<float> positions;
  std::vector<double> advances; // each code's width in em
  double x0 = 0;
};

// `line` written as `pieces` (from font.encode(line)) at `size` points; with `old` the
// characters of the text it replaces, the common start and end keep their places.
CodedLine place_line(const ReusableFont& font, const std::vector<CodedPiece>& pieces,
                     const QString& line, double size, const std::vector<PlacedChar>& old);

// Of `fonts` (the page's fonts of the span's name), the one PDFium draws `object` with: the
// one whose program is the object's font data, or the only one. Null when none matches.
std::shared_ptr<const ReusableFont>
font_of_object(FPDF_PAGEOBJECT object,
               const std::vector<std::shared_ptr<const ReusableFont>>& fonts);

// A new text object of `line`'s codes in `font` (the page's own font, which the object keeps
// alive), filled with `color` and placed by `matrix`, not yet on a page. Throws MorvenaError
// with a translated message when PDFium refuses it.
PageObjectHandle coded_text_object(FPDF_DOCUMENT doc, FPDF_FONT font, double size,
                                   const CodedLine& line, const std::array<double, 3>& color,
                                   const std::array<double, 6>& matrix);

} // namespace text_edit
