#include "ui/organizer/thumb_overlays.h"

#include "core/platform/log.h"
#include "ui/items/items.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QIODevice>
#include <QPainter>

QImage paint_overlays(const QImage& page_image, const QSizeF& page_size,
                      const QVariantList& records, const AssetMap& assets) {
  if (records.isEmpty() || page_image.isNull() || page_size.isEmpty())
    return page_image;
  try {
    // The items in a scene of the page's size in points, as the editor holds them; the scene
    // owns them and deletes them with itself.
    QGraphicsScene scene(QRectF(QPointF(0, 0), page_size));
    for (const QVariant& record : records)
      if (auto item = item_from_dict(record.toMap(), assets))
        scene.addItem(item.release());
    QImage out = page_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal dpr = page_image.devicePixelRatio();
    out.setDevicePixelRatio(1.0);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(0, 0, out.width(), out.height()), scene.sceneRect(),
                 Qt::IgnoreAspectRatio);
    painter.end();
    out.setDevicePixelRatio(dpr);
    return out;
  } catch (...) {
    // A thumbnail without its overlays is better than none.
    warn(QStringLiteral("miniatura: sovrapposizioni non disegnate"));
    return page_image;
  }
}

QByteArray overlay_fingerprint(const QVariantList& records) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << records;
  return bytes;
}
