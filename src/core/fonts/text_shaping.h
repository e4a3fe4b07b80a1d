// One line of text shaped for drawing: bidirectional reordering (ICU), the font of every
// character (the catalogue font, else the first fallback font that has it), and the glyphs
// and positions HarfBuzz gives for each run. The editor paints and the export draws exactly
// these glyphs at exactly these positions.
//
// Shaping rules, the same everywhere: kerning off (the "kern" feature disabled), standard
// ligatures and every script's required forms on (Arabic joins, marks are positioned), tabs
// advance to the next stop every TAB_STOP points from the line's left end.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Distance between tab stops, in points, measured from the left end of the line.
inline constexpr double TAB_STOP = 36.0;

// The x of the first tab stop strictly right of `x`.
double next_tab_stop(double x);

struct ShapedGlyph {
  uint32_t glyph = 0; // glyph id in the run's font file
  double x = 0;       // origin, points right of the line's left end
  double y = 0;       // origin, points above the baseline (marks raised by the shaper)
  // The characters the glyph stands for, in logical order (a ligature stands for several;
  // the second and later glyphs of one character stand for none and carry "").
  QString text;
};

// Characters of one font, script and direction, between tabs.
struct ShapedRun {
  QString font_file; // the file that draws the run (the catalogue font or a fallback)
  QString text;      // its characters in logical order
  bool rtl = false;
  double x = 0;     // pen position where the run starts, points from the line's left end
  double width = 0; // its advance
  std::vector<ShapedGlyph> glyphs;
};

struct ShapedLine {
  std::vector<ShapedRun> runs; // left to right as drawn
  double width = 0;            // advance of the whole line, tabs included
  // Characters no installed font has, in logical order, each once; they are drawn as the
  // catalogue font's ".notdef".
  std::vector<char32_t> missing;
};

// True when the paragraph's first strong character is right-to-left (Hebrew, Arabic): its
// lines are then ordered from the right, though still laid from the box's left edge.
bool paragraph_is_rtl(const QString& paragraph);

// Shapes one line (no '\n') in the font of `font_key` (a key not in the catalogue takes the
// default font, like every other measurement) at `size` points, within a paragraph of the
// given direction. Thread-safe. Throws MorvenaError when the font file cannot be parsed.
ShapedLine shape_line(const QString& text, const QString& font_key, double size,
                      bool rtl_paragraph);
