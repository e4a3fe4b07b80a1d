// An image overlay (in practice a handwritten signature), stretched to its box.
#pragma once

#include "core/project/asset_map.h"
#include "ui/items/resizable_item.h"

#include <QImage>
#include <optional>

class ImageItem : public ResizableItem {
  Q_OBJECT
public:
  static constexpr bool KEEP_RATIO = true;

  // `bytes` are the encoded image (empty or undecodable: the item paints only its frame).
  // Without a size the item is 150 points wide, its height from the image's proportions.
  ImageItem(const QString& asset, const QByteArray& bytes,
            std::optional<QSizeF> size = std::nullopt, QGraphicsItem* parent = nullptr);

  const QString& asset() const { return asset_; }
  const QImage& image() const { return image_; }

  bool keep_ratio() const override { return KEEP_RATIO; }

  QVariantMap to_dict() const override;
  // The bytes of "asset" come from `assets` (empty when the name is missing). Throws
  // ArgumentError without a valid "rect".
  static std::unique_ptr<ImageItem> from_dict(const QVariantMap& record, const AssetMap& assets);

protected:
  void paint_item(QPainter* painter) override;

private:
  QString asset_;
  QImage image_;
};
