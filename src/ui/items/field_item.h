// The preview of a new form field: its box, name and a symbol of its type. The real widget
// is written at export; every property other than the ones painted is kept untouched.
#pragma once

#include "ui/items/resizable_item.h"

#include <QHash>
#include <optional>

class FieldItem : public ResizableItem {
  Q_OBJECT
public:
  static constexpr double MIN_SIZE = 8.0;
  // Field type -> the symbol of its preview.
  static const QHash<QString, QString>& SYMBOLS();

  // `ft` is "text", "check", "radio", "choice" or "button"; `props` every other property
  // of the field record (the keys type, ft, name and rect are dropped).
  FieldItem(const QString& ft, const QString& name, const QVariantMap& props, const QSizeF& size,
            QGraphicsItem* parent = nullptr);

  const QString& ft() const { return ft_; }
  const QString& name() const { return name_; }
  const QVariantMap& props() const { return props_; }

  // Replaces whichever is given, refreshes the tooltip and repaints. Marks the document
  // changed; pushes no undo step.
  void set_field(std::optional<QString> name, std::optional<QVariantMap> props);

  double min_size() const override { return MIN_SIZE; }

  // {type "field", ft, name, rect} merged with every property.
  QVariantMap to_dict() const override;
  // Throws ArgumentError without a valid "rect".
  static std::unique_ptr<FieldItem> from_dict(const QVariantMap& record);

protected:
  void paint_item(QPainter* painter) override;

private:
  void refresh_tooltip();
  QString ft_;
  QString name_;
  QVariantMap props_;
};
