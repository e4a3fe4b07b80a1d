// The Find action reaches the editor's search bar, which follows the editor's width.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace mwtest;

// Runs the find action on a shown two-page document and checks where the bar lands, before and
// after a resize.
TEST(MainWindowSearch, FindOpensTheBarOverTheEditor) {
  std::unique_ptr<MainWindow> w = make_window();
  QTemporaryDir dir;
  open_blank(*w, dir, "doc.pdf", 2);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  mwtest::controller<SearchController>(*w).action_find();
  EditorWidget* ed = peek(*w).editor();
  // An empty name matches any object name, so the lookup goes by type, among the editor's direct
  // children.
  auto* search = ed->findChild<TextSearch*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(search, nullptr);
  SearchBar* bar = search->bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->pos(), QPoint(ed->viewport()->width() - bar->width() - 18, 10));
  w->resize(w->width() + 120, w->height());
  // The resize may reach the bar through later events, so the position is polled for up to five
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return bar->pos() == QPoint(ed->viewport()->width() - bar->width() - 18, 10); }, 5000));
}
