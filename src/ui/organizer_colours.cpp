/*
 * Answers which colour a card role has. colour() asks the installed lookup if there is one and the
 * built-in dark table otherwise, then turns the text into a QColor. The lookup is one process-wide
 * value, so set_lookup() affects later calls, not colours already fetched.
 */
#include "ui/organizer_colours.h"

#include <QHash>

namespace organizer_colours {
namespace {

// The dark theme's card roles: the fallback until the window hands over the theme.
QString builtin(const QString& role) {
  static const QHash<QString, QString> dark = {
      {QStringLiteral("card"), QStringLiteral("#26292f")},
      {QStringLiteral("card_hover"), QStringLiteral("#2b2f36")},
      {QStringLiteral("card_sel"), QStringLiteral("#2f4a6b")},
      {QStringLiteral("card_border"), QStringLiteral("#3c4048")},
      {QStringLiteral("card_border_hover"), QStringLiteral("#5b6472")},
      {QStringLiteral("card_border_sel"), QStringLiteral("#6ea3e0")},
      {QStringLiteral("card_num"), QStringLiteral("#c9cdd3")},
      {QStringLiteral("card_num_sel"), QStringLiteral("#ffffff")},
      {QStringLiteral("thumb_bg"), QStringLiteral("#2c2f36")},
      {QStringLiteral("thumb_border"), QStringLiteral("#4a4f58")},
  };
  return dark.value(role);
}

Lookup& current() {
  static Lookup lookup;
  return lookup;
}

} // namespace

void set_lookup(Lookup lookup) { current() = std::move(lookup); }

QColor colour(const QString& role) {
  QString text;
  try {
    // An installed lookup replaces the table entirely: a role it does not know is not looked up
    // there.
    text = current() ? current()(role) : builtin(role);
  } catch (...) {
    text.clear();
  }
  QColor c(text);
  // Empty or malformed text makes an invalid QColor, hence mid grey.
  return c.isValid() ? c : QColor(0x80, 0x80, 0x80);
}

} // namespace organizer_colours
