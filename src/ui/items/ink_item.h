// Freehand ink: strokes kept in local coordinates, scaled with the item's size.
#pragma once

#include "ui/items/resizable_item.h"

#include <QList>
#include <QPolygonF>
#include <optional>

class InkItem : public ResizableItem {
  Q_OBJECT
public:
  static constexpr bool KEEP_RATIO = true;
  static constexpr double MIN_SIZE = 6.0;

  // `strokes` in local coordinates (relative to the item's position). The item starts at
  // its base size: (max(largest x, 1), max(largest y, 1)).
  InkItem(const QList<QPolygonF>& strokes, const QColor& color, double line_width,
          QGraphicsItem* parent = nullptr);

  const QList<QPolygonF>& strokes() const { return strokes_; }
  QSizeF base_size() const { return base_; }
  QColor color() const { return color_; }
  double line_width() const { return line_width_; }

  // A colour is applied when given; a zero width leaves the width alone. Marks the document
  // changed.
  void set_style(std::optional<QColor> color, double line_width);

  double min_size() const override { return MIN_SIZE; }
  bool keep_ratio() const override { return KEEP_RATIO; }

  // strokes in page points (position + point × current size ÷ base size), color, width.
  QVariantMap to_dict() const override;
  // Places the item at the smallest x and y of all points, the points relative to it.
  // Throws ArgumentError without "strokes".
  static std::unique_ptr<InkItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;

private:
  QPointF scale() const;
  QList<QPolygonF> strokes_;
  QSizeF base_;
  QColor color_;
  double line_width_;
};
