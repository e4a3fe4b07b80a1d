/*
 * Picks the redaction marks out of the overlay records of the pages and tags each with the index
 * of its page, counted from 0.
 */
#include "core/redaction/page_marks.h"

#include "core/document/document.h"

namespace redaction {

bool is_mark_record(const QVariant& record) {
  return record.toMap().value(QStringLiteral("type")).toString() == QLatin1String("redaction");
}

QList<Mark> marks_in_pages(const QList<PageModel>& pages) {
  QList<Mark> out;
  for (int i = 0; i < pages.size(); ++i)
    for (const QVariant& record : pages.at(i).items) {
      if (!is_mark_record(record))
        continue;
      // A missing "rect" gives an empty list, which the size test drops. Corners may come in any
      // order, since the rectangle is normalised.
      const QVariantList r = record.toMap().value(QStringLiteral("rect")).toList();
      // Two corners, as every overlay record keeps its rectangle.
      if (r.size() == 4)
        out.append({i, QRectF(QPointF(r[0].toDouble(), r[1].toDouble()),
                              QPointF(r[2].toDouble(), r[3].toDouble()))
                           .normalized()});
    }
  return out;
}

} // namespace redaction
