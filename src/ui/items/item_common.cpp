/*
 * Converts between overlay records and Qt values, and supplies the font and selection frame the
 * items share. Reading is lenient for colours, numbers and strings, which fall back to the
 * caller's default, but strict for the rectangle: without one an item has no place, so
 * required_rect() throws.
 */
#include "ui/items/item_common.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QGraphicsItem>
#include <QPainter>
#include <algorithm>
#include <cmath>

// A cast across to an unrelated base class, which needs the run-time type; a static_cast would not
// compile.
OverlayItem* overlay_of(QGraphicsItem* item) { return dynamic_cast<OverlayItem*>(item); }
const OverlayItem* overlay_of(const QGraphicsItem* item) {
  return dynamic_cast<const OverlayItem*>(item);
}

QFont make_qfont(const QString& key, double size) {
  QFont f;
  if (const FontEntry* e = FONTS().find(key)) {
    f.setFamily(e->family);
    f.setBold(e->bold);
    f.setItalic(e->italic);
  } else {
    f.setFamily(QStringLiteral("Arial"));
  }
  // nearbyint rounds halves to even under the default rounding mode.
  f.setPixelSize(std::max(1, int(std::nearbyint(size))));
  // The shared metrics measure without kerning, and the export draws glyph by glyph: Qt's
  // kerning would move letters (and wrap points) away from where the PDF puts them.
  f.setKerning(false);
  return f;
}

namespace {

// Four decimals are enough for 8-bit channels: 91 is stored as 0.3569, and 0.3569 × 255 rounds
// back to 91.
double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Text that parses as a number, such as "1.5", is accepted too.
bool is_number(const QVariant& v) {
  bool ok = false;
  v.toDouble(&ok);
  return ok && !v.isNull();
}

} // namespace

QVariantList color_to_list(const QColor& c) {
  return {round4(c.redF()), round4(c.greenF()), round4(c.blueF())};
}

QColor color_from_list(const QVariant& v, const QColor& fallback) {
  const QVariantList l = v.toList();
  if (l.size() < 3 || !is_number(l[0]) || !is_number(l[1]) || !is_number(l[2]))
    return fallback;
  const auto c = [](const QVariant& x) { return float(std::clamp(x.toDouble(), 0.0, 1.0)); };
  return QColor::fromRgbF(c(l[0]), c(l[1]), c(l[2]));
}

// Edges, not width and height: a 100 × 30 rectangle at (10, 20) gives [10, 20, 110, 50].
QVariantList rect_to_list(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

QRectF required_rect(const QVariantMap& record) {
  const QVariantList l = record.value(QStringLiteral("rect")).toList();
  if (l.size() != 4 || !std::all_of(l.begin(), l.end(), is_number))
    throw ArgumentError(::tr("elemento senza rettangolo valido"));
  const double x0 = l[0].toDouble(), y0 = l[1].toDouble();
  const double x1 = l[2].toDouble(), y1 = l[3].toDouble();
  // Corners may come in any order: [100, 50, 20, 80] yields left 20, top 50, right 100, bottom 80.
  return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)),
                QPointF(std::max(x0, x1), std::max(y0, y1)));
}

double number_or(const QVariantMap& record, const QString& key, double fallback) {
  const QVariant v = record.value(key);
  return is_number(v) ? v.toDouble() : fallback;
}

QString string_or(const QVariantMap& record, const QString& key, const QString& fallback) {
  const QVariant v = record.value(key);
  return (v.isValid() && !v.isNull()) ? v.toString() : fallback;
}

void paint_selection(QPainter* painter, const QRectF& r, bool grip) {
  painter->save();
  QPen pen(SELECTION_COLOR, 1.2, Qt::DashLine);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(r);
  if (grip) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(SELECTION_COLOR);
    // Half the grip, 4.5 units, lies outside `r` on each axis, so the caller's bounding rectangle
    // must reach that far.
    painter->drawRect(QRectF(r.right() - GRIP / 2, r.bottom() - GRIP / 2, GRIP, GRIP));
  }
  painter->restore();
}
