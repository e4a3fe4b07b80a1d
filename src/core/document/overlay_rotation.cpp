/*
 * Moves overlay records to where they belong after a quarter turn of their page. Each record is
 * taken out of its variant as a copy, its rectangle, stroke points and field rotation are mapped,
 * and the copy is put back if something changed. The turn helper maps single points with the page
 * size after the turn.
 */
#include "core/document/overlay_rotation.h"

#include <QVariantMap>
#include <algorithm>

namespace {

// Every angle but 90 gets the 270 formula, so rotate_items filters the others out first.
QPointF turn(double x, double y, int degrees, double W, double H) {
  return degrees == 90 ? QPointF(W - y, x) : QPointF(y, H - x);
}

} // namespace

void rotate_items(QVariantList& records, int degrees, double W, double H) {
  if (degrees != 90 && degrees != 270)
    return;
  for (QVariant& v : records) {
    QVariantMap rec = v.toMap();
    bool changed = false;
    const QVariantList rect = rec.value(QStringLiteral("rect")).toList();
    if (rect.size() == 4) {
      const QPointF a = turn(rect[0].toDouble(), rect[1].toDouble(), degrees, W, H);
      const QPointF b = turn(rect[2].toDouble(), rect[3].toDouble(), degrees, W, H);
      // The turn swaps which corner is the smaller one: at 90 with W = 792, [100, 50, 200, 80]
      // gives (742, 100) and (712, 200), stored as [712, 100, 742, 200].
      rec.insert(QStringLiteral("rect"),
                 QVariantList{std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                              std::max(a.x(), b.x()), std::max(a.y(), b.y())});
      changed = true;
    }
    if (rec.contains(QStringLiteral("strokes"))) {
      QVariantList strokes = rec.value(QStringLiteral("strokes")).toList();
      for (QVariant& s : strokes) {
        QVariantList pts = s.toList();
        for (QVariant& p : pts) {
          const QVariantList xy = p.toList();
          if (xy.size() < 2)
            continue;
          const QPointF q = turn(xy[0].toDouble(), xy[1].toDouble(), degrees, W, H);
          p = QVariantList{q.x(), q.y()};
        }
        s = pts;
      }
      rec.insert(QStringLiteral("strokes"), strokes);
      changed = true;
    }
    // A new form field turns with its page: its text is to run along it as before
    // (`rotation` counts counter-clockwise, as a widget's /MK /R).
    if (rec.value(QStringLiteral("type")).toString() == QLatin1String("field")) {
      const int old = rec.value(QStringLiteral("rotation")).toInt();
      // The added 360 keeps the remainder from going negative: 0 turned by 90 gives 270. A result
      // of 0 is stored by removing the key.
      const int turned = (((old - degrees) % 360) + 360) % 360;
      if (turned)
        rec.insert(QStringLiteral("rotation"), turned);
      else
        rec.remove(QStringLiteral("rotation"));
      changed = true;
    }
    if (changed)
      v = rec;
  }
}
