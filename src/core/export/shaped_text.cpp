#include "core/export/shaped_text.h"

#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_metrics.h"

#include <QSet>

namespace pdfcanvas {

void draw_shaped_line(Canvas& canvas, const ShapedLine& line, double x, double y, double size) {
  for (const ShapedRun& run : line.runs) {
    if (run.glyphs.empty())
      continue;
    canvas.set_font(font_for_file(run.font_file), size);
    std::vector<PlacedGlyph> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (const ShapedGlyph& g : run.glyphs)
      glyphs.push_back({g.glyph, x + g.x, y + g.y, g.text});
    canvas.draw_glyphs(glyphs);
  }
}

} // namespace pdfcanvas

std::vector<char32_t> undrawable_characters(const QString& text, const QString& font_key) {
  // Each distinct character is shaped alone: a long value costs as much as its alphabet.
  // The shaper picks the fallback by the character's script, as it does in a line.
  std::vector<char32_t> out;
  QSet<char32_t> seen;
  for (uint cp : text.toUcs4()) {
    const char32_t c = cp;
    if (seen.contains(c))
      continue;
    seen.insert(c);
    if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control ||
        QChar::category(c) == QChar::Other_Format)
      continue;
    const ShapedLine shaped = shape_line(QString::fromUcs4(&c, 1), font_key, 1.0, false);
    if (!shaped.missing.empty())
      out.push_back(c);
  }
  return out;
}
