// Theme switching in the running window: the application's sheet, every marked icon of
// menus and toolbars redrawn, the colour swatch kept, the stored setting.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// The colour that covers most opaque pixels of the icon.
QColor ink_of(const QIcon& ic) {
  // 24 x 24 at a device pixel ratio of 2 gives up to 48 x 48 pixels. ARGB32 is not premultiplied,
  // so the values read below are the plain colours.
  const QImage im = ic.pixmap(QSize(24, 24), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
  QHash<QRgb, int> count;
  // Only fully opaque pixels are counted. The half-transparent ones on smoothed edges would spread
  // the count over many blended shades.
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (qAlpha(im.pixel(x, y)) == 255)
        ++count[im.pixel(x, y) | 0xff000000u];
  QRgb best = 0;
  // Starting at -1 lets the first colour win. With no opaque pixel at all the result stays fully
  // transparent, which equals no opaque theme colour, so an empty icon fails the comparisons.
  int n = -1;
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (it.value() > n) {
      n = it.value();
      best = it.key();
    }
  return QColor::fromRgba(best);
}

// Looks for the mark at any depth below the window, among actions and widgets alike. Objects in
// other top-level windows without this parent are not found.
QList<QObject*> marked_objects(MainWindow& w) {
  QList<QObject*> out;
  for (QAction* a : w.findChildren<QAction*>())
    if (a->property(theme::MARK_KIND).isValid())
      out << a;
  for (QWidget* b : w.findChildren<QWidget*>())
    if (b->property(theme::MARK_KIND).isValid())
      out << b;
  return out;
}

// Read through the property system because actions and buttons share no class with an icon()
// method, while both have an "icon" property.
QIcon icon_of(QObject* o) { return o->property("icon").value<QIcon>(); }

} // namespace

TEST(MainWindowTheme, SwitchRedrawsMarkedIconsAndKeepsTheSwatch) {
  auto w = make_window({{"tema", "scuro"}});
  ASSERT_EQ(theme::current_theme(), "scuro");
  mwtest::controller<EditingController>(*w).set_swatch_color(QColor(220, 20, 60));
  // Collected once, before the switch: the same objects are checked again afterwards, so a switch
  // has to redraw them in place and not replace them.
  const QList<QObject*> marked = marked_objects(*w);
  // Every builder action, the tools, the language selector.
  EXPECT_GE(marked.size(), 26 + 16 + 1);
  for (QObject* o : marked)
    EXPECT_EQ(ink_of(icon_of(o)), QColor(theme::role_color_of("scuro", "fg")))
        << o->property(theme::MARK_KIND).toString().toStdString();

  // This switch goes through the menu action, the one further down calls switch_theme directly;
  // both must redraw the icons.
  peek(*w).actions().themes.value("chiaro")->trigger();
  EXPECT_EQ(theme::current_theme(), "chiaro");
  EXPECT_TRUE(peek(*w).actions().themes.value("chiaro")->isChecked());
  EXPECT_FALSE(peek(*w).actions().themes.value("scuro")->isChecked());
  EXPECT_EQ(qApp->styleSheet(), theme::qss());
  // The style comes from the application's sheet alone. A sheet on the window itself would take
  // precedence over it there.
  EXPECT_TRUE(w->styleSheet().isEmpty());
  for (QObject* o : marked)
    EXPECT_EQ(ink_of(icon_of(o)), QColor(theme::role_color_of("chiaro", "fg")))
        << o->property(theme::MARK_KIND).toString().toStdString();
  EXPECT_EQ(ink_of(mwtest::controller<EditingController>(*w).bars().color->icon()),
            QColor(220, 20, 60));
  // The swatch button carries no mark, so it is not in the list above and is not held to the
  // theme's ink.
  EXPECT_FALSE(
      mwtest::controller<EditingController>(*w).bars().color->property(theme::MARK_KIND).isValid());
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("tema").toString(), "chiaro");

  w->switch_theme("scuro");
  EXPECT_EQ(ink_of(mwtest::controller<LifecycleController>(*w).actions().open->icon()),
            QColor(theme::role_color_of("scuro", "fg")));
  EXPECT_EQ(ink_of(mwtest::controller<EditingController>(*w).bars().color->icon()),
            QColor(220, 20, 60));
}

