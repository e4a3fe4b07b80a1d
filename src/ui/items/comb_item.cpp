/*
 * Draws and edits text laid out one code point per cell, the width being derived from the
 * character count and the pitch. Changes of text, pitch or font size therefore end in refit(),
 * which recomputes the width and leaves the height alone. Keystrokes change the text at once and
 * mark the document changed, but the undo step waits for the loss of focus, when the text is
 * compared with the copy taken as focus arrived. Painting draws the cell guides and the cursor
 * cell first, then the characters where comb_layout puts them.
 */
#include "ui/items/comb_item.h"
#include "ui/items/glyph_painter.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "ui/commands/item_commands.h"
#include "ui/items/overlay_host.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

CombTextItem::CombTextItem(const QString& text, double pitch, const QString& font_key,
                           double font_size, const QColor& color, double cell_height,
                           QGraphicsItem* parent)
    : ResizableItem(QSizeF(), parent), text_(text), pitch_(pitch), font_key_(font_key),
      font_size_(font_size), color_(color) {
  setFlag(ItemIsFocusable, true);
  set_size(QSizeF(std::max(count(), 3) * pitch_, cell_height > 0 ? cell_height : font_size * 1.6));
}

// Counted in UTF-32, so a surrogate pair takes one cell; text_.size() would give it two.
int CombTextItem::count() const { return int(text_.toUcs4().size()); }

void CombTextItem::refit() { set_size(QSizeF(std::max(count(), 3) * pitch_, height())); }

void CombTextItem::set_text(const QString& text) {
  // Needed even when the width stays the same: while focused, going from 2 to 3 characters keeps a
  // width of 3 cells, but boundingRect() grows to 4 for the cursor cell.
  prepareGeometryChange();
  text_ = text;
  refit();
  update();
}

void CombTextItem::change_text(const QString& text) {
  set_text(text);
  mark_dirty(this);
}

void CombTextItem::set_style(const QString& font_key, double font_size, std::optional<QColor> color,
                             double pitch) {
  if (!font_key.isEmpty())
    font_key_ = font_key;
  if (font_size != 0) {
    font_size_ = font_size;
    // Only the height matters here, 16 for a size of 10; refit() below replaces the width once the
    // new pitch is known.
    set_size(QSizeF(width(), font_size * 1.6));
  }
  if (color)
    color_ = *color;
  if (pitch != 0)
    pitch_ = pitch;
  refit();
  update();
  mark_dirty(this);
}

// The dragged box is the input and the pitch and size follow from it: 10 characters in 200 × 32
// give a pitch of 20 and a size of 20. The final refit() matters at the lower limit: a width of 30
// would mean a pitch of 3, which is raised to 4, so the item widens to 40.
void CombTextItem::on_resized() {
  const int n = std::max(count(), 3);
  pitch_ = std::max(width() / n, 4.0);
  font_size_ = std::max(height() / 1.6, 4.0);
  refit();
}

QVariant CombTextItem::resize_state() const { return QVariantList{pitch_, font_size_}; }

void CombTextItem::restore_resize_state(const QVariant& state) {
  const QVariantList l = state.toList();
  if (l.size() != 2)
    return;
  // Must precede refit(), which reads the pitch. The height is not part of this state and stays as
  // it is.
  pitch_ = l[0].toDouble();
  font_size_ = l[1].toDouble();
  refit();
  update();
}

QRectF CombTextItem::boundingRect() const {
  QRectF r = ResizableItem::boundingRect();
  // While typing, the cursor cell after the last character may lie past the item's width.
  if (hasFocus())
    r = r.united(QRectF(0, 0, (count() + 1) * pitch_, height()).adjusted(0, 0, GRIP, GRIP));
  return r;
}

