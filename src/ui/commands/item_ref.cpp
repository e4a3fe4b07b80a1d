#include "ui/commands/item_ref.h"

#include "ui/items/overlay_host.h"

namespace {
// The slot of QGraphicsItem::data that holds the identity (the items use no other slot).
constexpr int kIdentityKey = 0x4d4f;
} // namespace

quint64 item_identity(const QGraphicsItem* item) {
  return item ? item->data(kIdentityKey).toULongLong() : 0;
}

void set_item_identity(QGraphicsItem* item, quint64 identity) {
  if (item)
    item->setData(kIdentityKey, identity);
}

ItemRef::ItemRef(QGraphicsObject* item, QGraphicsScene* host_scene)
    : item_(item), identity_(item_identity(item)),
      scene_(host_scene ? host_scene : (item ? item->scene() : nullptr)) {}

QGraphicsObject* ItemRef::get() const {
  if (item_) {
    // An identity given after this reference was made (an item attached later) is kept.
    if (const quint64 now = item_identity(item_); now != 0)
      identity_ = now;
    return item_;
  }
  if (identity_ == 0 || !scene_)
    return nullptr;
  auto* host = dynamic_cast<OverlayHost*>(scene_.data());
  if (!host)
    return nullptr;
  item_ = host->live_item(identity_);
  return item_;
}
