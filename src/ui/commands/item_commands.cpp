#include "ui/commands/item_commands.h"

#include "ui/items/comb_item.h"
#include "ui/items/resizable_item.h"
#include "ui/items/text_box_item.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>

GeometryCmd::GeometryCmd(QGraphicsObject* item, QPointF old_pos, std::optional<QSizeF> old_size,
                         QPointF new_pos, std::optional<QSizeF> new_size, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Sposta/ridimensiona"), parent), item_(item), old_pos_(old_pos),
      new_pos_(new_pos), old_size_(old_size), new_size_(new_size) {}

// Optional step after construction; without it both states stay invalid and apply() restores
// geometry alone.
void GeometryCmd::set_resize_states(QVariant old_state, QVariant new_state) {
  old_state_ = std::move(old_state);
  new_state_ = std::move(new_state);
}

void GeometryCmd::redo() {
  // Inside a group each child swallows its own first run, because the group's redo() calls redo()
  // on every child.
  if (first_) {
    first_ = false;
    return;
  }
  apply(new_pos_, new_size_, new_state_);
}

void GeometryCmd::undo() { apply(old_pos_, old_size_, old_state_); }

void GeometryCmd::apply(const QPointF& pos, const std::optional<QSizeF>& size,
                        const QVariant& state) {
  QGraphicsObject* item = item_.get();
  if (!item)
    return;
  auto* resizable = dynamic_cast<ResizableItem*>(item);
  if (size && resizable) {
    resizable->set_geometry(pos, *size);
    if (state.isValid())
      resizable->restore_resize_state(state);
  } else {
    item->setPos(pos);
  }
}

CarriedItems carried_items(const QGraphicsItem* grabbed) {
  CarriedItems out;
  if (!grabbed || !grabbed->scene())
    return out;
  for (QGraphicsItem* it : grabbed->scene()->selectedItems()) {
    if (it == grabbed)
      continue;
    // Only a QGraphicsObject can be tracked by a QPointer, so other selected items are left out.
    if (QGraphicsObject* obj = it->toGraphicsObject())
      out.append({QPointer<QGraphicsObject>(obj), obj->pos()});
  }
  return out;
}

std::unique_ptr<QUndoCommand> gesture_command(QGraphicsObject* item, QPointF old_pos,
                                              std::optional<QSizeF> old_size, QPointF new_pos,
                                              std::optional<QSizeF> new_size,
                                              const CarriedItems& carried,
                                              const QVariant& old_state) {
  CarriedItems moved;
  // Drops carried items that were deleted during the gesture or ended where they started.
  for (const auto& [obj, pos] : carried)
    if (obj && obj->pos() != pos)
      moved.append({obj, pos});
  const bool changed = old_pos != new_pos || old_size != new_size;
  if (!changed && moved.isEmpty())
    return nullptr;
  const auto own = [&](QUndoCommand* parent) {
    auto cmd = std::make_unique<GeometryCmd>(item, old_pos, old_size, new_pos, new_size, parent);
    // The new state is read from the item here, so the command must be built before anything else
    // changes the item.
    if (auto* resizable = dynamic_cast<ResizableItem*>(item); resizable && old_state.isValid())
      cmd->set_resize_states(old_state, resizable->resize_state());
    return cmd;
  };
  if (moved.isEmpty())
    return own(nullptr);
  // One step for the whole gesture: the children run in order on redo, in reverse on undo.
  auto group = std::make_unique<QUndoCommand>(QStringLiteral("Sposta/ridimensiona"));
  // With only carried items moved, the group holds no command for the grabbed item. If it went
  // from (10,10) to (30,10) and one carried item from (50,50) to (70,50), the group holds two.
  if (changed)
    own(group.get()).release(); // owned by the group
  // The parent argument hands ownership to the group; obj->pos() is the position after the drag.
  for (const auto& [obj, pos] : moved)
    new GeometryCmd(obj, pos, std::nullopt, obj->pos(), std::nullopt, group.get());
  return group;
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
  QGraphicsObject* item = item_.get();
  if (!item)
    return;
  if (auto* comb = dynamic_cast<CombTextItem*>(item))
    comb->set_text(text);
  else if (auto* box = dynamic_cast<TextBoxItem*>(item))
    box->set_text(text);
  else if (auto* other = dynamic_cast<QGraphicsTextItem*>(item))
    other->setPlainText(text);
}
