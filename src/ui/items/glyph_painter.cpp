#include "ui/items/glyph_painter.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace {

// Loaded fonts by file and size: loading a file for every paint would read it every time.
QRawFont raw_font(const QString& file, double size) {
  static QHash<QString, QRawFont> fonts;
  const QString key = file + QLatin1Char('@') + QString::number(size, 'g', 10);
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    // Unhinted, as a PDF reader draws the embedded outlines.
    QRawFont raw(file, size, QFont::PreferNoHinting);
    if (fonts.size() > 64)
      fonts.clear();
    it = fonts.insert(key, raw);
  }
  return *it;
}

} // namespace

void paint_shaped_line(QPainter& painter, const ShapedLine& line, QPointF origin, double size) {
  for (const ShapedRun& run : line.runs) {
    const QRawFont font = raw_font(run.font_file, size);
    if (!font.isValid() || run.glyphs.empty())
      continue;
    QList<quint32> ids;
    QList<QPointF> positions;
    ids.reserve(qsizetype(run.glyphs.size()));
    positions.reserve(qsizetype(run.glyphs.size()));
    for (const ShapedGlyph& g : run.glyphs) {
      ids.append(g.glyph);
      positions.append(QPointF(origin.x() + g.x, origin.y() - g.y));
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(font);
    glyphs.setGlyphIndexes(ids);
    glyphs.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
  }
}
