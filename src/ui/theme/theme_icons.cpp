// The painted icons: every kind is drawn with vector strokes on a 24-unit grid, scaled to
// the wanted size, so that one drawing serves every size and both themes.
#include "ui/theme/theme.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace theme {

namespace {

using Draw = std::function<void(QPainter&, const QColor&)>;

// The painter works in grid units; pen widths are grid units too.
QPen pen_of(const QColor& c, qreal width = 1.8) {
  // Widths scale with the drawing: 1.8 units are 1.8 logical pixels at size 24 and 0.9 at size 12.
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Also drops the brush, so that shapes drawn next are outlines even after a filled one.
void set_pen(QPainter& p, const QColor& c, qreal width = 1.8) {
  p.setPen(pen_of(c, width));
  p.setBrush(Qt::NoBrush);
}

void dashed_pen(QPainter& p, const QColor& c, qreal width) {
  // Dash lengths count in pen widths: at width 1.4 a dash is 2.24 units and a gap 1.96. Flat caps
  // matter, as round ones would add half a width to each end of a dash and nearly close the gaps.
  QPen pen(c, width, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
  pen.setDashPattern({1.6, 1.4});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2) {
  p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// A closed shape is also filled with the current brush, while an open one is only stroked.
void poly(QPainter& p, std::initializer_list<QPointF> pts, bool closed = false) {
  const QList<QPointF> list(pts);
  if (closed)
    p.drawPolygon(list.constData(), int(list.size()));
  else
    p.drawPolyline(list.constData(), int(list.size()));
}

void rrect(QPainter& p, qreal x, qreal y, qreal w, qreal h, qreal r = 2) {
  p.drawRoundedRect(QRectF(x, y, w, h), r, r);
}

void filled_circle(QPainter& p, const QColor& c, qreal cx, qreal cy, qreal r) {
  // The caller's pen and brush come back afterwards, so an outline can go on without another
  // set_pen.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(cx, cy), r, r);
  p.restore();
}

void filled_poly(QPainter& p, const QColor& c, std::initializer_list<QPointF> pts) {
  p.save();
  // The one-unit pen in the fill's colour rounds the corners and makes the shape half a unit
  // larger all round.
  p.setPen(pen_of(c, 1.0));
  p.setBrush(c);
  const QList<QPointF> list(pts);
  p.drawPolygon(list.constData(), int(list.size()));
  p.restore();
}

// Clears the area of a shape so that an outline drawn over a previous one reads as in front.
void clear_rrect(QPainter& p, qreal x, qreal y, qreal w, qreal h, qreal r = 2) {
  p.save();
  // Clear mode turns the covered pixels transparent, so the brush colour has no effect; the brush
  // only has to be there for the shape to be filled.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The margin of 1.3 covers half the usual 1.8 pen, 0.9, and leaves a gap of 0.4 around the
  // outline that follows.
  p.drawRoundedRect(QRectF(x - 1.3, y - 1.3, w + 2.6, h + 2.6), r + 1, r + 1);
  p.restore();
}

// Text as a filled outline, so that fractional sizes in grid units stay exact.
void glyphs(QPainter& p, const QColor& c, const QString& s, qreal pixel_size, QPointF centre,
            bool bold = true) {
  QFont f;
  // Font pixel sizes are whole numbers, so the text is laid out at 100 and the path scaled: a size
  // of 5.4 gives a factor of 0.054.
  f.setPixelSize(100);
  f.setBold(bold);
  QPainterPath path;
  path.addText(0, 0, f, s);
  const qreal k = pixel_size / 100.0;
  QTransform t;
  t.scale(k, k);
  path = t.map(path);
  const QRectF b = path.boundingRect();
  // Centres the letters by the bounds of their outline, not by baseline or advance width.
  path.translate(centre - b.center());
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
  p.restore();
}

// Draws `body` mirrored left-right on the grid.
void mirrored(QPainter& p, const std::function<void()>& body) {
  p.save();
  // Together with the scale, x becomes 24 - x: a tip at 3.5 moves to 20.5. The shift must come
  // first, or the drawing would land left of the canvas.
  p.translate(24, 0);
  p.scale(-1, 1);
  body();
  p.restore();
}

// Draws `body` upside down on the grid: y becomes 24 - y.
void flipped(QPainter& p, const std::function<void()>& body) {
  p.save();
  p.translate(0, 24);
  p.scale(1, -1);
  body();
  p.restore();
}

// Curved arrow turning back to the left (undo); redo is its mirror image.
void undo_shape(QPainter& p, const QColor& c) {
  set_pen(p, c, 2.2);
  QPainterPath path(QPointF(19.5, 18.5));
  path.cubicTo(QPointF(19.5, 11.5), QPointF(15.5, 8.5), QPointF(10.5, 8.5));
  // Ends inside the arrowhead, whose base is at 9.5, so that no gap shows between them.
  path.lineTo(QPointF(8.5, 8.5));
  p.drawPath(path);
  filled_poly(p, c, {{3.5, 8.5}, {9.5, 3.8}, {9.5, 13.2}});
}

// 270 degrees of a circle of radius 6 round (12, 13.5), clockwise, ending at the top with the
// head pointing right (rotate_r); rotate_l is its mirror image.
void rotate_shape(QPainter& p, const QColor& c) {
  set_pen(p, c, 2.2);
  QPainterPath path(QPointF(18, 13.5));
  // Qt counts angles from three o'clock, positive counterclockwise, so -270 runs clockwise. The
  // path starts exactly at the arc's first point, which avoids a joining line, and ends at (12,
  // 7.5), where the head sits.
  path.arcTo(QRectF(6, 7.5, 12, 12), 0, -270);
  p.drawPath(path);
  filled_poly(p, c, {{16.5, 7.5}, {11.5, 3.3}, {11.5, 11.7}});
}

// `y` is the middle of the chevron: the tip lies 3 units above it and the ends 3 below.
void chevron_up(QPainter& p, const QColor& c, qreal y) {
  set_pen(p, c, 2.6);
  poly(p, {{6, y + 3}, {12, y - 3}, {18, y + 3}});
}

// Draws the lens with a minus sign in it, which is the whole of zoom_out. The normal pen is left
// set for zoom_in, which adds the upright stroke that makes a plus.
void magnifier(QPainter& p, const QColor& c) {
  set_pen(p, c);
  p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
  set_pen(p, c, 2.6);
  line(p, 15.4, 15.4, 20.5, 20.5);
  set_pen(p, c);
  line(p, 7.5, 10.5, 13.5, 10.5);
}

// The part that lock and unlock share; only the shackle above y = 11 differs.
void lock_body(QPainter& p, const QColor& c) {
  set_pen(p, c);
  rrect(p, 5, 11, 14, 10);
  filled_circle(p, c, 12, 16, 1.6);
}

// Leaves the solid pen set, so that callers draw the field's content without inheriting the
// dashes.
void field_frame(QPainter& p, const QColor& c) {
  dashed_pen(p, c, 1.4);
  rrect(p, 2.5, 6, 19, 12, 1.5);
  set_pen(p, c);
}

void page(QPainter& p, qreal x, qreal y, qreal w, qreal h) { rrect(p, x, y, w, h, 1.5); }

// The table is built on the first call and kept. The entries receive painter and colour at each
// call, so a theme switch needs no rebuild. A new kind must also be listed in icon_kinds().
const QHash<QString, Draw>& kinds() {
  static const QHash<QString, Draw> table = [] {
    QHash<QString, Draw> t;
    t["open"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      poly(p, {{3, 5.5}, {9.5, 5.5}, {11.5, 8}, {21, 8}, {21, 18.5}, {3, 18.5}}, true);
      line(p, 3, 11.5, 21, 11.5);
    };
    t["save"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      rrect(p, 4, 4, 16, 16);
      poly(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
      filled_circle(p, c, 12, 15, 2.3);
    };
    t["export"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      poly(p, {{4, 13.5}, {4, 20}, {20, 20}, {20, 13.5}});
      line(p, 12, 3.5, 12, 15.5);
      poly(p, {{7.5, 8}, {12, 3.5}, {16.5, 8}});
    };
    t["undo"] = undo_shape;
    t["redo"] = [](QPainter& p, const QColor& c) { mirrored(p, [&] { undo_shape(p, c); }); };
    t["grid"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      // Squares from 4 to 11 and from 13 to 20 leave a margin of 4 and a gap of 2 on both axes.
      for (qreal x : {4.0, 13.0})
        for (qreal y : {4.0, 13.0})
          rrect(p, x, y, 7, 7, 1.5);
    };
    t["edit"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      poly(p, {{15.5, 4.5}, {19.5, 8.5}, {9, 19}, {4.5, 19.5}, {5, 15}}, true);
      line(p, 13, 7, 17, 11);
    };
    t["rotate_r"] = rotate_shape;
    t["rotate_l"] = [](QPainter& p, const QColor& c) { mirrored(p, [&] { rotate_shape(p, c); }); };
    t["trash"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      line(p, 4, 6.5, 20, 6.5);
      poly(p, {{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}});
      poly(p, {{6, 6.5}, {7, 20}, {17, 20}, {18, 6.5}});
      line(p, 10, 10, 10, 16.5);
      line(p, 14, 10, 14, 16.5);
    };
    t["extract"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      // Only the visible edge of the rear sheet is drawn, so nothing has to be cleared under the
      // front page.
      poly(p, {{8.5, 3}, {18.5, 3}, {20, 4.5}, {20, 16}});
      page(p, 4, 6.5, 12.5, 14.5);
      line(p, 10.25, 9.5, 10.25, 17.5);
      poly(p, {{7.5, 14.8}, {10.25, 17.5}, {13, 14.8}});
    };
    t["split"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      page(p, 2.5, 4, 7, 16);
      page(p, 14.5, 4, 7, 16);
      dashed_pen(p, c, 1.6);
      line(p, 12, 2, 12, 22);
    };
    t["merge"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      page(p, 3.5, 3, 11, 14);
      // Order matters: the rear page is drawn, the front page's area is emptied, and then the
      // front outline goes in, so that no rear lines cross it.
      clear_rrect(p, 9.5, 7, 11, 14, 1.5);
      set_pen(p, c);
      page(p, 9.5, 7, 11, 14);
      line(p, 12.5, 14, 17.5, 14);
      line(p, 15, 11.5, 15, 16.5);
    };
    t["image"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      rrect(p, 3, 5, 18, 14);
      filled_circle(p, c, 8.5, 9.5, 1.9);
      poly(p, {{3.5, 17.5}, {9, 12.5}, {12.5, 15.5}, {15.5, 12}, {20.5, 17.5}});
    };
    t["cursor"] = [](QPainter& p, const QColor& c) {
      // Pen and brush are set by hand because set_pen would remove the brush, and this arrow is
      // meant to be solid.
      p.setPen(pen_of(c, 1.4));
      p.setBrush(c);
      poly(p, {{6, 3}, {6, 19}, {10, 15.3}, {12.8, 21}, {15.3, 19.9}, {12.6, 14.3}, {18, 14}},
           true);
    };
    t["text"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.2);
      line(p, 5, 5, 19, 5);
      line(p, 12, 5, 12, 19.5);
      set_pen(p, c, 1.8);
      line(p, 9.5, 19.5, 14.5, 19.5);
    };
    t["comb"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 1.4);
      // Four cells of 5.25 make 21 units, from 1.5 to 22.5, which centres the row on the grid. The
      // first letter is centred at 4.125, the next at 9.375.
      const qreal w = 5.25;
      for (int i = 0; i < 4; ++i)
        rrect(p, 1.5 + w * i, 7.5, w, 9, 0.8);
      const QString letters = QStringLiteral("ABCD");
      for (int i = 0; i < 4; ++i)
        glyphs(p, c, letters.mid(i, 1), 5.4, QPointF(1.5 + w * i + w / 2, 12));
    };
    t["check"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.6);
      poly(p, {{4.5, 13}, {10, 18.5}, {19.5, 6}});
    };
    t["cross"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.6);
      line(p, 6, 6, 18, 18);
      line(p, 18, 6, 6, 18);
    };
    t["dot"] = [](QPainter& p, const QColor& c) { filled_circle(p, c, 12, 12, 6); };
    t["highlight"] = [](QPainter& p, const QColor& c) {
      p.setPen(Qt::NoPen);
      // A fixed translucent yellow, the same in both themes; only the outline takes the icon
      // colour. The band goes first so that the outline stays on top.
      p.setBrush(QColor(255, 235, 59, 130));
      p.drawRect(QRectF(4, 10, 16, 7));
      set_pen(p, c);
      poly(p, {{6, 17}, {13, 4}, {17, 6}, {12, 17}}, true);
    };
    t["pen"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.0);
      // Each curve starts where the last one ended, and the dot below sits on the final point.
      QPainterPath path(QPointF(3, 17));
      path.cubicTo(QPointF(5, 9), QPointF(9, 8), QPointF(10, 13));
      path.cubicTo(QPointF(11, 18.5), QPointF(14.5, 18.5), QPointF(15.5, 13));
      path.cubicTo(QPointF(16.5, 8), QPointF(19.5, 7.5), QPointF(21, 10.5));
      p.drawPath(path);
      filled_circle(p, c, 21, 10.5, 1.4);
    };
    t["signature"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      poly(p, {{3, 14}, {6, 6.5}, {8.5, 15}, {11.5, 7.5}, {14, 15}, {17, 8}, {20.5, 13}});
      line(p, 3, 19.5, 21, 19.5);
    };
    t["textsel"] = [](QPainter& p, const QColor& c) {
      p.setPen(Qt::NoPen);
      // A fixed translucent blue, independent of the icon colour, laid under the text cursor.
      p.setBrush(QColor(91, 155, 213, 90));
      p.drawRect(QRectF(4, 8.5, 13, 8));
      set_pen(p, c);
      line(p, 10, 4, 14, 4);
      line(p, 12, 4, 12, 20);
      line(p, 10, 20, 14, 20);
    };
    t["textedit"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.2);
      line(p, 3.5, 4.5, 14.5, 4.5);
      line(p, 9, 4.5, 9, 18.5);
      set_pen(p, c, 1.6);
      poly(p, {{19, 10}, {21.5, 12.5}, {14.5, 19.5}, {11.6, 20.4}, {12.5, 17}}, true);
    };
    t["zoom_in"] = [](QPainter& p, const QColor& c) {
      magnifier(p, c);
      line(p, 10.5, 7.5, 10.5, 13.5);
    };
    t["zoom_out"] = magnifier;
    t["compress"] = [](QPainter& p, const QColor& c) {
      // Two boxes squeezed between two arrows pointing at each other.
      set_pen(p, c);
      // Apart by more than the pen, so that at 22 pixels they stay two boxes.
      rrect(p, 4, 8, 16, 2.4, 1);
      // The boxes are 3.2 units apart, from 10.4 to 13.6. The 1.8 pen takes 0.9 from each side and
      // leaves 1.4 units, about 1.3 pixels at size 22.
      rrect(p, 4, 13.6, 16, 2.4, 1);
      line(p, 12, 2, 12, 6.2);
      poly(p, {{9, 3.6}, {12, 6.6}, {15, 3.6}});
      line(p, 12, 22, 12, 17.8);
      poly(p, {{9, 20.4}, {12, 17.4}, {15, 20.4}});
    };
    t["lock"] = [](QPainter& p, const QColor& c) {
      lock_body(p, c);
      set_pen(p, c);
      QPainterPath path(QPointF(8, 11));
      path.lineTo(8, 8);
      // From 180 degrees, -180 sweeps over the top from (8, 8) to (16, 8); both legs then run down
      // to the body at 11.
      path.arcTo(QRectF(8, 4, 8, 8), 180, -180);
      path.lineTo(16, 11);
      p.drawPath(path);
    };
    t["unlock"] = [](QPainter& p, const QColor& c) {
      lock_body(p, c);
      set_pen(p, c);
      QPainterPath path(QPointF(8, 11));
      path.lineTo(8, 6.5);
      // The same arc 1.5 units higher. The right leg stops at 7.5, well above the body at 11,
      // which makes the lock look open.
      path.arcTo(QRectF(8, 2.5, 8, 8), 180, -180);
      path.lineTo(16, 7.5);
      p.drawPath(path);
    };
    t["plus"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.2);
      line(p, 12, 5, 12, 19);
      line(p, 5, 12, 19, 12);
    };
    t["up"] = [](QPainter& p, const QColor& c) { chevron_up(p, c, 12); };
    // The chevron is centred on the grid's middle, so flipping moves only its direction: the tip
    // goes from 9 to 15.
    t["down"] = [](QPainter& p, const QColor& c) { flipped(p, [&] { chevron_up(p, c, 12); }); };
    t["top"] = [](QPainter& p, const QColor& c) {
      // Set lower than in "up" to make room for the bar: the tip is at 11.5 and the bar at 6.
      chevron_up(p, c, 14.5);
      line(p, 6, 6, 18, 6);
    };
    t["bottom"] = [](QPainter& p, const QColor& c) {
      // Chevron and bar are flipped together, which puts the bar at 18 and the tip at 12.5.
      flipped(p, [&] {
        chevron_up(p, c, 14.5);
        line(p, 6, 6, 18, 6);
      });
    };
    t["fit"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      poly(p, {{3, 8}, {3, 3}, {8, 3}});
      poly(p, {{16, 3}, {21, 3}, {21, 8}});
      poly(p, {{21, 16}, {21, 21}, {16, 21}});
      poly(p, {{8, 21}, {3, 21}, {3, 16}});
      page(p, 8.5, 7, 7, 10);
    };
    t["campo_text"] = [](QPainter& p, const QColor& c) {
      field_frame(p, c);
      line(p, 7, 9, 7, 15);
      line(p, 5.8, 9, 8.2, 9);
      line(p, 5.8, 15, 8.2, 15);
    };
    t["campo_check"] = [](QPainter& p, const QColor& c) {
      field_frame(p, c);
      set_pen(p, c, 2.0);
      poly(p, {{8, 12}, {11, 15}, {16.5, 9}});
    };
    t["campo_radio"] = [](QPainter& p, const QColor& c) {
      field_frame(p, c);
      filled_circle(p, c, 12, 12, 3.2);
    };
    t["campo_choice"] = [](QPainter& p, const QColor& c) {
      field_frame(p, c);
      line(p, 6, 12, 13, 12);
      poly(p, {{15.2, 10.8}, {17, 12.8}, {18.8, 10.8}});
    };
    t["campo_button"] = [](QPainter& p, const QColor& c) {
      field_frame(p, c);
      // No pen, so the button is a plain solid block; the frame's outline pen would make it
      // larger.
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      rrect(p, 6, 9.5, 12, 5, 1.5);
    };
    t["lingua"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c);
      p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
      // The same vertical radius as the circle makes the narrow ellipse meet it at top and bottom,
      // like a meridian.
      p.drawEllipse(QPointF(12, 12), 4.1, 8.5);
      line(p, 3.5, 12, 20.5, 12);
      // At this height the circle is about 7.3 units from the middle. The line goes 6.6 and its
      // round cap adds 0.9, so it joins the circle's stroke without sticking out.
      line(p, 5.4, 7.6, 18.6, 7.6);
      line(p, 5.4, 16.4, 18.6, 16.4);
    };
    t["prev"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.8);
      poly(p, {{15.5, 4}, {8, 12}, {15.5, 20}});
    };
    t["next"] = [](QPainter& p, const QColor& c) {
      set_pen(p, c, 2.8);
      // The points of "prev" with x turned into 24 - x; a change to one needs the same change in
      // the other.
      poly(p, {{8.5, 4}, {16, 12}, {8.5, 20}});
    };
    return t;
  }();
  return table;
}

} // namespace

