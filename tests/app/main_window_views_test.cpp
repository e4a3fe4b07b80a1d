// Routing between the views: undo on the active stack, the view switch with its toolbars,
// page navigation, tool properties, the title and the dirty flag, dropped files.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "app/window_geometry.h"

#include <QAction>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
struct Counter : QUndoCommand {
  int* value;
  explicit Counter(int* v) : value(v) {}
  void redo() override { ++*value; }
  void undo() override { --*value; }
};
} // namespace

TEST(MainWindowViews, UndoActsOnTheActiveStack) {
  auto w = make_window();
  int pages = 0, overlays = 0;
  peek(*w).page_stack()->push(new Counter(&pages));
  w->show_view(1);
  peek(*w).overlay_stack()->push(new Counter(&overlays));
  ASSERT_EQ(pages, 1);
  ASSERT_EQ(overlays, 1);
  EXPECT_EQ(w->active_stack(), peek(*w).overlay_stack());
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(pages, 1); // the newest step first
  peek(*w).actions().redo->trigger();
  EXPECT_EQ(overlays, 1);
  // In the editor too, undo goes on to the step before, on the page stack. A page step of
  // the organizer changes the pages under the editor's items, so taking it back ends the
  // editor's history, as leaving the editor does; redo brings the page step back.
  peek(*w).actions().undo->trigger();
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(peek(*w).overlay_stack()->count(), 0);
  peek(*w).actions().redo->trigger();
  EXPECT_EQ(pages, 1);
  EXPECT_FALSE(peek(*w).actions().redo->isEnabled());
  peek(*w).overlay_stack()->push(new Counter(&overlays));

  // Back to the organizer: the editor's history ends, undo reaches the page stack.
  w->show_view(0);
  EXPECT_EQ(peek(*w).overlay_stack()->count(), 0);
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(overlays, 1);
}

TEST(MainWindowViews, EachViewShowsItsOwnBars) {
  auto w = make_window();
  w->show();
  EXPECT_EQ(w->current_view(), 0);
  EXPECT_FALSE(mwtest::controller<EditingController>(*w).bars().editor->isVisible());
  EXPECT_FALSE(mwtest::controller<EditingController>(*w).bars().properties->isVisible());
  EXPECT_FALSE(mwtest::controller<NavigationController>(*w).bar().page_nav->isVisible());
  for (QAction* a : mwtest::controller<PagesController>(*w).actions().organizer)
    EXPECT_TRUE(a->isVisible());
  w->show_view(1);
  EXPECT_EQ(w->current_view(), 1);
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).bars().editor->isVisible());
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).bars().properties->isVisible());
  EXPECT_TRUE(mwtest::controller<NavigationController>(*w).bar().page_nav->isVisible());
  for (QAction* a : mwtest::controller<PagesController>(*w).actions().organizer)
    EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(mwtest::controller<PagesController>(*w)
                  .actions()
                  .move_to_start->isVisible()); // the moves to either end stay in "&Pagine"
  EXPECT_TRUE(mwtest::controller<PagesController>(*w).actions().move_to_end->isVisible());
  EXPECT_TRUE(peek(*w).actions().view_editor->isChecked());
}

TEST(MainWindowViews, TitleAndDirtyFlag) {
  auto w = make_window();
  EXPECT_EQ(w->windowTitle(), "Morvena");
  QTemporaryDir dir;
  open_blank(*w, dir, "fattura.pdf");
  EXPECT_EQ(w->windowTitle(), "fattura.pdf — Morvena");
  int n = 0;
  peek(*w).page_stack()->push(new Counter(&n)); // any change of the page stack marks it dirty
  EXPECT_TRUE(peek(*w).dirty());
  EXPECT_EQ(w->windowTitle(), "fattura.pdf • — Morvena");
}

TEST(MainWindowViews, ClosingStoresTheGeometry) {
  auto w = make_window();
  w->resize(640, 480); // within the test screen, so that nothing is clamped
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(QSettings("Morvena", "Morvena").value("geometry").toByteArray().isEmpty());
  const QVariant stored = QSettings("Morvena", "Morvena").value("geometry");
  EXPECT_EQ(make_window({{"geometry", stored}})->size(), QSize(640, 480));
  // Nothing stored: the first start's size for this screen.
  EXPECT_EQ(make_window()->size(),
            first_start_geometry(QGuiApplication::primaryScreen()->availableGeometry()).size());
}
