#include "ui/items/text_box_item.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/platform/errors.h"
#include "ui/commands/item_commands.h"
#include "ui/items/glyph_painter.h"
#include "ui/items/overlay_host.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

TextBoxItem::TextBoxItem(const QString& text, const QString& font_key, double font_size,
                         const QColor& color, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), font_key_(font_key), font_size_(font_size) {
  setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
  setTextInteractionFlags(Qt::NoTextInteraction);
  // The export insets by 1 point and wraps at the box width less 2: the same margin for
  // Qt's editor while typing (the lines shown otherwise come from the core's breaker).
  document()->setDocumentMargin(1.0);
  QTextOption opt = document()->defaultTextOption();
  opt.setWrapMode(QTextOption::WordWrap);
  opt.setTabStopDistance(TAB_STOP);
  // Right-to-left paragraphs start at the box's left edge, as the export lays them.
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  document()->setDefaultTextOption(opt);
  apply_font();
  setDefaultTextColor(color);
  set_text(text);
  // Every key typed counts as a change at once, not only when the typing ends.
  QObject::connect(document(), &QTextDocument::contentsChanged, this, [this] {
    layout_changed();
    if (is_editing())
      mark_dirty(this);
  });
}

void TextBoxItem::apply_font() {
  setFont(make_qfont(font_key_, font_size_));
  apply_line_height();
  layout_changed();
}

void TextBoxItem::layout_changed() {
  prepareGeometryChange();
  lines_.reset();
}

const std::vector<LaidLine>& TextBoxItem::laid_lines() const {
  if (!lines_) {
    // The export's wrap width: the box less its two 1-point margins, at least the size; a box
    // of natural width never wraps.
    const double width = textWidth() > 0 ? std::max(textWidth() - 2, font_size_) : 0.0;
    try {
      lines_ = lay_out_text(toPlainText(), font_key_, font_size_, width);
    } catch (const MorvenaError&) {
      lines_.emplace(); // the export reports the box; the editor shows nothing
    }
  }
  return *lines_;
}

QRectF TextBoxItem::boundingRect() const {
  QRectF r = QGraphicsTextItem::boundingRect();
  if (is_editing())
    return r;
  double pitch = 0, widest = 0;
  try {
    pitch = (font_ascender(font_key_) - font_descender(font_key_)) * font_size_;
  } catch (const MorvenaError&) {
    return r;
  }
  for (const LaidLine& line : laid_lines())
    widest = std::max(widest, line.shaped.width);
  const double height = 2 + pitch * double(laid_lines().size());
  // A natural-width box is as wide as its widest line.
  const double width = textWidth() > 0 ? r.width() : 2 + widest;
  return QRectF(0, 0, std::max(r.width(), width), std::max(r.height(), height));
}

void TextBoxItem::set_text(const QString& text) {
  setPlainText(text);
  apply_line_height();
}

// The export sets a line every (ascender - descender) x size points, the first baseline at
// the ascender; Qt rounds each line up to whole pixels (13.4 becomes 14 for Arial at 12),
// which would drift the lines apart. A proportional line height of exactly the export's
// pitch over Qt's rounded one keeps Qt's baseline at the ascender and its pitch at ours.
// New blocks typed with Return inherit the format.
void TextBoxItem::apply_line_height() {
  double pitch = 0;
  try {
    pitch = (font_ascender(font_key_) - font_descender(font_key_)) * font_size_;
  } catch (const MorvenaError&) {
    return; // an unreadable font keeps Qt's own line height; the export reports the box
  }
  const QFontMetricsF m(font());
  const double rounded = std::ceil(m.ascent() + m.descent() + std::max(0.0, m.leading()));
  if (!(pitch > 0) || !(rounded > 0))
    return;
  QTextBlockFormat format;
  format.setLineHeight(pitch / rounded * 100.0, QTextBlockFormat::ProportionalHeight);
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
}

