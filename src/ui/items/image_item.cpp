/*
 * Decodes an image once, on construction, and paints it stretched to the item's box; the record
 * keeps only the asset's name, so the bytes must remain available in the asset map.
 */
#include "ui/items/image_item.h"

#include <QPainter>
#include <algorithm>

namespace {

QSizeF default_size(const QImage& img) {
  // A 600 × 200 image becomes 150 × 50. An undecoded image has width 0, and the max avoids
  // dividing by it.
  return QSizeF(150.0, 150.0 * img.height() / std::max(img.width(), 1));
}

} // namespace

ImageItem::ImageItem(const QString& asset, const QByteArray& bytes, std::optional<QSizeF> size,
                     QGraphicsItem* parent)
    : ResizableItem(QSizeF(), parent), asset_(asset), image_(QImage::fromData(bytes)) {
  // Set here because the default needs the decoded image_, which is initialized after the base
  // class.
  set_size(size ? *size : default_size(image_));
}

void ImageItem::paint_item(QPainter* painter) {
  if (image_.isNull())
    return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(rect_local(), image_);
}

QVariantMap ImageItem::to_dict() const {
  return {{QStringLiteral("type"), QStringLiteral("image")},
          {QStringLiteral("rect"), rect_to_list(page_rect())},
          {QStringLiteral("asset"), asset_}};
}

std::unique_ptr<ImageItem> ImageItem::from_dict(const QVariantMap& r, const AssetMap& assets) {
  const QRectF rect = required_rect(r);
  const QString asset = r.value(QStringLiteral("asset")).toString();
  auto item = std::make_unique<ImageItem>(asset, assets.value(asset), rect.size());
  item->setPos(rect.topLeft());
  return item;
}
