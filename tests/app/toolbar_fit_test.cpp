// The toolbars of the window in every interface language, at the window's own width: the
// short labels under the icons must leave every button visible, none pushed into the
// toolbar's overflow.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "app/window_geometry.h"
#include "core/i18n/i18n.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// Texts of the toolbar's actions whose buttons are not shown (moved into the overflow).
QStringList hidden_buttons(QToolBar* tb) {
  QStringList out;
  for (QAction* a : tb->actions()) {
    if (a->isSeparator() || !a->isVisible())
      continue;
    QWidget* b = tb->widgetForAction(a);
    if (!b || !b->isVisible())
      out << a->iconText();
  }
  return out;
}

} // namespace

TEST(ToolbarFit, EveryButtonShownInEveryLanguage) {
  QTemporaryDir dir;
  auto w = make_window();
  open_blank(*w, dir);
  // The width the window opens at on a screen that has room for it (the test screen is
  // smaller).
  w->resize(PREFERRED_WINDOW_SIZE);
  w->show();
  for (const auto& [code, name] : LANGUAGES) {
    w->switch_language(code);
    for (int view : {0, 1}) {
      w->show_view(view);
      QApplication::processEvents();
      for (QToolBar* tb :
           {peek(*w).main_bar(), mwtest::controller<EditingController>(*w).bars().editor}) {
        if (!tb->isVisible())
          continue;
        // MORVENA_TOOLBAR_WIDTHS=1 prints every button's width, for whoever shortens a label.
        if (qEnvironmentVariableIsSet("MORVENA_TOOLBAR_WIDTHS")) {
          QStringList d;
          for (QAction* a : tb->actions())
            if (auto* b = tb->widgetForAction(a); b && a->isVisible() && !a->isSeparator())
              d << a->iconText() + "=" + QString::number(b->sizeHint().width());
          printf("%s %d %s %d: %s\n", qPrintable(code), view, qPrintable(tb->objectName()),
                 tb->sizeHint().width(), qPrintable(d.join(" ")));
        }
        EXPECT_EQ(hidden_buttons(tb).join(", ").toStdString(), "")
            << code.toStdString() << " view " << view << " " << tb->objectName().toStdString()
            << ": needs " << tb->sizeHint().width() << " px, has " << tb->width();
      }
    }
  }
  w->switch_language(QStringLiteral("it"));
}
