/*
 * Runs a drag or a grip resize as one gesture. The press records the starting position, size,
 * resize state and carried items; moves change the item live; the release passes start and end to
 * gesture_command and, if a command comes back, pushes it and marks the document changed. While
 * resizing_ is set, events stay here instead of going to Qt's own dragging.
 */
#include "ui/items/resizable_item.h"

#include "ui/commands/item_commands.h"
#include "ui/items/overlay_host.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>

ResizableItem::ResizableItem(const QSizeF& size, QGraphicsItem* parent)
    : QGraphicsObject(parent), size_(size) {
  setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
  setAcceptHoverEvents(true);
}

void ResizableItem::set_size(const QSizeF& size) {
  if (size == size_)
    return;
  // Must come before size_ changes, because the scene still needs the old bounding rectangle.
  prepareGeometryChange();
  size_ = size;
  update();
}

void ResizableItem::set_geometry(const QPointF& pos, const QSizeF& size) {
  setPos(pos);
  if (size != size_) {
    set_size(size);
    on_resized();
  }
  update();
}

QRectF ResizableItem::boundingRect() const {
  return rect_local().adjusted(-GRIP, -GRIP, GRIP, GRIP);
}

void ResizableItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // Keeps whatever pen, brush or opacity paint_item sets away from the selection frame.
  painter->save();
  paint_item(painter);
  painter->restore();
  if (isSelected())
    paint_selection(painter, rect_local(), true);
}

QRectF ResizableItem::grip_area() const {
  return QRectF(width() - GRIP / 2, height() - GRIP / 2, 1.6 * GRIP, 1.6 * GRIP);
}

void ResizableItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  press_pos_ = pos();
  press_size_ = size_;
  press_state_ = resize_state();
  carried_.clear();
  // Selection is tested before Qt handles the press, so pressing the corner of an unselected item
  // starts no resize.
  if (event->button() == Qt::LeftButton && isSelected() && grip_area().contains(event->pos())) {
    resizing_ = true;
    event->accept();
    return;
  }
  QGraphicsObject::mousePressEvent(event);
  // Qt drags every selected item along; they go into the same undo step.
  carried_ = carried_items(this);
}

void ResizableItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!resizing_) {
    QGraphicsObject::mouseMoveEvent(event);
    return;
  }
  const double min = min_size();
  QSizeF s(std::max(event->pos().x(), min), std::max(event->pos().y(), min));
  if (keep_ratio() && press_size_.width() > 0 && press_size_.height() > 0) {
    // The larger ratio wins, so neither side falls below the minimum. A 14 by 14 box dragged to
    // (28, 20) gives ratios 2 and about 1.43, so it becomes 28 by 28. Scaling from the size at the
    // press keeps rounding from building up over many moves.
    const double k = std::max(s.width() / press_size_.width(), s.height() / press_size_.height());
    s = press_size_ * k;
  }
  set_size(s);
  on_resized();
  update();
}

void ResizableItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (resizing_) {
    resizing_ = false;
    event->accept();
  } else {
    QGraphicsObject::mouseReleaseEvent(event);
  }
  if (auto cmd =
          gesture_command(this, press_pos_, press_size_, pos(), size_, carried_, press_state_)) {
    push_undo(this, std::move(cmd));
    mark_dirty(this);
  }
  carried_.clear();
}

void ResizableItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  if (isSelected() && grip_area().contains(event->pos()))
    setCursor(Qt::SizeFDiagCursor);
  else
    setCursor(Qt::SizeAllCursor);
  QGraphicsObject::hoverMoveEvent(event);
}
