/*
 * Implements two marks on top of ResizableItem, which handles dragging, the grip and the selection
 * frame while these classes supply the painting, styling and record conversion. A record passes
 * through from_dict into an item placed at its rect, and to_dict writes the current position and
 * size back in the same shape. Style changes repaint the item and then notify the scene's host.
 */
#include "ui/items/mark_items.h"

#include "ui/items/overlay_host.h"

#include <QPainter>
#include <algorithm>

namespace {

QPen stroke_pen(const QColor& color, double width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

// ---- StampItem ---------------------------------------------------------------------------

StampItem::StampItem(const QString& kind, const QColor& color, double line_width,
                     const QSizeF& size, QGraphicsItem* parent)
    : ResizableItem(size, parent), kind_(kind), color_(color), line_width_(line_width) {}

void StampItem::set_style(std::optional<QColor> color, double line_width) {
  if (color)
    color_ = *color;
  if (line_width != 0)
    line_width_ = line_width;
  update();
  mark_dirty(this);
}

void StampItem::paint_item(QPainter* painter) {
  // Points are fractions of the box, so the mark scales with it while the line width stays fixed.
  // At the default 14 by 14 the check runs from (1.68, 7.7) through (5.6, 11.48) to (12.32, 2.52).
  const double w = width(), h = height();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(stroke_pen(color_, line_width_));
  painter->setBrush(Qt::NoBrush);
  if (kind_ == QLatin1String("check")) {
    const QPointF pts[] = {{0.12 * w, 0.55 * h}, {0.40 * w, 0.82 * h}, {0.88 * w, 0.18 * h}};
    painter->drawPolyline(pts, 3);
  } else if (kind_ == QLatin1String("cross")) {
    painter->drawLine(QPointF(0.15 * w, 0.15 * h), QPointF(0.85 * w, 0.85 * h));
    painter->drawLine(QPointF(0.85 * w, 0.15 * h), QPointF(0.15 * w, 0.85 * h));
  } else if (kind_ == QLatin1String("dot")) {
    // The shorter side sets the radius, so a record with an oblong rect still gives a round dot
    // inside its box; 14 by 14 gives 4.9.
    const double r = 0.35 * std::min(w, h);
    // Replaces the stroke pen, so the line width does not enlarge the filled disc.
    painter->setPen(QPen(color_, 0.1));
    painter->setBrush(color_);
    painter->drawEllipse(QPointF(w / 2, h / 2), r, r);
  }
}

QVariantMap StampItem::to_dict() const {
  return {{QStringLiteral("type"), QStringLiteral("stamp")},
          {QStringLiteral("kind"), kind_},
          {QStringLiteral("rect"), rect_to_list(page_rect())},
          {QStringLiteral("color"), color_to_list(color_)},
          {QStringLiteral("width"), line_width_}};
}

std::unique_ptr<StampItem> StampItem::from_dict(const QVariantMap& r) {
  const QRectF rect = required_rect(r);
  auto item =
      std::make_unique<StampItem>(string_or(r, QStringLiteral("kind"), QStringLiteral("check")),
                                  color_from_list(r.value(QStringLiteral("color")), Qt::black),
                                  number_or(r, QStringLiteral("width"), 2.0));
  // The constructor call above leaves the size at its default, so the record's size is applied
  // here together with the position.
  item->set_geometry(rect.topLeft(), rect.size());
  return item;
}

// ---- HighlightItem -----------------------------------------------------------------------

QColor HighlightItem::default_color() { return QColor::fromRgbF(1.0f, 0.92f, 0.23f); }

HighlightItem::HighlightItem(const QSizeF& size, const QColor& color, QGraphicsItem* parent)
    : ResizableItem(size, parent), color_(color) {
  setZValue(-1);
}

void HighlightItem::set_style(std::optional<QColor> color) {
  if (color)
    color_ = *color;
  update();
  mark_dirty(this);
}

void HighlightItem::paint_item(QPainter* painter) {
  // The opacity reaches no further than this fill, because ResizableItem::paint restores the
  // painter before it draws the selection frame.
  painter->setOpacity(0.4);
  painter->fillRect(rect_local(), color_);
}

QVariantMap HighlightItem::to_dict() const {
  return {{QStringLiteral("type"), QStringLiteral("highlight")},
          {QStringLiteral("rect"), rect_to_list(page_rect())},
          {QStringLiteral("color"), color_to_list(color_)}};
}

std::unique_ptr<HighlightItem> HighlightItem::from_dict(const QVariantMap& r) {
  const QRectF rect = required_rect(r);
  auto item = std::make_unique<HighlightItem>(
      rect.size(), color_from_list(r.value(QStringLiteral("color")), default_color()));
  // The size already went in through the constructor, so only the position is left to set.
  item->setPos(rect.topLeft());
  return item;
}
