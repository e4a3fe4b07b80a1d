// Writing a TrueType font into a PDF as a Type0 font (CIDFontType2, Identity-H) holding
// only the glyphs one page used.
#pragma once

#include "core/export/pdfcanvas/ttf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QString>
#include <vector>

namespace pdfcanvas {

// What was drawn with one font. Character code (CID) k, from 1, stands for the text
// texts[k-1] (one character, the several characters of a ligature, or none for the second
// glyph of a character), drawn with the font's glyph glyphs[k-1]. Giving every distinct
// pair its own CID keeps copy and search exact even when two characters share a glyph or
// the font lacks one (glyph 0). CID 0 is never used.
struct FontUsage {
  std::vector<QString> texts;
  std::vector<uint32_t> glyphs;
};

// Builds the Type0 font dictionary (an indirect object of pdf) with its descendant
// CIDFontType2, font descriptor, FontFile2 subset, CIDToGIDMap and ToUnicode streams. The
// streams are left unfiltered: QPDFWriter compresses them. Throws MorvenaError when the
// subset cannot be made.
QPDFObjectHandle embed_type0_font(QPDF& pdf, const TrueTypeFont& font, const FontUsage& usage);

// The ToUnicode CMap for the CIDs of a usage (CID k -> texts[k-1], UTF-16BE); CIDs that
// stand for no text are left out.
QByteArray to_unicode_cmap(const std::vector<QString>& texts);

// Six capital letters that name a subset, derived from the font and its glyphs, so that the
// same glyphs of the same font always get the same tag.
QByteArray subset_tag(const TrueTypeFont& font, const std::vector<uint32_t>& glyphs);

} // namespace pdfcanvas
