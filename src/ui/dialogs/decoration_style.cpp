/*
 * Lays out two rows of style controls and turns their current state into the values a page
 * decoration takes. The widgets themselves hold the font, margin and page list, while the colour
 * is kept in color_ because the swatch shows it just as an icon. An edit to any of them ends in
 * changed(), after which the values can be read afresh. scope() and scope_problem() parse the same
 * page text separately, one for the pages and one for the reason they are refused.
 */
#include "ui/dialogs/decoration_style.h"

#include "core/document/page_list.h"
#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "ui/theme/theme.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

DecorationStyleRow::DecorationStyleRow(DecorationColor color, int page_count, QWidget* parent)
    : QWidget(parent), page_count_(page_count) {
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  rows->addLayout(row);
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

  auto* second = new QHBoxLayout;
  rows->addLayout(second);
  second->addWidget(new QLabel(::tr("Margine (pt):"), this));
  margin_ = new QSpinBox(this);
  margin_->setObjectName(QStringLiteral("margin"));
  // The value -1 stands for "not set" and shows as the special text, so 0 remains a real margin
  // that scope() passes on.
  margin_->setRange(-1, int(DECORATION_MAX_MARGIN));
  margin_->setValue(-1);
  margin_->setSpecialValueText(::tr("predefinito"));
  second->addWidget(margin_);
  second->addWidget(new QLabel(::tr("Pagine:"), this));
  pages_ = new QLineEdit(this);
  pages_->setObjectName(QStringLiteral("pages"));
  pages_->setPlaceholderText(::tr("tutte"));
  second->addWidget(pages_, 1);
  // Connected after the starting values are in place, so filling the widgets does not emit
  // changed() through them.
  connect(font_, &QComboBox::currentTextChanged, this, &DecorationStyleRow::changed);
  connect(margin_, &QSpinBox::valueChanged, this, &DecorationStyleRow::changed);
  connect(pages_, &QLineEdit::textChanged, this, &DecorationStyleRow::changed);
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
  // A cancelled colour dialog returns an invalid colour; the old one then stays and changed() is
  // not emitted.
  if (c.isValid())
    set_color(c);
}

DecorationScope DecorationStyleRow::scope() const {
  DecorationScope out;
  if (margin_->value() >= 0)
    out.margin = margin_->value();
  if (!pages_->text().trimmed().isEmpty()) {
    try {
      // With an unknown page count the list is still parsed, against a bound of 1000000;
      // scope_problem() must use the same bound or the two would disagree.
      out.pages = parse_page_list(pages_->text(), page_count_ > 0 ? page_count_ : 1000000);
    } catch (const MorvenaError&) {
      // scope_problem() says why; no pages are named meanwhile.
    }
  }
  return out;
}

QString DecorationStyleRow::scope_problem() const {
  if (pages_->text().trimmed().isEmpty())
    return {};
  try {
    parse_page_list(pages_->text(), page_count_ > 0 ? page_count_ : 1000000);
  } catch (const MorvenaError& e) {
    return e.message();
  }
  return {};
}
