/*
 * Paints a resizable box as a tinted, hatched frame and converts it to and from a record holding
 * only its page rectangle.
 */
#include "ui/items/redaction_item.h"

#include "ui/items/item_common.h"

#include <QPainter>

RedactionMarkItem::RedactionMarkItem(const QSizeF& size, QGraphicsItem* parent)
    : ResizableItem(size, parent) {
  // Above the other overlays: what it covers is what goes.
  setZValue(5);
}

void RedactionMarkItem::paint_item(QPainter* painter) {
  const QColor red(200, 30, 30);
  painter->fillRect(rect_local(), QColor(0, 0, 0, 70));
  painter->fillRect(rect_local(), QBrush(red, Qt::BDiagPattern));
  // A cosmetic pen keeps the frame 1.5 pixels wide at every zoom.
  QPen pen(red, 1.5);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_local());
}

QVariantMap RedactionMarkItem::to_dict() const {
  return {{QStringLiteral("type"), QStringLiteral("redaction")},
          {QStringLiteral("rect"), rect_to_list(page_rect())}};
}

std::unique_ptr<RedactionMarkItem> RedactionMarkItem::from_dict(const QVariantMap& r) {
  // Throws before anything is built; [10, 20, 110, 50] gives a 100 x 30 item placed at (10, 20).
  const QRectF rect = required_rect(r);
  auto item = std::make_unique<RedactionMarkItem>(rect.size());
  item->setPos(rect.topLeft());
  return item;
}