void TextBoxItem::set_text_width(double width) {
  setTextWidth(width > 0 ? width : -1);
  layout_changed();
}

void TextBoxItem::set_style(const QString& font_key, double font_size,
                            std::optional<QColor> color) {
  if (!font_key.isEmpty())
    font_key_ = font_key;
  if (font_size != 0)
    font_size_ = font_size;
  apply_font();
  if (color)
    setDefaultTextColor(*color);
  update();
  mark_dirty(this);
}

void TextBoxItem::start_edit() {
  text_at_edit_ = toPlainText();
  prepareGeometryChange();
  setTextInteractionFlags(Qt::TextEditorInteraction);
  setFlag(ItemIsMovable, false);
  setFocus(Qt::MouseFocusReason);
}

void TextBoxItem::focusOutEvent(QFocusEvent* event) {
  QGraphicsTextItem::focusOutEvent(event);
  if (!is_editing())
    return;
  prepareGeometryChange();
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFlag(ItemIsMovable, true);
  QTextCursor c = textCursor();
  c.clearSelection();
  setTextCursor(c);
  const QString now = toPlainText();
  if (now.trimmed().isEmpty()) {
    // A box left without text would be invisible and still saved: the host takes it off
    // the page, with the text it had so that undoing the removal gives it back.
    if (now != text_at_edit_)
      set_text(text_at_edit_);
    discard_empty(this);
    return;
  }
  if (now != text_at_edit_) {
    push_undo(this, std::make_unique<EditTextCmd>(this, text_at_edit_, now));
    mark_dirty(this);
  }
}

void TextBoxItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  press_pos_ = pos();
  QGraphicsTextItem::mousePressEvent(event);
  carried_ = is_editing() ? CarriedItems() : carried_items(this);
}

void TextBoxItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsTextItem::mouseReleaseEvent(event);
  if (auto cmd = gesture_command(this, press_pos_, std::nullopt, pos(), std::nullopt, carried_)) {
    push_undo(this, std::move(cmd));
    mark_dirty(this);
  }
  carried_.clear();
}

void TextBoxItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  if (!is_editing())
    start_edit();
  QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void TextBoxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                        QWidget* widget) {
  // Qt's own dashed frame for selected or focused text items is replaced by ours.
  if (is_editing()) {
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
  } else {
    const std::vector<LaidLine>& lines = laid_lines();
    double a = 0, d = 0;
    try {
      a = font_ascender(font_key_);
      d = font_descender(font_key_);
    } catch (const MorvenaError&) {
      lines_.emplace();
    }
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(defaultTextColor());
    double baseline = 1 + a * font_size_;
    for (const LaidLine& line : lines) {
      paint_shaped_line(*painter, line.shaped, QPointF(1, baseline), font_size_);
      baseline += (a - d) * font_size_;
    }
    painter->restore();
  }
  if (isSelected())
    paint_selection(painter, boundingRect(), false);
}

QVariantMap TextBoxItem::to_dict() const {
  const QSizeF doc = boundingRect().size();
  return {{QStringLiteral("type"), QStringLiteral("textbox")},
          {QStringLiteral("rect"), rect_to_list(QRectF(pos(), doc))},
          {QStringLiteral("text"), toPlainText()},
          {QStringLiteral("font"), font_key_},
          {QStringLiteral("size"), font_size_},
          {QStringLiteral("color"), color_to_list(color())}};
}

std::unique_ptr<TextBoxItem> TextBoxItem::from_dict(const QVariantMap& r) {
  const QRectF rect = required_rect(r);
  auto item =
      std::make_unique<TextBoxItem>(string_or(r, QStringLiteral("text"), QString()),
                                    string_or(r, QStringLiteral("font"), DEFAULT_FONT()),
                                    number_or(r, QStringLiteral("size"), 12.0),
                                    color_from_list(r.value(QStringLiteral("color")), Qt::black));
  item->setPos(rect.topLeft());
  item->set_text_width(rect.width());
  return item;
}
