// Painting lines shaped by the core (text_shaping.h) with Qt: the same glyph ids at the same
// positions in the same font files that the export draws, so the editor shows what the PDF
// will hold.
#pragma once

#include "core/fonts/text_shaping.h"

#include <QPointF>

class QPainter;

// Paints the line with its left end at `origin.x()` and its baseline at `origin.y()`
// (top-down coordinates), in the painter's pen colour. A run whose font file Qt cannot load
// is left out. GUI thread only.
void paint_shaped_line(QPainter& painter, const ShapedLine& line, QPointF origin, double size);
