// The line breaking of text boxes, one for the editor and the export.
//
// Rules: the text is split into paragraphs at every "\n". A line may break after a run of
// spaces and after a hyphen ("-" or U+2010) that stands between two characters that are not
// spaces; nowhere else (a word wider than the box stands alone and is never split). Spaces
// are kept as typed, so double and leading spaces show; the spaces at a break stay with the
// line they end and, like the spaces at the end of a paragraph, are not drawn and do not
// count towards its width. Tabs are characters of the word they touch and advance to the
// next stop (text_shaping.h). Widths are those of the shaped line (ligatures, fallback fonts).
#pragma once

#include "core/fonts/text_shaping.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Where the breaker measures a candidate line (the text without its trailing spaces, in a
// paragraph of the given direction).
using LineMeasure = std::function<double(const QString& line, bool rtl_paragraph)>;

struct BrokenLine {
  QString text; // without the trailing spaces of a break
  bool rtl_paragraph = false;
};

// Greedy breaking of `text` at `width` points (a width that is not finite and positive
// never breaks). At least one line; an empty paragraph gives an empty line.
std::vector<BrokenLine> break_lines(const QString& text, double width, const LineMeasure& measure);

struct LaidLine {
  QString text;
  ShapedLine shaped;
};

// break_lines with the shaped width in the font of `font_key` at `size`, each line shaped
// once more for drawing. Thread-safe; throws like shape_line.
std::vector<LaidLine> lay_out_text(const QString& text, const QString& font_key, double size,
                                   double width);
