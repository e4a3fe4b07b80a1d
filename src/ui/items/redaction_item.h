// A redaction mark: an area to take out of the document when the redaction is applied. Drawn
// as a hatched red frame over the page (it hides nothing until applied: the export draws no
// mark), stored as the record {"type": "redaction", "rect": [x0, y0, x1, y1]}.
#pragma once

#include "ui/items/resizable_item.h"

#include <memory>

class RedactionMarkItem : public ResizableItem {
  Q_OBJECT
public:
  static constexpr double MIN_SIZE = 2.0;

  explicit RedactionMarkItem(const QSizeF& size, QGraphicsItem* parent = nullptr);

  double min_size() const override { return MIN_SIZE; }

  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<RedactionMarkItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;
};
