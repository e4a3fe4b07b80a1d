// The undo commands that overlay items push themselves: a move or resize by mouse, and a
// spell of typing. Both are pushed after the change was made, so their first redo() does
// nothing. They refer to the item through an ItemRef (an item the editor freed with its far
// page is built again) and do nothing once it is gone for good.
#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

#include "ui/commands/item_ref.h"
#include <memory>
#include <optional>

// "Sposta/ridimensiona": restores position and, when a size is stored and the item is
// resizable, the size too (in one set_geometry step).
class GeometryCmd : public QUndoCommand {
public:
  GeometryCmd(QGraphicsObject* item, QPointF old_pos, std::optional<QSizeF> old_size,
              QPointF new_pos, std::optional<QSizeF> new_size, QUndoCommand* parent = nullptr);
  // What the resize changed besides the size (ResizableItem::resize_state), put back after
  // the size; invalid values restore nothing.
  void set_resize_states(QVariant old_state, QVariant new_state);
  void redo() override;
  void undo() override;

private:
  void apply(const QPointF& pos, const std::optional<QSizeF>& size, const QVariant& state);
  ItemRef item_;
  QPointF old_pos_, new_pos_;
  std::optional<QSizeF> old_size_, new_size_;
  QVariant old_state_, new_state_;
  bool first_ = true;
};

// Positions of the items that a mouse drag of `grabbed` carries along: the other selected
// overlays of its scene, taken right after the press.
using CarriedItems = QList<QPair<QPointer<QGraphicsObject>, QPointF>>;
CarriedItems carried_items(const QGraphicsItem* grabbed);

// The undo step of a finished mouse gesture on `item` (old and new geometry; sizes and the
// resize state at the press only for resizable items), or nullptr when nothing moved. When carried
// items moved as well, one step holds a GeometryCmd for each, so that a single undo puts the whole
// selection back.
std::unique_ptr<QUndoCommand> gesture_command(QGraphicsObject* item, QPointF old_pos,
                                              std::optional<QSizeF> old_size, QPointF new_pos,
                                              std::optional<QSizeF> new_size,
                                              const CarriedItems& carried,
                                              const QVariant& old_state = QVariant());

// "Modifica testo": puts the old or new text back into a comb text (set_text) or a text box
// (its document's plain text).
class EditTextCmd : public QUndoCommand {
public:
  EditTextCmd(QGraphicsObject* item, QString old_text, QString new_text);
  void redo() override;
  void undo() override;

private:
  void apply(const QString& text);
  ItemRef item_;
  QString old_text_, new_text_;
  bool first_ = true;
};
