#include "ui/commands/overlay_commands.h"

#include "ui/editor/editor.h"

AddItemCmd::AddItemCmd(EditorWidget* editor, const QString& page_id, QGraphicsObject* item)
    : QUndoCommand(QStringLiteral("Aggiungi elemento")), _editor(editor), _page_id(page_id),
      _item(item) {}

void AddItemCmd::redo() {
  if (_first) {
    _first = false; // the item is already in place
    return;
  }
  if (!_editor || !_item)
    return;
  const EditorWidget::CommandScope scope(_editor);
  _editor->ensure_page(_page_id);
  _editor->attach_item(_page_id, _item);
}

void AddItemCmd::undo() {
  if (!_editor || !_item)
    return;
  const EditorWidget::CommandScope scope(_editor);
  _editor->ensure_page(_page_id);
  _editor->detach_item(_page_id, _item);
}

RemoveItemsCmd::RemoveItemsCmd(EditorWidget* editor, const QString& page_id,
                               const QList<QGraphicsObject*>& items)
    : QUndoCommand(QStringLiteral("Elimina elementi")), _editor(editor), _page_id(page_id) {
  for (QGraphicsObject* item : items)
    _items.append(item);
}

void RemoveItemsCmd::redo() {
  if (!_editor)
    return;
  const EditorWidget::CommandScope scope(_editor);
  _editor->ensure_page(_page_id);
  for (const QPointer<QGraphicsObject>& item : _items)
    if (item)
      _editor->detach_item(_page_id, item);
}

void RemoveItemsCmd::undo() {
  if (!_editor)
    return;
  const EditorWidget::CommandScope scope(_editor);
  _editor->ensure_page(_page_id);
  for (const QPointer<QGraphicsObject>& item : _items)
    if (item)
      _editor->attach_item(_page_id, item);
}
