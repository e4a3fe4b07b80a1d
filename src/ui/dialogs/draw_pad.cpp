/*
 * Records mouse strokes as lists of points and draws them with one shared routine, both on the
 * widget and into a PNG. A press opens a new stroke, moves extend the last one while drawing_ is
 * set, and a release ends it. Changes to the strokes call update(), after which paintEvent redraws
 * the whole pad from strokes_.
 */
#include "ui/dialogs/draw_pad.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace {

QPen ink_pen() {
  QPen pen(DrawPad::pen_color(), DrawPad::PEN_WIDTH);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void draw_strokes(QPainter& p, const QList<QList<QPointF>>& strokes) {
  p.setPen(ink_pen());
  for (const QList<QPointF>& s : strokes)
    if (s.size() >= 2)
      p.drawPolyline(QPolygonF(s));
}

} // namespace

DrawPad::DrawPad(QWidget* parent) : QWidget(parent) {
  setFixedSize(PAD_WIDTH, PAD_HEIGHT);
  setCursor(Qt::CrossCursor);
}

void DrawPad::clear() {
  strokes_.clear();
  drawing_ = false;
  update();
}

QByteArray DrawPad::to_png_bytes() const {
  QList<QPointF> points;
  for (const QList<QPointF>& s : strokes_)
    points += s;
  if (points.isEmpty())
    return {};
  // Points from x = 10 to x = 110 give a frame from 6 to 114: w is 108 and the image 324 pixels
  // wide. The margin leaves room for half the pen's width.
  QRectF frame = QPolygonF(points).boundingRect().adjusted(-4, -4, 4, 4);
  const int w = int(frame.width());
  const int h = int(frame.height());

  QImage img(3 * w, 3 * h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(3, 3);
    // Applied after scale, so the offset is in pad units and the frame's corner lands on the
    // image's origin.
    p.translate(-frame.topLeft());
    draw_strokes(p, strokes_);
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

void DrawPad::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  QPen guide(QColor(QStringLiteral("#c9ccd1")), 1);
  guide.setStyle(Qt::DashLine);
  p.setPen(guide);
  const int w = width(), h = height();
  p.drawLine(QPointF(30, h - 40), QPointF(w - 30, h - 40));
  draw_strokes(p, strokes_);
}

void DrawPad::mousePressEvent(QMouseEvent* event) {
  strokes_.append(QList<QPointF>{event->position()});
  drawing_ = true;
  update();
}

void DrawPad::mouseMoveEvent(QMouseEvent* event) {
  // clear() during a stroke resets drawing_, so further moves are ignored until the next press.
  if (!drawing_ || strokes_.isEmpty())
    return;
  strokes_.last().append(event->position());
  update();
}

void DrawPad::mouseReleaseEvent(QMouseEvent*) { drawing_ = false; }
