// What an overlay item expects of the scene it lives in.
//
// The editor's scene implements OverlayHost; an item reaches it through its own scene() with
// a dynamic_cast, so that items work unchanged in any QGraphicsScene (the calls do nothing
// there) and the items do not depend on the editor.
#pragma once

#include <QtGlobal>
#include <memory>

class QGraphicsItem;
class QGraphicsObject;
class QUndoCommand;

class OverlayHost {
public:
  virtual ~OverlayHost() = default;
  // Takes the command and pushes it onto the overlay undo stack (which runs its redo()).
  virtual void push_undo(std::unique_ptr<QUndoCommand> command) = 0;
  // The document changed.
  virtual void mark_dirty() = 0;
  // A text item whose typing ended with no text left: the host takes it off its page (the
  // item stays alive; it is not deleted here). Hosts without pages do nothing.
  virtual void discard_empty(QGraphicsItem* item) { (void)item; }
  // The live item with that identity (ui/commands/item_ref.h), built again from its page's
  // records when its page was freed; nullptr when there is none. Hosts without pages have none.
  virtual QGraphicsObject* live_item(quint64 identity) {
    (void)identity;
    return nullptr;
  }
};

// The host of the item's current scene, or nullptr (no scene, or a scene without hooks).
OverlayHost* overlay_host(const QGraphicsItem* item);
// Pushes through the item's host; without one the command is destroyed unrun.
void push_undo(const QGraphicsItem* item, std::unique_ptr<QUndoCommand> command);
// Marks the document changed through the item's host; nothing without one.
void mark_dirty(const QGraphicsItem* item);
// Hands an emptied text item to its host's discard_empty; nothing without a host.
void discard_empty(QGraphicsItem* item);
