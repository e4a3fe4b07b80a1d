/*
 * Forwards an item's requests to its scene if that scene is an OverlayHost. The host is looked up
 * again on each call, so an item that changes scene reaches its current one.
 */
#include "ui/items/overlay_host.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QUndoCommand>

OverlayHost* overlay_host(const QGraphicsItem* item) {
  if (!item)
    return nullptr;
  return dynamic_cast<OverlayHost*>(item->scene());
}

void push_undo(const QGraphicsItem* item, std::unique_ptr<QUndoCommand> command) {
  if (OverlayHost* host = overlay_host(item))
    host->push_undo(std::move(command));
}

void mark_dirty(const QGraphicsItem* item) {
  if (OverlayHost* host = overlay_host(item))
    host->mark_dirty();
}

void discard_empty(QGraphicsItem* item) {
  if (OverlayHost* host = overlay_host(item))
    host->discard_empty(item);
}
