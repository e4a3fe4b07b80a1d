// One font per catalogue font on an edited page. Every replacement in a catalogue font loads a
// new font into the page; left alone, a page edited many times carries one font program per
// edit, and every later load, render and save of the page reads them all. The new fonts are
// therefore subsets that keep the catalogue font's glyph ids, made to cover what the page's
// earlier subsets of the same font cover too, so that the earlier fonts' resource names can
// all point at the new one: the glyph ids in the content streams mean the same glyphs in it.
//
// The fonts made this way carry a private key naming their catalogue font and file (readers
// ignore unknown keys); fonts without it are never touched. Plain functions on bytes through
// qpdf and HarfBuzz, any thread; no PDFium.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace text_edit {

// The mark of subsets of the catalogue font `key` read from the file `path` (its size is part
// of it: another version of the file numbers its glyphs differently). Empty when the file
// cannot be read.
QString shared_font_mark(const QString& key, const QString& path);

// The code points the marked fonts of page `page_index` of `pdf` map, read from their font
// programs. Empty when there are none or the bytes do not open; never throws.
std::vector<char32_t> marked_font_code_points(const QByteArray& pdf, int page_index,
                                              const QString& mark);

// The code points the document's marked fonts of `mark` cover, ascending: what a new subset
// must cover so that every page can take it (core/document/shared_subsets.h). Empty for
// none; must not throw.
using DocumentCodePoints = std::function<std::vector<char32_t>(const QString& mark)>;

// marked_font_code_points of the page joined with what `document` gives for `mark` (when
// set), ascending, each once.
std::vector<char32_t> shared_code_points(const QByteArray& pdf, int page_index, const QString& mark,
                                         const DocumentCodePoints& document);

// `pdf` with the page's new font (the unmarked one whose program is exactly `program`) marked
// with `mark`, and the page's resource names of every other font with that mark whose code
// points it covers pointing at it. An empty `mark` takes that of a marked font of the page
// with the same program (text written again in an earlier shared font). Returns `pdf`
// unchanged when there is nothing to mark or qpdf cannot rewrite it; never throws.
QByteArray share_page_font(const QByteArray& pdf, int page_index, const QByteArray& program,
                           const QString& mark);

// The catalogue font file `path` (whose bytes are `whole`) as a subset of the characters of
// `text` and `shared` (the space always among them), glyph ids kept: the whole program in
// every edit would grow the file by the font's size each time. `whole` when the font cannot
// be subset.
QByteArray catalogue_subset(const QString& path, const QByteArray& whole, const QString& text,
                            const std::vector<char32_t>& shared);

} // namespace text_edit
