// The zoom commands inside the main window: they reach the view shown.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(NavigationZoom, ZoomActionsReachTheEditor) {
  Shown s;
  QTest::qWait(50); // the window lays out the editing bars around the shown editor
  const double z = s.ed->zoom();
  // The page fitted into the editor as finally laid out, not as it was while hidden.
  const QRect page = s.ed->mapFromScene(QRectF(0, 0, 612, 792)).boundingRect();
  EXPECT_TRUE(s.ed->viewport()->rect().contains(page));
  EXPECT_GT(page.height(), s.ed->viewport()->height() * 0.9);
  mwtest::controller<NavigationController>(*s.w).actions().zoom_in->trigger();
  EXPECT_NEAR(s.ed->zoom(), z * 1.25, 1e-9);
  mwtest::controller<NavigationController>(*s.w).actions().zoom_out->trigger();
  EXPECT_NEAR(s.ed->zoom(), z, 1e-9);
  mwtest::controller<NavigationController>(*s.w).actions().zoom_in->trigger();
  mwtest::controller<NavigationController>(*s.w).actions().zoom_fit->trigger();
  EXPECT_NEAR(s.ed->zoom(), z, 1e-9);
}

// 100 %, besides fit: one point per pixel in the editor, the default cards in the organizer.
TEST(NavigationZoom, ActualSizeBesidesFit) {
  Shown s;
  QApplication::setActiveWindow(s.w.get());
  QAction* actual = mwtest::controller<NavigationController>(*s.w).actions().zoom_actual;
  EXPECT_EQ(actual->shortcut(), QKeySequence("Ctrl+Shift+1"));
  EXPECT_LT(s.ed->zoom(), 1.0);
  s.ed->setFocus();
  QTest::keyClick(s.ed, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(s.ed->zoom(), 1.0);
  EXPECT_DOUBLE_EQ(s.ed->transform().m11(), 1.0);
  EXPECT_EQ(s.w->statusBar()->currentMessage(), "Zoom 100%");
  EXPECT_TRUE(s.ed->render_pending());
  mwtest::controller<NavigationController>(*s.w).actions().zoom_fit->trigger();
  EXPECT_LT(s.ed->zoom(), 1.0);

  s.w->show_view(0);
  mwtest::controller<NavigationController>(*s.w).actions().zoom_in->trigger();
  EXPECT_GT(peek(*s.w).organizer()->thumb_width(), BASE_THUMB_W);
  actual->trigger();
  EXPECT_EQ(peek(*s.w).organizer()->thumb_width(), BASE_THUMB_W);
}
