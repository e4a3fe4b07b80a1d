// Simple marks: a check, cross or dot stamp, and a translucent highlight.
#pragma once

#include "ui/items/resizable_item.h"

#include <optional>

// A check mark, a cross or a dot, stroked with its colour and line width.
class StampItem : public ResizableItem {
  Q_OBJECT
public:
  static constexpr bool KEEP_RATIO = true;
  static constexpr double MIN_SIZE = 6.0;

  // `kind` is "check", "cross" or "dot"; any other kind paints nothing but the frame.
  StampItem(const QString& kind, const QColor& color, double line_width,
            const QSizeF& size = QSizeF(14, 14), QGraphicsItem* parent = nullptr);

  const QString& kind() const { return kind_; }
  QColor color() const { return color_; }
  double line_width() const { return line_width_; }

  // A colour is applied when given; a zero width leaves the width alone. Marks the document
  // changed.
  void set_style(std::optional<QColor> color, double line_width);

  double min_size() const override { return MIN_SIZE; }
  bool keep_ratio() const override { return KEEP_RATIO; }

  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<StampItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;

private:
  QString kind_;
  QColor color_;
  double line_width_;
};

// A translucent rectangle under every other overlay (z −1).
class HighlightItem : public ResizableItem {
  Q_OBJECT
public:
  // The default highlight yellow, (1.0, 0.92, 0.23).
  static QColor default_color();

  HighlightItem(const QSizeF& size, const QColor& color = default_color(),
                QGraphicsItem* parent = nullptr);

  QColor color() const { return color_; }
  // A colour is applied when given. Marks the document changed.
  void set_style(std::optional<QColor> color);

  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<HighlightItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;

private:
  QColor color_;
};
