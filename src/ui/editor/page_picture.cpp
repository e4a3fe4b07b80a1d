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
  // Scene points to device pixels (the view's zoom and scroll, the device pixel ratio):
  // the item's own scale, which maps the picture onto the page, is taken out.
  const QTransform to_device = painter->deviceTransform();
  const double item_scale = scale() > 0 ? scale() : 1.0;
  const QSizeF page_on_device(page_size_.width() * to_device.m11() / item_scale,
                              page_size_.height() * to_device.m22() / item_scale);
  // The renderer rounds each side of the page up to whole pixels: within a pixel of the
  // page's device size, the picture is the one rendered for the zoom shown.
  drawn_one_to_one_ = !picture.isNull() && !page_size_.isEmpty() &&
                      to_device.type() <= QTransform::TxScale &&
                      std::abs(page_on_device.width() - picture.width()) < 1.0 + 1e-6 &&
                      std::abs(page_on_device.height() - picture.height()) < 1.0 + 1e-6;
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
