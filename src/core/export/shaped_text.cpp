#include "core/export/shaped_text.h"

#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_metrics.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <mutex>

namespace pdfcanvas {

void draw_shaped_line(Canvas& canvas, const ShapedLine& line, double x, double y, double size,
                      double x_scale) {
  for (const ShapedRun& run : line.runs) {
    if (run.glyphs.empty())
      continue;
    canvas.set_font(font_for_file(run.font_file), size);
    std::vector<PlacedGlyph> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (const ShapedGlyph& g : run.glyphs)
      glyphs.push_back({g.glyph, x + g.x * x_scale, y + g.y, g.text});
    canvas.draw_glyphs(glyphs);
  }
}

} // namespace pdfcanvas

namespace {

// Whether some installed font draws the character, asked once per font key and character
// for the run (the installed fonts do not change under a running program).
bool drawable(char32_t c, const QString& font_key) {
  static std::mutex mutex;
  static QHash<QPair<QString, char32_t>, bool> known;
  const QPair<QString, char32_t> key(font_key, c);
  {
    std::lock_guard lock(mutex);
    auto it = known.constFind(key);
    if (it != known.constEnd())
      return *it;
  }
  // The shaper picks the fallback by the character's script, as it does in a line.
  const bool ok = shape_line(QString::fromUcs4(&c, 1), font_key, 1.0, false).missing.empty();
  std::lock_guard lock(mutex);
  known.insert(key, ok);
  return ok;
}

} // namespace

std::vector<char32_t> undrawable_characters(const QString& text, const QString& font_key) {
  // Each distinct character is looked at once: a long value costs as much as its alphabet.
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
    if (!drawable(c, font_key))
      out.push_back(c);
  }
  return out;
}
