#include "ui/commands/overlay_commands.h"

#include "ui/editor/editor.h"

AddItemCmd::AddItemCmd(EditorWidget* editor, const QString& page_id, QGraphicsObject* item)
    : QUndoCommand(QStringLiteral("Aggiungi elemento")), editor_(editor), page_id_(page_id),
      item_(item, editor ? editor->editor_scene() : nullptr) {}

void AddItemCmd::redo() {
  if (first_) {
    first_ = false; // the item is already in place
    return;
  }
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  if (QGraphicsObject* item = item_.get())
    editor_->attach_item(page_id_, item);
}

void AddItemCmd::undo() {
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  if (QGraphicsObject* item = item_.get())
    editor_->detach_item(page_id_, item);
}

RemoveItemsCmd::RemoveItemsCmd(EditorWidget* editor, const QString& page_id,
                               const QList<QGraphicsObject*>& items)
    : QUndoCommand(QStringLiteral("Elimina elementi")), editor_(editor), page_id_(page_id) {
  for (QGraphicsObject* item : items)
    items_.append(ItemRef(item, editor ? editor->editor_scene() : nullptr));
}

void RemoveItemsCmd::redo() {
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  for (const ItemRef& ref : items_)
    if (QGraphicsObject* item = ref.get())
      editor_->detach_item(page_id_, item);
}

void RemoveItemsCmd::undo() {
  if (!editor_)
    return;
  const EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  for (const ItemRef& ref : items_)
    if (QGraphicsObject* item = ref.get())
      editor_->attach_item(page_id_, item);
}
