#include "ui/editor/page_picture.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

PagePictureItem::PagePictureItem(const QPixmap& pixmap) : QGraphicsPixmapItem(pixmap) {
  setTransformationMode(Qt::SmoothTransformation);
}

void PagePictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                            QWidget* widget) {
  const QPixmap& picture = pixmap();
  // Picture pixels to device pixels (the view's zoom and scroll, the item's scale, the
  // device pixel ratio).
  const QTransform to_device = painter->deviceTransform();
  const QRectF on_device = to_device.mapRect(QRectF(QPointF(0, 0), QSizeF(picture.size())));
  // The renderer rounds the page's pixel size up: within a pixel it is the size shown.
  drawn_one_to_one_ = !picture.isNull() && to_device.type() <= QTransform::TxScale &&
                      std::abs(on_device.width() - picture.width()) <= 1.0 &&
                      std::abs(on_device.height() - picture.height()) <= 1.0;
  if (!drawn_one_to_one_) {
    QGraphicsPixmapItem::paint(painter, option, widget);
    return;
  }
  // The page's corner moves to the nearest whole device pixel; the picture is then copied
  // pixel for pixel.
  const QPointF corner = to_device.map(QPointF(0, 0));
  const QPointF snap(std::round(corner.x()) - corner.x(), std::round(corner.y()) - corner.y());
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const QPointF at = painter->worldTransform().map(QPointF(0, 0)) + snap / ratio;
  QPixmap device_picture = picture;
  device_picture.setDevicePixelRatio(ratio);
  painter->save();
  painter->setWorldTransform(QTransform());
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->drawPixmap(at, device_picture);
  painter->restore();
}
