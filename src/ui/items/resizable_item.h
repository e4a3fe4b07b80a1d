// The base of every resizable overlay: a box of (width, height) points at its position, moved
// by dragging and resized by the grip square on its bottom-right corner.
#pragma once

#include "ui/commands/item_commands.h"
#include "ui/items/item_common.h"

#include <QGraphicsObject>
#include <QSizeF>

class ResizableItem : public QGraphicsObject, public OverlayItem {
  Q_OBJECT
public:
  static constexpr double MIN_SIZE = 8.0;
  static constexpr bool KEEP_RATIO = false;

  explicit ResizableItem(const QSizeF& size, QGraphicsItem* parent = nullptr);

  QSizeF size() const { return size_; }
  double width() const { return size_.width(); }
  double height() const { return size_.height(); }
  // (0, 0, width, height).
  QRectF rect_local() const { return QRectF(QPointF(0, 0), size_); }
  // [x, y, x + width, y + height] in page points.
  QRectF page_rect() const { return QRectF(pos(), size_); }
  // Moves and resizes in one step (used by undo). A change of size runs on_resized().
  void set_geometry(const QPointF& pos, const QSizeF& size);
  bool is_resizing() const { return resizing_; }

  // What a resize by the grip changes besides the size (comb text: pitch and font size),
  // taken at a press so that undo puts it back exactly rather than deriving it again from
  // the size; invalid (nothing) by default.
  virtual QVariant resize_state() const { return QVariant(); }
  virtual void restore_resize_state(const QVariant& state) {}

  // The class values of the concrete item.
  virtual double min_size() const { return MIN_SIZE; }
  virtual bool keep_ratio() const { return KEEP_RATIO; }

  // (0, 0, w, h) grown by GRIP on every side, so that the grip and frame are hit and repainted.
  QRectF boundingRect() const override;
  // Paints the item, then the selection frame with its grip when selected.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
  // Paints the item in its local coordinates (origin at the top-left corner).
  virtual void paint_item(QPainter* painter) = 0;
  // Runs after every size change made by the grip (and by set_geometry); does nothing here.
  virtual void on_resized() {}
  // Changes the size (announcing the geometry change to the scene); no hook is run.
  void set_size(const QSizeF& size);
  // Where a press starts a resize: from (w − GRIP/2, h − GRIP/2), 1.6 × GRIP on a side.
  QRectF grip_area() const;

  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
  QSizeF size_;
  bool resizing_ = false;
  QPointF press_pos_;
  QSizeF press_size_;
  CarriedItems carried_;
  QVariant press_state_;
};