QStringList icon_kinds() {
  // Written out by hand because a QHash gives its keys in no fixed order.
  static const QStringList order = {
      "open",       "save",        "export",      "undo",         "redo",         "grid",
      "edit",       "rotate_l",    "rotate_r",    "trash",        "extract",      "split",
      "merge",      "image",       "cursor",      "text",         "comb",         "check",
      "cross",      "dot",         "highlight",   "pen",          "signature",    "textsel",
      "textedit",   "zoom_in",     "zoom_out",    "compress",     "lock",         "unlock",
      "plus",       "up",          "down",        "top",          "bottom",       "fit",
      "campo_text", "campo_check", "campo_radio", "campo_choice", "campo_button", "lingua",
      "prev",       "next"};
  return order;
}

QPixmap icon_pixmap(const QString& kind, const QColor& color, int size) {
  // A zero or negative size becomes 1, so the pixmap is never null for lack of a size.
  size = qMax(1, size);
  QPixmap pm(size * 2, size * 2);
  // Set before painting, so that the painter counts logical pixels: size 22 is a 44 by 44 pixmap
  // addressed as 22 by 22.
  pm.setDevicePixelRatio(2.0);
  pm.fill(Qt::transparent);
  const auto it = kinds().constFind(kind);
  if (it == kinds().constEnd())
    return pm;
  // The theme colour is looked up at each call, but the finished pixmap is fixed; following a
  // theme switch means drawing it again.
  const QColor c = color.isValid() ? color : QColor(role_color(QStringLiteral("fg")));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Grid units to logical pixels: 1 at size 24, 2 at size 48. The doubled canvas is already
  // covered by the pixel ratio.
  const qreal u = size / 24.0;
  p.scale(u, u);
  (*it)(p, c);
  return pm;
}

