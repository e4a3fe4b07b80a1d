#include "ui/theme/theme.h"

#include <QHash>

namespace theme {

const QStringList THEMES = {QStringLiteral("scuro"), QStringLiteral("chiaro")};

namespace {

struct Role {
  const char* name;
  const char* dark;
  const char* light;
};

// The two palettes side by side, one row per role. One accent, the blue of selections and
// focus, marks default buttons, ticked boxes and keyboard focus alike (red stays for errors).
constexpr Role PALETTE[] = {
    {"accent", "#3b78c4", "#3b78c4"},
    {"accent_hover", "#4a88d4", "#4a88d4"},
    {"bg", "#1d1f24", "#f4f5f7"},
    {"bg_alt", "#26292f", "#e9ebef"},
    {"bg_raised", "#31353d", "#dcdfe4"},
    {"bg_hover", "#3a3f48", "#d0d4da"},
    {"fg", "#e8eaed", "#1b1d21"},
    {"fg_dim", "#9aa0a6", "#5f6570"},
    // Text of disabled controls: "fg" at 40 % over "bg_alt", the same ink as a disabled icon.
    {"fg_disabled", "#74767b", "#97999d"},
    {"border", "#3c4048", "#c3c8d0"},
    {"border_focus", "#4a88d4", "#3b78c4"},
    {"border_check", "#4a6a94", "#7fa9d8"},
    {"select", "#2f4a6b", "#cfe0f5"},
    {"field", "#1d1f24", "#ffffff"},
    {"canvas", "#16171b", "#9aa1aa"},
    {"scroll_hover", "#454b55", "#c2c7cf"},
    {"item_hover", "#56606e", "#a9b2be"},
    {"card", "#26292f", "#ffffff"},
    {"card_hover", "#2b2f36", "#f0f3f7"},
    {"card_sel", "#2f4a6b", "#cfe0f5"},
    {"card_border", "#3c4048", "#c9ced6"},
    {"card_border_hover", "#5b6472", "#a9b2be"},
    {"card_border_sel", "#6ea3e0", "#4a86c8"},
    {"card_num", "#c9cdd3", "#3d434d"},
    {"card_num_sel", "#ffffff", "#12233a"},
    {"thumb_bg", "#2c2f36", "#e4e7ec"},
    {"thumb_border", "#4a4f58", "#c3c8d0"},
};

QString current_ = QStringLiteral("scuro");

} // namespace

QString current_theme() { return current_; }

QString set_theme(const QString& name) {
  current_ = THEMES.contains(name) ? name : QStringLiteral("scuro");
  return current_;
}

QString role_color_of(const QString& theme_name, const QString& role) {
  const bool light = theme_name == QLatin1String("chiaro");
  for (const Role& r : PALETTE)
    if (role == QLatin1String(r.name))
      return QString::fromLatin1(light ? r.light : r.dark);
  return {};
}

QString role_color(const QString& role) { return role_color_of(current_, role); }

QStringList roles() {
  QStringList out;
  for (const Role& r : PALETTE)
    out << QString::fromLatin1(r.name);
  return out;
}

} // namespace theme
