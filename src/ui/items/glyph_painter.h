// Painting lines shaped by the core (text_shaping.h) with Qt: each run of the line in the
// same font file at the same place as the export draws it, so the editor shows what the PDF
// will hold. A run is drawn by Qt's text drawing in Qt's own font for that file when Qt has
// one at that size, else as the shaped glyphs themselves.
#pragma once

#include "core/fonts/text_shaping.h"

#include <QPointF>

class QPainter;

// Paints the line with its left end at `origin.x()` and its baseline at `origin.y()`
// (top-down coordinates), in the painter's pen colour. A run whose font file Qt cannot load
// is left out. GUI thread only.
void paint_shaped_line(QPainter& painter, const ShapedLine& line, QPointF origin, double size);