QIcon swatch_icon(const QColor& fill, int size) {
  size = qMax(1, size);
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2.0);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  filled_circle(p, fill, 12, 12, 6);
  // A thin ring in the interface ink: a colour as dark (or as light) as the bar stays seen.
  set_pen(p, QColor(role_color(QStringLiteral("fg"))), 1.2);
  // The ring's inner edge is at 6.8 (7.4 less half of 1.2) and the disc ends at 6, which leaves a
  // transparent gap of 0.8 between them.
  p.drawEllipse(QPointF(12, 12), 7.4, 7.4);
  p.end();
  return QIcon(pm);
}

QIcon icon(const QString& kind, const QColor& color, int size) {
  const QPixmap normal = icon_pixmap(kind, color, size);
  // The disabled look is the same drawing at 40 % opacity. Left to the style, Fusion greys a
  // light icon into one just as light, so that disabled commands of the dark theme looked
  // enabled.
  QPixmap faded(normal.size());
  // With the same ratio as the source, the copy at (0, 0) matches it pixel for pixel, without
  // rescaling.
  faded.setDevicePixelRatio(normal.devicePixelRatio());
  faded.fill(Qt::transparent);
  QPainter p(&faded);
  p.setOpacity(0.4);
  p.drawPixmap(0, 0, normal);
  p.end();
  QIcon ic(normal);
  ic.addPixmap(faded, QIcon::Disabled);
  return ic;
}

} // namespace theme
