// Shaped text drawn into a PDF canvas: the one way the export, the form appearances and the
// page decorations put text_shaping's glyphs on a page, so a line shows the same glyphs,
// fonts and positions wherever it is written.
//
// A canvas belongs to one thread at a time (canvas.h); the functions here add nothing to
// that. Fonts come from font_registry.h by file and are shared by the process.
#pragma once

#include "core/export/pdfcanvas/canvas.h"
#include "core/fonts/text_shaping.h"

#include <QString>

#include <vector>

namespace pdfcanvas {

// Draws every run of `line` in its own font file at `size`, with the line's left end on
// the baseline at (x, y) (PDF space, y up). The fill colour and text render mode are the
// canvas's. `x_scale` stretches the glyph positions along the line, to go with the canvas's
// horizontal scaling (set_horizontal_scaling(100 * x_scale)) that stretches the glyphs
// themselves. Throws MorvenaError when a run's font file cannot be used, ArgumentError as
// the canvas does.
void draw_shaped_line(Canvas& canvas, const ShapedLine& line, double x, double y, double size,
                      double x_scale = 1.0);

} // namespace pdfcanvas

// The characters of `text` that no installed font draws (neither the catalogue font of
// `font_key` nor any fallback), in the order they first appear, each once; spaces and
// control characters never count. Thread-safe; throws MorvenaError when the catalogue
// font cannot be parsed.
std::vector<char32_t> undrawable_characters(const QString& text, const QString& font_key);
