// After a redaction: the glyph programs of an embedded TrueType font that no text of the
// document shows any more are emptied in the font itself (a zero-length entry of glyf through
// loca), so that a subset does not keep the outline of a character whose every use was taken
// out. Only for the fonts of the pages redacted, and only where every use can be accounted
// for: composite fonts (Type0, CIDFontType2 with a FontFile2) written with Identity-H or
// Identity-V, whose glyph of a code follows the CIDToGIDMap. Nothing is changed when any
// content stream of the document cannot be read whole, a form draws without resources of its
// own, a graphics state sets a font, a Type 3 font or the form fields' resources name the font,
// or text is shown before a font is chosen. Glyph 0 and every component of a glyph still shown
// stay.
//
// qpdf only; any thread. Throws qpdf's exceptions (callers run it inside qpdf_guard).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

namespace redaction {

// Empties the glyphs no longer shown in the fonts that `pages` (the pages redacted) use;
// answers how many glyph programs were emptied.
int empty_unshown_glyphs(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages);

// The font program `font` (TrueType) with the glyphs not in `kept` made zero-length, its
// tables' checksums made anew; `emptied` (when given) counts the glyphs emptied. The font as
// it was when it has no glyf, loca, head or maxp that can be read.
std::string empty_glyphs(const std::string& font, const std::vector<bool>& kept,
                         int* emptied = nullptr);

} // namespace redaction
