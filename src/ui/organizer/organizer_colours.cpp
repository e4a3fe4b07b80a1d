/*
 * Keeps one replaceable lookup and asks it, or the theme while none is installed, for a role's
 * text; exceptions and unusable text end as mid grey.
 */
#include "ui/organizer/organizer_colours.h"

#include "ui/theme/theme.h"

namespace organizer_colours {
namespace {

Lookup& current() {
  static Lookup lookup;
  return lookup;
}

} // namespace

void set_lookup(Lookup lookup) { current() = std::move(lookup); }

QColor colour(const QString& role) {
  QString text;
  try {
    text = current() ? current()(role) : theme::role_color(role);
  } catch (...) {
    text.clear();
  }
  QColor c(text);
  return c.isValid() ? c : QColor(0x80, 0x80, 0x80);
}

} // namespace organizer_colours
