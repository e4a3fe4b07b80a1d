// The page editor inside the main window: view switching, tools, tool properties, undo and
// redo on the overlay stack, zoom and page navigation.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"
#include "ui/organizer/organizer.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(MainWindowEditor, ShowingTheEditorOpensTheFirstPageFitted) {
  Shown s;
  EXPECT_EQ(peek(*s.w).views()->currentWidget(), s.ed);
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(0).id);
  EXPECT_EQ(mwtest::controller<NavigationController>(*s.w).bar().page_spin->maximum(), 3);
  EXPECT_EQ(mwtest::controller<NavigationController>(*s.w).bar().page_spin->value(), 1);
  EXPECT_EQ(mwtest::controller<NavigationController>(*s.w).bar().page_total->text(), " di 3 ");
  EXPECT_LT(s.ed->zoom(), 1.0); // a Letter page fitted into the window

  mwtest::controller<NavigationController>(*s.w).actions().next_page->trigger();
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(1).id);
  EXPECT_EQ(mwtest::controller<NavigationController>(*s.w).bar().page_spin->value(), 2);
  mwtest::controller<NavigationController>(*s.w).bar().page_spin->setValue(3);
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(2).id);
  mwtest::controller<NavigationController>(*s.w).actions().previous_page->trigger();
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(1).id);
}

// In the grid Page Up and Page Down move through the cards (the editor's page actions keep
// their keys in the editor) and Delete deletes the selected pages.
TEST(MainWindowEditor, GridKeysPageUpPageDownAndDelete) {
  Shown s(24);
  QApplication::setActiveWindow(s.w.get());
  s.ed->setFocus();
  QTest::keyClick(s.ed, Qt::Key_PageDown);
  EXPECT_EQ(s.ed->current_index(), 1); // the editor's next page

  s.w->show_view(0);
  QApplication::processEvents(); // the window lays out its bars for the organizer
  auto* grid = peek(*s.w).organizer()->findChild<QListWidget*>();
  ASSERT_NE(grid, nullptr);
  peek(*s.w).organizer()->select_only(0);
  grid->setFocus();
  printf("DBG window %d x %d, grid viewport %d x %d, editor tb %d\n", s.w->width(), s.w->height(), grid->viewport()->width(), grid->viewport()->height(), mwtest::controller<EditingController>(*s.w).bars().editor->height());
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_GT(grid->currentRow(), 0);
  EXPECT_EQ(s.ed->current_page_id(), QString()); // the editor, released, was not reached
  const int down = grid->currentRow();
  QTest::keyClick(grid, Qt::Key_PageUp);
  EXPECT_LT(grid->currentRow(), down);

  peek(*s.w).organizer()->select_only(3);
  const QString gone = peek(*s.w).document().page(3).id;
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(peek(*s.w).document().page_count(), 23);
  EXPECT_EQ(peek(*s.w).document().index_of(gone), -1);
  EXPECT_EQ(peek(*s.w).page_stack()->count(), 1);
}

TEST(MainWindowEditor, UndoInTheEditorActsOnOverlaysAndLeavingEndsTheHistory) {
  Shown s;
  auto* stamp = new StampItem("dot", Qt::black, 2.0);
  s.ed->add_item(stamp, {20, 20});
  EXPECT_TRUE(peek(*s.w).dirty());
  // One added item makes one undo entry, which the undo and redo below take off and put back.
  ASSERT_EQ(peek(*s.w).overlay_stack()->count(), 1);
  peek(*s.w).actions().undo->trigger();
  EXPECT_TRUE(s.ed->items_of(s.ed->current_page_id()).isEmpty());
  peek(*s.w).actions().redo->trigger();
  EXPECT_EQ(s.ed->items_of(s.ed->current_page_id()).size(), 1);

  // Leaving the editor stores its items in the page's record, empties the overlay history and
  // releases the page. An overlay edit can therefore no longer be undone after a change of view.
  s.w->show_view(0);
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 0);
  EXPECT_TRUE(s.ed->current_page_id().isEmpty());
  ASSERT_EQ(peek(*s.w).document().page(0).items.size(), 1);
  EXPECT_EQ(peek(*s.w).document().page(0).items[0].toMap().value("kind"), "dot");

  // Back in the editor, the overlay is built again from its record.
  s.w->show_view(1);
  ASSERT_EQ(s.ed->items_of(s.ed->current_page_id()).size(), 1);
}
