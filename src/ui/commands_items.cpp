/*
 * Restores the geometry or text of a single overlay item on undo and redo. Each command stores the
 * values before and after the change, and its apply() writes one set back by the item's actual
 * type.
 */
#include "ui/commands_items.h"

#include "ui/items_comb.h"
#include "ui/items_resizable.h"

#include <QGraphicsTextItem>

GeometryCmd::GeometryCmd(QGraphicsObject* item, QPointF old_pos, std::optional<QSizeF> old_size,
                         QPointF new_pos, std::optional<QSizeF> new_size)
    : QUndoCommand(QStringLiteral("Sposta/ridimensiona")), item_(item), old_pos_(old_pos),
      new_pos_(new_pos), old_size_(old_size), new_size_(new_size) {}

void GeometryCmd::redo() {
  // QUndoStack::push() calls redo() at once, while the item already shows the new geometry, so
  // that run only clears the flag.
  if (first_) {
    first_ = false;
    return;
  }
  apply(new_pos_, new_size_);
}

void GeometryCmd::undo() { apply(old_pos_, old_size_); }

void GeometryCmd::apply(const QPointF& pos, const std::optional<QSizeF>& size) {
  if (!item_)
    return;
  auto* resizable = dynamic_cast<ResizableItem*>(item_.data());
  // Without a stored size, or for an item that is not resizable, only the position is restored.
  if (size && resizable)
    resizable->set_geometry(pos, *size);
  else
    item_->setPos(pos);
}

EditTextCmd::EditTextCmd(QGraphicsObject* item, QString old_text, QString new_text)
    : QUndoCommand(QStringLiteral("Modifica testo")), item_(item), old_text_(std::move(old_text)),
      new_text_(std::move(new_text)) {}

void EditTextCmd::redo() {
  if (first_) {
    first_ = false;
    return;
  }
  apply(new_text_);
}

void EditTextCmd::undo() { apply(old_text_); }

void EditTextCmd::apply(const QString& text) {
  if (!item_)
    return;
  // CombTextItem is tried first so that it gets its own set_text(); an item of neither type is
  // left unchanged.
  if (auto* comb = dynamic_cast<CombTextItem*>(item_.data()))
    comb->set_text(text);
  else if (auto* box = dynamic_cast<QGraphicsTextItem*>(item_.data()))
    box->setPlainText(text);
}
