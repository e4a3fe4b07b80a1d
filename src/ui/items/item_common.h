// Pieces shared by every overlay item: the record interface, fonts, colours and rectangles
// of records, and the selection frame.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QGraphicsItem;
class QPainter;

// Side of the resize grip square, in points.
inline constexpr double GRIP = 9.0;
// The colour of selection frames, grips and comb cells: #5b9bd5.
inline const QColor SELECTION_COLOR{91, 155, 213};

// Every overlay item turns itself into its overlay record.
class OverlayItem {
public:
  virtual ~OverlayItem() = default;
  // The record of the item (a JSON-compatible map), geometry in page points.
  virtual QVariantMap to_dict() const = 0;
};

// The overlay interface of a scene item, or nullptr when it is not an overlay.
OverlayItem* overlay_of(QGraphicsItem* item);
const OverlayItem* overlay_of(const QGraphicsItem* item);

// The font the editor paints a font key with: the catalogue entry's family ("Arial" for a key
// not in the catalogue), its bold and italic flags, and a pixel size of `size` rounded to the
// nearest integer (halves to even), at least 1 (one scene unit is one point).
QFont make_qfont(const QString& key, double size);

// [r, g, b] in 0..1, each rounded to 4 decimals.
QVariantList color_to_list(const QColor& c);
// A colour from [r, g, b] in 0..1 (values clamped); `fallback` when the value is not a list
// of at least three numbers.
QColor color_from_list(const QVariant& v, const QColor& fallback);

// [x0, y0, x1, y1] of a rectangle.
QVariantList rect_to_list(const QRectF& r);
// The rectangle of record["rect"], normalized so that x0 <= x1 and y0 <= y1. Throws
// ArgumentError when the key is missing or is not four numbers.
QRectF required_rect(const QVariantMap& record);

// record[key] when present and not null, else `fallback`.
double number_or(const QVariantMap& record, const QString& key, double fallback);
QString string_or(const QVariantMap& record, const QString& key, const QString& fallback);

// The overlay selection frame: `r` with a dashed cosmetic pen 1.2 pixels wide in the selection
// colour, no fill, and with `grip` a filled GRIP square centred on the bottom-right corner.
void paint_selection(QPainter* painter, const QRectF& r, bool grip);