// A black swatch on the dark bar (or a white one on the light bar) still shows: its ring is in
// the theme's ink, redrawn on a switch, while the disc keeps the chosen colour.
TEST(MainWindowTheme, TheSwatchShowsOnEitherThemesBar) {
  auto w = make_window({{"tema", "scuro"}});
  auto& editing = mwtest::controller<EditingController>(*w);
  // Counts the pixels close to the theme's ink: nearly opaque and less than 40 away in each
  // channel, so smoothed edges of the ring count too. This tells the ring from the disc only while
  // the chosen colour is far from the ink, hence black on the dark theme and white on the light
  // one.
  const auto ring_pixels = [&](const QString& theme_name) {
    const QImage im = editing.bars().color->icon().pixmap(QSize(24, 24), 2.0).toImage();
    const QColor fg(theme::role_color_of(theme_name, "fg"));
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) {
        const QColor c = im.pixelColor(x, y);
        if (c.alpha() > 200 && std::abs(c.red() - fg.red()) < 40 &&
            std::abs(c.green() - fg.green()) < 40 && std::abs(c.blue() - fg.blue()) < 40)
          ++n;
      }
    return n;
  };
  editing.set_swatch_color(Qt::black);
  EXPECT_GT(ring_pixels("scuro"), 40);
  // The disc has more opaque pixels than the ring, so the commonest colour is the chosen one.
  EXPECT_EQ(ink_of(editing.bars().color->icon()), QColor(Qt::black));
  // Set while the dark theme is still on, so the ring counted below must have been redrawn by the
  // switch itself.
  editing.set_swatch_color(Qt::white);
  w->switch_theme("chiaro");
  EXPECT_GT(ring_pixels("chiaro"), 40);
  EXPECT_EQ(ink_of(editing.bars().color->icon()), QColor(Qt::white));
}

// Covers the theme chosen while the window is built. A stored name that is not a theme is also
// replaced in the settings by "scuro", not just ignored.
TEST(MainWindowTheme, StoredThemeIsAppliedAndAnUnknownOneStartsDark) {
  {
    auto w = make_window({{"tema", "chiaro"}});
    EXPECT_EQ(theme::current_theme(), "chiaro");
    EXPECT_TRUE(peek(*w).actions().themes.value("chiaro")->isChecked());
  }
  for (const char* stored : {"viola", ""}) {
    auto w = make_window({{"tema", stored}});
    EXPECT_EQ(theme::current_theme(), "scuro") << stored;
    EXPECT_TRUE(peek(*w).actions().themes.value("scuro")->isChecked());
    EXPECT_EQ(QSettings("Morvena", "Morvena").value("tema").toString(), "scuro");
  }
  // make_window clears the store first, so the "scuro" written back in the loop above is gone and
  // the default is what decides.
  auto w = make_window(); // nothing stored
  EXPECT_EQ(theme::current_theme(), "scuro");
}

// The button belongs to a window that is not a child of the main one, so a switch that searched
// only the main window's children would leave its icon in the old ink.
TEST(MainWindowTheme, OtherTopLevelWindowsFollow) {
  auto w = make_window({{"tema", "scuro"}});
  QWidget other; // an already open dialog of its own
  auto* b = new QToolButton(&other);
  theme::mark_icon(b, "lock");
  w->switch_theme("chiaro");
  EXPECT_EQ(ink_of(b->icon()), QColor(theme::role_color_of("chiaro", "fg")));
  // The theme and its sheet belong to the application and outlive this window, so the test ends on
  // the dark theme.
  w->switch_theme("scuro");
}

// Compares real pixels, since a widget that already took its style from the old sheet could keep
// the old background after a switch.
TEST(MainWindowTheme, PopupsAndOpenDialogsTurnLightToo) {
  auto w = make_window({{"tema", "scuro"}});
  QDialog dialog; // already open before the switch
  dialog.resize(120, 80);
  dialog.show();
  QMenu menu;
  menu.addAction("Voce");
  // Gives the menu the dark style now, without showing it, so that the switch has something to
  // replace.
  menu.ensurePolished();
  // grab() renders the widget into a pixmap, so this works for the menu that is never shown. The
  // point {60, 40} is the middle of the 120 x 80 dialog.
  auto pixel = [](QWidget& wd, QPoint at) { return QColor(wd.grab().toImage().pixel(at)); };
  EXPECT_EQ(pixel(dialog, {60, 40}), QColor(theme::role_color_of("scuro", "bg")));
  w->switch_theme("chiaro");
  EXPECT_EQ(pixel(dialog, {60, 40}), QColor(theme::role_color_of("chiaro", "bg")));
  // The menu was never shown, so it is sized to its entry here before it is rendered.
  menu.adjustSize();
  EXPECT_EQ(pixel(menu, {3, 3}), QColor(theme::role_color_of("chiaro", "bg_alt")));
  w->switch_theme("scuro");
}
