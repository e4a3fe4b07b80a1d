// Comb text: one upper-case character per cell, for tax codes and bank numbers. Typed into
// directly while it has the keyboard focus; the grip scales the cells and the letters.
#pragma once

#include "ui/items/resizable_item.h"

#include <optional>

class CombTextItem : public ResizableItem {
  Q_OBJECT
public:
  // `cell_height` <= 0 means font size × 1.6. The width is max(characters, 3) × pitch.
  CombTextItem(const QString& text, double pitch, const QString& font_key, double font_size,
               const QColor& color, double cell_height = 0, QGraphicsItem* parent = nullptr);

  const QString& text() const { return text_; }
  double pitch() const { return pitch_; }
  const QString& font_key() const { return font_key_; }
  double font_size() const { return font_size_; }
  QColor color() const { return color_; }

  // The item has the keyboard and its characters differ from those it had when it got it
  // (the change is not on the undo stack yet).
  bool has_uncommitted_text() const { return hasFocus() && text_ != text_at_focus_; }
  // Replaces the characters and re-fits the width (no undo step, nothing marked).
  void set_text(const QString& text);
  // An empty key or a zero size or pitch leaves that property alone; a size also sets the
  // height to size × 1.6; a colour is applied when given. Marks the document changed.
  void set_style(const QString& font_key, double font_size, std::optional<QColor> color,
                 double pitch);

  // [pitch, font size].
  QVariant resize_state() const override;
  void restore_resize_state(const QVariant& state) override;

  QRectF boundingRect() const override;
  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<CombTextItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;
  // pitch = max(width ÷ n, 4.0) and size = max(height ÷ 1.6, 4.0), n = max(characters, 3).
  void on_resized() override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
  int count() const; // characters (code points)
  void refit();
  void change_text(const QString& text); // a keystroke: set_text + document changed
  QString text_;
  double pitch_;
  QString font_key_;
  double font_size_;
  QColor color_;
  QString text_at_focus_;
  bool warned_ = false;
};
