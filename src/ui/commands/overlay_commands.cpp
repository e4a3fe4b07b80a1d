/*
 * Adds and removes overlay items by attaching them to, or detaching them from, a page of the
 * editor. Each operation checks its pointers, opens a CommandScope, has the page ensured and only
 * then touches the items. Nothing is created or deleted here, so undo and redo work on the same
 * objects.
 */
#include "ui/commands/overlay_commands.h"

#include "ui/editor/editor.h"

AddItemCmd::AddItemCmd(EditorWidget* editor, const QString& page_id, QGraphicsObject* item)
    : QUndoCommand(QStringLiteral("Aggiungi elemento")), editor_(editor), page_id_(page_id),
      item_(item) {}

void AddItemCmd::redo() {
  if (first_) {
    first_ = false; // the item is already in place
    return;
  }
  if (!editor_ || !item_)
    return;
  // The scope object lives until the function returns, so it covers both editor calls below.
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  editor_->attach_item(page_id_, item_);
}

void AddItemCmd::undo() {
  if (!editor_ || !item_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  editor_->detach_item(page_id_, item_);
}

RemoveItemsCmd::RemoveItemsCmd(EditorWidget* editor, const QString& page_id,
                               const QList<QGraphicsObject*>& items)
    : QUndoCommand(QStringLiteral("Elimina elementi")), editor_(editor), page_id_(page_id) {
  // Each raw pointer becomes a QPointer, so an item deleted later reads as null and is skipped.
  for (QGraphicsObject* item : items)
    items_.append(item);
}

void RemoveItemsCmd::redo() {
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  for (const QPointer<QGraphicsObject>& item : items_)
    if (item)
      editor_->detach_item(page_id_, item);
}

void RemoveItemsCmd::undo() {
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  // Going through the list in its stored order keeps the items' order among themselves.
  for (const QPointer<QGraphicsObject>& item : items_)
    if (item)
      editor_->attach_item(page_id_, item);
}
