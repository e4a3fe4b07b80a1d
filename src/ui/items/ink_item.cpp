/*
 * Keeps freehand strokes in the coordinates they were created with and applies the item's size as
 * a scale factor when painting or saving. Resizing thus never rewrites the points, and repeated
 * resizes add no rounding to them. Saving writes scaled page coordinates; loading subtracts the
 * smallest x and y again, so the reloaded item starts at scale 1 with its saved size as the new
 * base.
 */
#include "ui/items/ink_item.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "ui/items/overlay_host.h"

#include <QPainter>
#include <algorithm>
#include <limits>

InkItem::InkItem(const QList<QPolygonF>& strokes, const QColor& color, double line_width,
                 QGraphicsItem* parent)
    : ResizableItem(QSizeF(), parent), strokes_(strokes), color_(color), line_width_(line_width) {
  double mx = 0, my = 0;
  for (const QPolygonF& s : strokes_)
    for (const QPointF& p : s) {
      mx = std::max(mx, p.x());
      my = std::max(my, p.y());
    }
  // The minimum of 1 keeps scale() from dividing by zero, for example for a perfectly horizontal
  // stroke whose y values are all 0.
  base_ = QSizeF(std::max(mx, 1.0), std::max(my, 1.0));
  set_size(base_);
}

void InkItem::set_style(std::optional<QColor> color, double line_width) {
  if (color)
    color_ = *color;
  if (line_width != 0)
    line_width_ = line_width;
  update();
  mark_dirty(this);
}

QPointF InkItem::scale() const {
  return QPointF(width() / base_.width(), height() / base_.height());
}

void InkItem::paint_item(QPainter* painter) {
  const QPointF k = scale();
  painter->setRenderHint(QPainter::Antialiasing);
  // The line width is not multiplied by the scale: enlarging the item leaves the pen as thick as
  // before.
  painter->setPen(QPen(color_, line_width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter->setBrush(Qt::NoBrush);
  for (const QPolygonF& s : strokes_) {
    if (s.size() < 2)
      continue;
    QPolygonF scaled;
    scaled.reserve(s.size());
    for (const QPointF& p : s)
      scaled.append(QPointF(p.x() * k.x(), p.y() * k.y()));
    painter->drawPolyline(scaled);
  }
}

QVariantMap InkItem::to_dict() const {
  const QPointF k = scale();
  const QPointF o = pos();
  QVariantList strokes;
  for (const QPolygonF& s : strokes_) {
    QVariantList pts;
    for (const QPointF& p : s)
      pts.append(QVariant(QVariantList{o.x() + p.x() * k.x(), o.y() + p.y() * k.y()}));
    strokes.append(QVariant(pts));
  }
  return {{QStringLiteral("type"), QStringLiteral("ink")},
          {QStringLiteral("strokes"), strokes},
          {QStringLiteral("color"), color_to_list(color_)},
          {QStringLiteral("width"), line_width_}};
}

std::unique_ptr<InkItem> InkItem::from_dict(const QVariantMap& r) {
  const QVariant sv = r.value(QStringLiteral("strokes"));
  if (!sv.isValid() || sv.isNull())
    throw ArgumentError(::tr("inchiostro senza tratti"));
  QList<QPolygonF> page;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  for (const QVariant& s : sv.toList()) {
    QPolygonF poly;
    for (const QVariant& p : s.toList()) {
      const QVariantList xy = p.toList();
      if (xy.size() < 2)
        continue;
      poly.append(QPointF(xy[0].toDouble(), xy[1].toDouble()));
      x0 = std::min(x0, poly.last().x());
      y0 = std::min(y0, poly.last().y());
    }
    page.append(poly);
  }
  // Still infinite means that no point was read; translating or placing the item by infinity would
  // ruin its geometry.
  if (x0 == std::numeric_limits<double>::infinity())
    x0 = y0 = 0;
  // Points (70, 40) and (110, 60) become (0, 0) and (40, 20), with the item placed at (70, 40).
  for (QPolygonF& s : page)
    s.translate(-x0, -y0);
  auto item = std::make_unique<InkItem>(
      page, color_from_list(r.value(QStringLiteral("color")), QColor::fromRgbF(0, 0, 0.55f)),
      number_or(r, QStringLiteral("width"), 1.6));
  item->setPos(x0, y0);
  return item;
}
