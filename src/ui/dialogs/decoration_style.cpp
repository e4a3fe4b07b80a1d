#include "ui/dialogs/decoration_style.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

DecorationStyleRow::DecorationStyleRow(DecorationColor color, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(::tr("Carattere:"), this));
  font_ = new QComboBox(this);
  font_->setObjectName(QStringLiteral("font"));
  for (const auto& [key, entry] : FONTS().rows())
    font_->addItem(key);
  const int def = font_->findText(DEFAULT_FONT());
  if (def >= 0)
    font_->setCurrentIndex(def);
  row->addWidget(font_, 1);
  swatch_ = new QToolButton(this);
  swatch_->setObjectName(QStringLiteral("color"));
  swatch_->setToolTip(::tr("Colore"));
  swatch_->setAutoRaise(true);
  row->addWidget(swatch_);
  set_color(QColor::fromRgbF(float(color.r), float(color.g), float(color.b)));
  connect(font_, &QComboBox::currentTextChanged, this, &DecorationStyleRow::changed);
  connect(swatch_, &QToolButton::clicked, this, &DecorationStyleRow::choose_color);
}

QString DecorationStyleRow::font_key() const {
  return font_->currentText() == DEFAULT_FONT() ? QString() : font_->currentText();
}

DecorationColor DecorationStyleRow::color() const {
  return {color_.redF(), color_.greenF(), color_.blueF()};
}

void DecorationStyleRow::set_color(const QColor& c) {
  color_ = c;
  swatch_->setIcon(theme::swatch_icon(c));
  emit changed();
}

void DecorationStyleRow::choose_color() {
  const QColor c = QColorDialog::getColor(color_, this, ::tr("Colore"));
  if (c.isValid())
    set_color(c);
}
