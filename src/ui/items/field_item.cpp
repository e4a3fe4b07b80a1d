/*
 * Draws the editor's preview of a form field and converts it to and from its record. Type, name
 * and geometry live in the item itself, while the remaining record keys stay in one property map
 * that painting reads and saving writes back, so properties this code doesn't know survive a round
 * trip. Loading passes the whole record to the constructor, which filters out the item's own keys.
 */
#include "ui/items/field_item.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "ui/items/item_common.h"
#include "ui/items/overlay_host.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

namespace {

const QString K_TYPE = QStringLiteral("type");
const QString K_FT = QStringLiteral("ft");
const QString K_NAME = QStringLiteral("name");
const QString K_RECT = QStringLiteral("rect");

QVariantMap without_own_keys(QVariantMap props) {
  for (const QString& k : {K_TYPE, K_FT, K_NAME, K_RECT})
    props.remove(k);
  return props;
}

} // namespace

const QHash<QString, QString>& FieldItem::SYMBOLS() {
  static const QHash<QString, QString> s{
      {QStringLiteral("text"), QStringLiteral("abc|")},
      {QStringLiteral("check"), QString::fromUtf8("\u2713")},
      {QStringLiteral("radio"), QString::fromUtf8("\u25c9")},
      {QStringLiteral("choice"), QString::fromUtf8("\u25be")},
      {QStringLiteral("button"), QString::fromUtf8("\u25ad")},
  };
  return s;
}

// Builds the tooltip but doesn't mark the document changed, so loading a record doesn't count as
// an edit.
FieldItem::FieldItem(const QString& ft, const QString& name, const QVariantMap& props,
                     const QSizeF& size, QGraphicsItem* parent)
    : ResizableItem(size, parent), ft_(ft), name_(name), props_(without_own_keys(props)) {
  refresh_tooltip();
}

// Given props replace the whole map rather than merging into it, so a key the caller leaves out is
// lost.
void FieldItem::set_field(std::optional<QString> name, std::optional<QVariantMap> props) {
  if (name)
    name_ = *name;
  if (props)
    props_ = without_own_keys(*props);
  refresh_tooltip();
  update();
  mark_dirty(this);
}

// The name is filled in after translation, so each translated text must keep the "{}" placeholder.
// An unnamed field shows its type instead.
void FieldItem::refresh_tooltip() {
  setToolTip(::tr("Campo «{}» — si compila nel PDF esportato")
                 .replace(QStringLiteral("{}"), name_.isEmpty() ? ft_ : name_));
}

void FieldItem::paint_item(QPainter* painter) {
  const QRectF r = rect_local();
  const double h = height();

  QColor bg = SELECTION_COLOR;
  bg.setAlpha(26);
  painter->fillRect(r, color_from_list(props_.value(QStringLiteral("bg")), bg));

  QPen pen;
  // The lookup keeps an absent key apart from a null one: absent gives the default grey border,
  // null the dashed one.
  const auto border = props_.constFind(QStringLiteral("border"));
  // A border given as null (or as an empty list) means "none": shown dashed in the editor.
  const bool no_border =
      border != props_.constEnd() &&
      (border->isNull() || !border->isValid() ||
       (border->metaType().id() == QMetaType::QVariantList && border->toList().isEmpty()));
  if (no_border) {
    pen = QPen(SELECTION_COLOR, 1.0, Qt::DashLine);
  } else {
    const QColor def = QColor::fromRgbF(0.35f, 0.35f, 0.45f);
    pen = QPen(border == props_.constEnd() ? def : color_from_list(*border, def), 1.0);
  }
  pen.setWidthF(std::max(number_or(props_, QStringLiteral("border_width"), 1.0), 0.5));
  // A cosmetic pen keeps its width in pixels at every zoom.
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));

  QString label = name_;
  // What the exported field shows is shown here too: the caption of a button, the value of
  // a text field or a list, at the size it is written with.
  bool shows_value = false;
  if (ft_ == QLatin1String("button")) {
    const QString caption = props_.value(QStringLiteral("caption")).toString();
    if (!caption.isEmpty())
      label = caption, shows_value = true;
  } else if (ft_ == QLatin1String("text") || ft_ == QLatin1String("choice")) {
    const QString value = props_.value(QStringLiteral("value")).toString();
    // A password's value is never painted; the label stays the field's name.
    if (!value.isEmpty() && !props_.value(QStringLiteral("password")).toBool())
      label = value, shows_value = true;
  }
  const QString symbol = SYMBOLS().value(ft_);

  QFont f = QGuiApplication::font();
  // Half the height, held between 5 and 9 points: a height of 12 gives 6, 30 gives 9 and 8 gives
  // 5.
  f.setPointSizeF(std::max(std::min(0.5 * h, 9.0), 5.0));
  // A value is shown in the font the export draws it with, at its size in page points.
  const double size = number_or(props_, QStringLiteral("size"), 0.0);
  if (shows_value && size > 0)
    f = make_qfont(DEFAULT_FONT(), size);
  painter->setFont(f);
  painter->setPen(QColor(60, 60, 70));
  // These two types show only their centred symbol; the name remains readable in the tooltip.
  if (ft_ == QLatin1String("check") || ft_ == QLatin1String("radio")) {
    painter->drawText(r, Qt::AlignCenter, symbol);
  } else {
    painter->drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter->drawText(r.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, symbol);
  }
}

// The item's own keys go in last, with the rectangle taken from its current place on the page.
QVariantMap FieldItem::to_dict() const {
  QVariantMap out = props_;
  out.insert(K_TYPE, QStringLiteral("field"));
  out.insert(K_FT, ft_);
  out.insert(K_NAME, name_);
  out.insert(K_RECT, rect_to_list(page_rect()));
  return out;
}

// A rect of [100, 200, 180, 220] gives an 80 × 20 item placed at (100, 200). A missing type
// becomes "text".
std::unique_ptr<FieldItem> FieldItem::from_dict(const QVariantMap& r) {
  const QRectF rect = required_rect(r);
  auto item = std::make_unique<FieldItem>(string_or(r, K_FT, QStringLiteral("text")),
                                          string_or(r, K_NAME, QString()), r, rect.size());
  item->setPos(rect.topLeft());
  return item;
}
