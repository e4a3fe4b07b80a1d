// ui/theme/ is the look: palettes, the style sheet, the application style and the icons.
//
// Themes: two palettes of named colour roles, one style-sheet template that reads them, the
// application style, and icons painted at run time in the theme's text colour.
//
// GUI thread only. The current theme is process-wide state. Nothing here throws.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QApplication;
class QObject;

namespace theme {

// The theme names, in menu order: "scuro" (the default) and "chiaro".
extern const QStringList THEMES;

// Dynamic-property names that mark a theme-following icon on a widget or action: the icon
// kind (string) and its logical size in pixels (int).
inline constexpr const char* MARK_KIND = "morvena_icon";
inline constexpr const char* MARK_PX = "morvena_icon_px";

// The current theme's name ("scuro" until changed).
QString current_theme();
// Makes `name` the current theme and returns the one applied: an unknown name gives "scuro".
QString set_theme(const QString& name);
// The colour ("#rrggbb") of `role` in the current theme; an empty string for an unknown role.
// Read it when painting, never once at start-up, so that a switch shows at the next repaint.
QString role_color(const QString& role);
// The colour of `role` in the named theme (tests and the style sheet); empty when unknown.
QString role_color_of(const QString& theme_name, const QString& role);
// Every role name, in table order.
QStringList roles();

// The interface font family: the first installed of a list of preferred families, else the
// family of the system's general font.
QString ui_font_family();
// The same choice among the given installed families, with `fallback` when none is there.
QString ui_font_family_among(const QStringList& installed, const QString& fallback);
// Imposes Fusion (inside a proxy that hides mnemonic underlines) and the interface font at
// 10 points. No-op for a null application and for one already styled.
void apply_style(QApplication* app);
// The style sheet of the current theme with the interface font filled in.
QString qss();

// Every icon kind that icon() draws, in a fixed order.
QStringList icon_kinds();
// An icon of `kind` drawn in `color` (the current theme's "fg" when invalid) at `size` logical
// pixels, on a canvas of twice that size with device pixel ratio 2. An unknown kind gives a
// transparent icon of that size.
QIcon icon(const QString& kind, const QColor& color = QColor(), int size = 24);
// The same drawing as a pixmap (what icon() wraps).
QPixmap icon_pixmap(const QString& kind, const QColor& color = QColor(), int size = 24);

// The swatch of a chosen colour: a disc of `fill` with a thin ring in the current theme's "fg",
// so that a colour close to the bar's own (black on the dark theme) still shows. It shows data,
// not ink: it is not marked, and its owner redraws it when the theme changes.
QIcon swatch_icon(const QColor& fill, int size = 24);

// The application icon (the drawing of assets/morvena.svg) at the usual sizes, 16 to 256
// pixels; it does not follow the theme.
QIcon app_icon();

// Sets a theme-following icon of `kind` on `obj` (an action, a button or anything with a
// writable "icon" property) and records kind and size on it so that recolor_icons() can redraw it.
void mark_icon(QObject* obj, const QString& kind, int size = 24);
// Redraws every marked icon of `root`, its descendant widgets and its descendant actions in
// the current theme; returns how many icons were set. The overflow buttons of toolbars under
// `root` are marked on the way (the "next" chevron at 16 pixels).
int recolor_icons(QObject* root);

} // namespace theme
