// A text box: wrapped text in a catalogue font, typed into in place.
#pragma once

#include "core/fonts/text_layout.h"
#include "ui/commands/item_commands.h"
#include "ui/items/item_common.h"

#include <QGraphicsTextItem>
#include <optional>
#include <vector>

class TextBoxItem : public QGraphicsTextItem, public OverlayItem {
public:
  // Text, font key, size in points, colour (the document's default text colour). No text
  // width: the box takes the text's natural width until set_text_width() is called.
  TextBoxItem(const QString& text, const QString& font_key, double font_size, const QColor& color,
              QGraphicsItem* parent = nullptr);

  const QString& font_key() const { return font_key_; }
  double font_size() const { return font_size_; }
  QColor color() const { return defaultTextColor(); }

  // Replaces the text (plain), keeping the line pitch of the export.
  void set_text(const QString& text);

  // Wrapping width of the box (margins included); a value <= 0 means the natural width.
  void set_text_width(double width);

  // An empty key or a zero size leaves that property alone; a colour is applied when given.
  // Pushes no undo step; marks the document changed.
  void set_style(const QString& font_key, double font_size, std::optional<QColor> color);

  // Enters typing: remembers the text, switches on Qt's editor interaction, stops moving
  // and takes the keyboard focus.
  void start_edit();
  bool is_editing() const { return textInteractionFlags() != Qt::NoTextInteraction; }
  // Typing is under way and the text differs from what it was when typing began (the change
  // is not on the undo stack yet).
  bool has_uncommitted_text() const { return is_editing() && toPlainText() != text_at_edit_; }

  // rect = position and the size of the whole text document; text, font, size, color.
  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<TextBoxItem> from_dict(const QVariantMap& record);

  // Outside typing the box paints the core's layout (text_layout.h: the export's line
  // breaks, shaping and fallback fonts); while typing, Qt's own editor shows the text.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // Qt's text document, grown to hold every line of the core's layout.
  QRectF boundingRect() const override;
  // The lines the box shows and the export draws (empty when the font cannot be read).
  const std::vector<LaidLine>& laid_lines() const;

protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void apply_font();
  void apply_line_height();
  void layout_changed();
  QString font_key_;
  double font_size_;
  QString text_at_edit_;
  QPointF press_pos_;
  CarriedItems carried_;
  mutable std::optional<std::vector<LaidLine>> lines_; // the layout, until something changes
};
