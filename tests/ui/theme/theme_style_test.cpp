// Palettes, style sheet, application style and the recolouring of marked icons.
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Checks the theme through the state the whole process shares: the current theme's name, the
// application's style and font, and the kind and size stored on marked icons. Palettes are read by
// theme name, while the style sheet and the icons' ink follow the current theme. Tests that call
// set_theme therefore hold a ThemeGuard, whose destructor goes back to "scuro" even when an ASSERT
// leaves the test early. Icon colours are compared by the centre pixel of the "dot", a solid disc.
struct ThemeGuard {
  ~ThemeGuard() { theme::set_theme("scuro"); }
};

QColor centre_of(const QIcon& ic) {
  // An icon marked at 20 pixels can come back smaller than the 48 device pixels asked for, so the
  // centre is worked out from the image's own size.
  const QImage im = ic.pixmap(QSize(24, 24), 2.0).toImage();
  return QColor(im.pixel(im.width() / 2, im.height() / 2));
}
} // namespace

TEST(ThemeStyle, UnknownNamesFallBackToDark) {
  ThemeGuard guard;
  EXPECT_EQ(theme::set_theme("chiaro"), "chiaro");
  EXPECT_EQ(theme::current_theme(), "chiaro");
  // Names match exactly, case included, and "dark" is no alias. The first round starts from
  // "chiaro", which shows that a bad name switches to dark rather than keeping the current theme.
  for (const char* bad : {"", "blu", "Chiaro", "dark"}) {
    EXPECT_EQ(theme::set_theme(bad), "scuro") << bad;
    EXPECT_EQ(theme::current_theme(), "scuro");
  }
}

TEST(ThemeStyle, PalettesHaveEveryRoleAndDiffer) {
  const QStringList roles = theme::roles();
  // A fixed count: adding or removing a role means changing it here too.
  EXPECT_EQ(roles.size(), 27);
  for (const QString& r : roles) {
    // role_color_of takes the theme's name, so both palettes are checked without set_theme, and no
    // guard is needed.
    EXPECT_TRUE(QColor::isValidColorName(theme::role_color_of("scuro", r))) << r.toStdString();
    EXPECT_TRUE(QColor::isValidColorName(theme::role_color_of("chiaro", r))) << r.toStdString();
  }
  EXPECT_EQ(theme::role_color_of("scuro", "canvas"), "#16171b");
  EXPECT_EQ(theme::role_color_of("chiaro", "card_num_sel"), "#12233a");
  EXPECT_EQ(theme::role_color_of("chiaro", "accent"), theme::role_color_of("scuro", "accent"));
  // An unknown role gives an empty string, not a fallback colour.
  EXPECT_TRUE(theme::role_color("no_role").isEmpty());
}

TEST(ThemeStyle, SheetFillsEveryRoleAndTheFont) {
  ThemeGuard guard;
  for (const QString& t : theme::THEMES) {
    theme::set_theme(t);
    const QString sheet = theme::qss();
    // Finds placeholders left unfilled, such as {bg_alt}. The sheet's own rule braces don't match,
    // as they hold spaces and colons.
    EXPECT_FALSE(sheet.contains(QRegularExpression("\\{[a-z_]+\\}"))) << t.toStdString();
    EXPECT_TRUE(sheet.contains("font-family: \"" + theme::ui_font_family() + "\""));
    EXPECT_TRUE(sheet.contains("QGraphicsView { background: " + theme::role_color("canvas")));
    // The selector goes by object name: the grid must keep the name "pageGrid" or its cards lose
    // this styling without any error.
    EXPECT_TRUE(sheet.contains("QListWidget#pageGrid::item"));
    EXPECT_TRUE(sheet.contains("QPushButton:default { background: " + theme::role_color("accent")));
  }
}

TEST(ThemeStyle, FontFamilyIsInstalledOrTheSystemOne) {
  const QString family = theme::ui_font_family();
  EXPECT_FALSE(family.isEmpty());
  EXPECT_TRUE(QFontDatabase::families().contains(family, Qt::CaseInsensitive) ||
              family == QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST(ThemeStyle, FontPreferenceOrder) {
  // The function's own preference decides, not the order of the list: Arial comes first here, yet
  // Noto Sans wins.
  EXPECT_EQ(theme::ui_font_family_among({"Arial", "Noto Sans", "DejaVu Sans"}, "Sys"), "Noto Sans");
  // Matching ignores case, and the answer has the preference list's spelling, "Arial".
  EXPECT_EQ(theme::ui_font_family_among({"arial"}, "Sys"), "Arial");
  EXPECT_EQ(theme::ui_font_family_among({"Comic Neue", "Courier"}, "Sys"), "Sys");
  EXPECT_EQ(theme::ui_font_family_among({}, "Sys"), "Sys");
}

TEST(ThemeStyle, ApplyStyleOnceFusionWithoutUnderlines) {
  auto* app = qobject_cast<QApplication*>(qApp);
  // A window built before in this process may have set the application's style sheet, which
  // wraps the style; without a sheet QApplication::style() is the style itself again.
  app->setStyleSheet(QString());
  theme::apply_style(nullptr); // no application: nothing happens
  theme::apply_style(app);
  QStyle* first = QApplication::style();
  EXPECT_EQ(first->styleHint(QStyle::SH_UnderlineShortcut), 0);
  auto* proxy = qobject_cast<QProxyStyle*>(first);
  // An ASSERT, because the next line dereferences the proxy.
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->baseStyle()->name().toLower(), "fusion");
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 10.0);
  EXPECT_EQ(QApplication::font().family(), theme::ui_font_family());
  // A second call must keep the very same style object, not install another equal one.
  theme::apply_style(app);
  EXPECT_EQ(QApplication::style(), first);
}

TEST(ThemeStyle, RecolorRedrawsMarkedIconsOnly) {
  ThemeGuard guard;
  theme::set_theme("scuro");
  QWidget root;
  auto* marked_action = new QAction(&root);
  auto* button = new QToolButton(&root);
  auto* swatch = new QAction(&root);
  theme::mark_icon(marked_action, "dot", 20);
  theme::mark_icon(button, "dot");
  // A fixed colour and no mark, so recolouring has to leave this icon alone.
  swatch->setIcon(theme::icon("dot", QColor(10, 200, 30)));
  EXPECT_EQ(marked_action->property(theme::MARK_KIND).toString(), "dot");
  EXPECT_EQ(marked_action->property(theme::MARK_PX).toInt(), 20);
  EXPECT_EQ(centre_of(marked_action->icon()), QColor(theme::role_color("fg")));

  theme::set_theme("chiaro");
  // Called after set_theme, since the icons are redrawn in the current theme's ink. It returns the
  // number redrawn: the marked action and the button, not the swatch.
  EXPECT_EQ(theme::recolor_icons(&root), 2);
  EXPECT_EQ(centre_of(marked_action->icon()), QColor(theme::role_color("fg")));
  EXPECT_EQ(centre_of(button->icon()), QColor(theme::role_color("fg")));
  EXPECT_EQ(centre_of(swatch->icon()), QColor(10, 200, 30));
  EXPECT_EQ(theme::recolor_icons(nullptr), 0);
}
