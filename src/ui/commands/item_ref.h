// How an undo command refers to an overlay item that may be freed while the command waits.
//
// The editor frees the live items of pages far from the view (their records stay in the page
// models) and builds them again when such a page comes near; every item it hands out carries
// an identity that survives this. An ItemRef holds the item while it lives and its identity,
// which the OverlayHost of the editor's scene turns back into the item (building its page
// again when needed). GUI thread only.
#pragma once

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QPointer>
#include <QtGlobal>

// The identity the editor gave an item, 0 when it has none.
quint64 item_identity(const QGraphicsItem* item);
void set_item_identity(QGraphicsItem* item, quint64 identity);

class ItemRef {
public:
  ItemRef() = default;
  // `host_scene` resolves the identity later; the item's own scene when null (an item in no
  // scene and no host given is referred to only while it lives).
  explicit ItemRef(QGraphicsObject* item, QGraphicsScene* host_scene = nullptr);
  // The item while it lives; otherwise the one the host finds or builds again for its
  // identity (which may make its page live, not shown); nullptr when neither exists.
  QGraphicsObject* get() const;
  // The item only while this very object lives: no host is asked.
  QGraphicsObject* peek() const { return item_; }
  quint64 identity() const { return identity_; }

private:
  mutable QPointer<QGraphicsObject> item_;
  mutable quint64 identity_ = 0;
  QPointer<QGraphicsScene> scene_;
};
