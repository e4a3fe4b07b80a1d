/*
 * Turns a stored overlay record into the matching scene item by comparing its type string with
 * each known kind and handing the record to that class's from_dict.
 */
#include "ui/items/items.h"

#include "core/platform/errors.h"
#include "core/platform/log.h"

std::unique_ptr<QGraphicsObject> item_from_dict(const QVariantMap& record, const AssetMap& assets) {
  const QString type = record.value(QStringLiteral("type")).toString();
  try {
    if (type == QLatin1String("textbox"))
      return TextBoxItem::from_dict(record);
    if (type == QLatin1String("combtext"))
      return CombTextItem::from_dict(record);
    if (type == QLatin1String("stamp"))
      return StampItem::from_dict(record);
    if (type == QLatin1String("highlight"))
      return HighlightItem::from_dict(record);
    if (type == QLatin1String("ink"))
      return InkItem::from_dict(record);
    if (type == QLatin1String("image"))
      return ImageItem::from_dict(record, assets);
    if (type == QLatin1String("field"))
      return FieldItem::from_dict(record);
    // A type that matches no branch falls through to the null return without a log entry, unlike a
    // known type whose record fails to load, so callers must check for null.
    if (type == QLatin1String("redaction"))
      return RedactionMarkItem::from_dict(record);
  } catch (const MorvenaError&) {
    // One broken record must not keep the page's other overlays from showing.
    warn(QStringLiteral("Elemento «%1» non leggibile").arg(type));
  }
  return nullptr;
}
