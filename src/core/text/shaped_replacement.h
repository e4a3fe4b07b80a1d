// New text that the page's own font cannot write, drawn the way text boxes are: ICU's
// bidirectional order, the catalogue font of the original's class with the installed
// fallback fonts for what it lacks (fontconfig's order), HarfBuzz's glyphs, and fonts
// embedded as subsets whose /ToUnicode gives every glyph its characters, so that readers
// extract the text in logical order.
//
// Plain work on bytes through qpdf and the fonts subsystem; any thread, no PDFium.
#pragma once

#include "core/fonts/text_shaping.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace text_edit {

// Whether `text` needs the shaping chain to be written: right-to-left characters, scripts
// whose letters change shape or order (Arabic, Syriac, Indic and South-East Asian scripts),
// or combining marks. Such text is never written code by code in the page's own font.
bool needs_shaping(const QString& text);

// Each of `lines` shaped in the catalogue font `key` at `size`. Throws MorvenaError with a
// translated message naming the characters when no installed font draws some of them.
std::vector<ShapedLine> shape_lines_or_refuse(const QStringList& lines, const QString& key,
                                              double size);

// Whether the lines are drawn by the catalogue font `key` alone, left to right.
bool single_font_ltr(const std::vector<ShapedLine>& lines, const QString& key);

// Where shaped lines go: the first baseline starts at `origin` (PDF page space) along the
// unit vectors u (baseline) and v (up); each further line `step` points lower; right-to-left
// lines end at `right` (distance along u from the origin) instead of starting at the origin.
struct ShapedPlacement {
  QPointF origin;
  double ux = 1, uy = 0, vx = 0, vy = 1;
  double step = 0;
  double right = 0;
  double size = 12;
  std::array<double, 3> color{0, 0, 0};
  // Columns instead of lines: `origin` is then the pen of the first glyph (the top of the
  // column's centre line), each glyph upright and one em below the one before, each further
  // line `step` points to the left; the fonts are written with a vertical CMap, so that
  // readers take the glyphs as vertical text in that order.
  bool vertical = false;
};

// `pdf` with `lines` drawn over page `page_index` (blank lines keep their place). Throws
// MorvenaError or qpdf's exceptions when the page cannot be written.
QByteArray lay_shaped_lines(const QByteArray& pdf, int page_index, const QStringList& texts,
                            const std::vector<ShapedLine>& lines, const ShapedPlacement& where);

} // namespace text_edit
