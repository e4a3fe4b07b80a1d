// The overlay commands that the editor pushes: adding an item and removing items. Both show
// the page concerned first (ensure_page), so that an undo or redo is seen where it happens.
//
// They refer to the editor through a QPointer and to the items through ItemRefs: the editor
// owns the items (also while a command has them detached), frees those of far pages and builds
// them again from the records when a command needs them, and deletes them all on
// release_pages, after which the overlay stack is cleared; a command whose editor or item is
// gone does nothing.
// GUI thread only.
#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include "ui/commands/item_ref.h"

class EditorWidget;

// "Aggiungi elemento": pushed after the item was placed, so its first redo does nothing.
// Later redos attach the item again, undo detaches it.
class AddItemCmd : public QUndoCommand {
public:
  AddItemCmd(EditorWidget* editor, const QString& page_id, QGraphicsObject* item);
  void redo() override;
  void undo() override;

  QString page_id() const { return page_id_; }
  // The item while it lives (a freed one is not built again here).
  QGraphicsObject* item() const { return item_.peek(); }

private:
  QPointer<EditorWidget> editor_;
  QString page_id_;
  ItemRef item_;
  bool first_ = true;
};

// "Elimina elementi": redo (also on push) detaches the items, undo attaches them again at
// the end of the page's list, so they come back above the page's other overlays.
class RemoveItemsCmd : public QUndoCommand {
public:
  RemoveItemsCmd(EditorWidget* editor, const QString& page_id,
                 const QList<QGraphicsObject*>& items);
  void redo() override;
  void undo() override;

  QString page_id() const { return page_id_; }

private:
  QPointer<EditorWidget> editor_;
  QString page_id_;
  QList<ItemRef> items_;
};