void CombTextItem::paint_item(QPainter* painter) {
  const bool focused = hasFocus();
  const int n = count();
  const double h = height();
  if (isSelected() || focused || n == 0) {
    // Focus adds the cursor cell: 5 characters show 6 cells while typing and 5 when merely
    // selected. An empty item shows 3 cells even when unselected, or nothing of it would be
    // visible.
    const int cells = std::max(n + (focused ? 1 : 0), 3);
    QColor c = SELECTION_COLOR;
    c.setAlpha(focused ? 150 : 110);
    QPen pen(c, 0.8);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (int i = 0; i < cells; ++i)
      painter->drawRect(QRectF(i * pitch_, 0, pitch_, h));
  }
  if (focused) {
    QColor c = SELECTION_COLOR;
    c.setAlpha(60);
    painter->fillRect(QRectF(n * pitch_, 0, pitch_, h), c);
  }
  if (n == 0)
    return;
  CombLayout layout;
  try {
    layout = comb_layout(text_, pitch_, font_key_, font_size_, h);
  } catch (const MorvenaError&) {
    // Painting must go on; one line in the log per item is enough.
    if (!warned_)
      warn(QStringLiteral("Testo a pettine non misurabile nel carattere %1").arg(font_key_));
    warned_ = true;
    return;
  }
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->setFont(make_qfont(font_key_, font_size_));
  painter->setPen(color_);
  const QList<uint> cps = text_.toUcs4();
  const std::shared_ptr<const Metrics> m = metrics(font_key_);
  // Bounded by both lists, so a layout with fewer cells than characters is not read past its end.
  for (int i = 0; i < cps.size() && i < int(layout.cells.size()); ++i) {
    const char32_t cp = cps[i];
    const QPointF at(layout.cells[i].x, layout.baseline);
    if (QChar::isSpace(cp) || m->has_glyph(cp))
      painter->drawText(at, QString::fromUcs4(&cp, 1));
    else // the export's fallback font for it
      paint_shaped_line(*painter,
                        shape_line(QString::fromUcs4(&cp, 1), font_key_, font_size_, false), at,
                        font_size_);
  }
}

void CombTextItem::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  // These keys end the typing by giving up focus, which leads to focusOutEvent() and its undo
  // step. Escape keeps the typed text too.
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Escape:
    clearFocus();
    event->accept();
    return;
  case Qt::Key_Backspace: {
    // Removing a whole code point avoids leaving half a surrogate pair behind.
    QList<uint> cps = text_.toUcs4();
    if (!cps.isEmpty()) {
      cps.removeLast();
      change_text(
          QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size()));
    }
    event->accept();
    return;
  }
  default:
    break;
  }
  const QString t = event->text();
  // Control characters, such as those of Ctrl shortcuts, fail this test and go on to the base
  // class. Upper-casing may lengthen the input: "ß" becomes "SS" and fills two cells.
  if (!t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint(); })) {
    change_text(text_ + t.toUpper());
    event->accept();
    return;
  }
  ResizableItem::keyPressEvent(event);
}

void CombTextItem::focusInEvent(QFocusEvent* event) {
  // boundingRect() depends on hasFocus(), so the scene has to be told before the focus state
  // alters it.
  prepareGeometryChange();
  text_at_focus_ = text_;
  ResizableItem::focusInEvent(event);
  update();
}

void CombTextItem::focusOutEvent(QFocusEvent* event) {
  prepareGeometryChange();
  ResizableItem::focusOutEvent(event);
  update();
  // One step covers the whole stay in the item, however many keys were pressed; text that ends as
  // it began pushes none.
  if (text_ != text_at_focus_)
    push_undo(this, std::make_unique<EditTextCmd>(this, text_at_focus_, text_));
  text_at_focus_ = text_;
}

void CombTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

QVariantMap CombTextItem::to_dict() const {
  return {{QStringLiteral("type"), QStringLiteral("combtext")},
          {QStringLiteral("rect"), rect_to_list(page_rect())},
          {QStringLiteral("text"), text_},
          {QStringLiteral("font"), font_key_},
          {QStringLiteral("size"), font_size_},
          {QStringLiteral("color"), color_to_list(color_)},
          {QStringLiteral("pitch"), pitch_}};
}

std::unique_ptr<CombTextItem> CombTextItem::from_dict(const QVariantMap& r) {
  const QRectF rect = required_rect(r);
  // Only the height is taken from the rectangle. The width comes from text and pitch, so 16
  // characters at 14 are 224 wide whatever the record's rectangle says.
  auto item = std::make_unique<CombTextItem>(
      string_or(r, QStringLiteral("text"), QString()), number_or(r, QStringLiteral("pitch"), 14.0),
      string_or(r, QStringLiteral("font"), DEFAULT_FONT()),
      number_or(r, QStringLiteral("size"), 12.0),
      color_from_list(r.value(QStringLiteral("color")), Qt::black), rect.height());
  item->setPos(rect.topLeft());
  return item;
}
