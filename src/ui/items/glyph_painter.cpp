#include "ui/items/glyph_painter.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <optional>

namespace {

struct RunFont {
  QRawFont raw;
  // Qt's own font for the same file, when Qt knows the file's family and style and the
  // size is a whole number of points (Qt's pixel sizes are whole numbers).
  std::optional<QFont> font;
};

// Fonts by file and size: loading a file for every paint would read it every time.
const RunFont& run_font(const QString& file, double size) {
  static QHash<QString, RunFont> fonts;
  const QString key = file + QLatin1Char('@') + QString::number(size, 'g', 10);
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    if (fonts.size() > 64)
      fonts.clear();
    RunFont f;
    f.raw = QRawFont(file, size, QFont::PreferNoHinting);
    if (f.raw.isValid() && size == std::round(size) && size >= 1) {
      QFont q(f.raw.familyName());
      q.setStyleName(f.raw.styleName());
      q.setPixelSize(int(size));
      q.setKerning(false);
      q.setStyleStrategy(QFont::NoFontMerging);
      const QFontInfo info(q);
      if (info.family() == f.raw.familyName() && info.styleName() == f.raw.styleName())
        f.font = q;
    }
    it = fonts.insert(key, f);
  }
  return *it;
}

} // namespace

void paint_shaped_line(QPainter& painter, const ShapedLine& line, QPointF origin, double size) {
  for (const ShapedRun& run : line.runs) {
    const RunFont& font = run_font(run.font_file, size);
    if (!font.raw.isValid() || run.glyphs.empty())
      continue;
    if (font.font) {
      // Qt's text drawing of the run's own characters, at the run's place: Qt shapes them
      // with HarfBuzz from the same file under the same rules (no kerning, ligatures,
      // bidirectional order), and its glyph rendering is the one closest to a PDF reader's.
      painter.save();
      painter.setFont(*font.font);
      painter.setLayoutDirection(run.rtl ? Qt::RightToLeft : Qt::LeftToRight);
      painter.drawText(QPointF(origin.x() + run.x, origin.y()), run.text);
      painter.restore();
      continue;
    }
    QList<quint32> ids;
    QList<QPointF> positions;
    ids.reserve(qsizetype(run.glyphs.size()));
    positions.reserve(qsizetype(run.glyphs.size()));
    for (const ShapedGlyph& g : run.glyphs) {
      ids.append(g.glyph);
      positions.append(QPointF(origin.x() + g.x, origin.y() - g.y));
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(font.raw);
    glyphs.setGlyphIndexes(ids);
    glyphs.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
  }
}
