// The grid's context menu acts on the selection the right click was made on.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
QStringList page_ids(MainWindow& w) {
  QStringList out;
  for (const PageModel& p : peek(w).document().pages())
    out << p.id;
  return out;
}
} // namespace

TEST(PageCommandsInViews, TheGridMenuKeepsASelectionItWasOpenedOn) {
  auto w = make_window();
  QTemporaryDir dir;
  open_blank(*w, dir, "doc.pdf", 4);
  const QStringList ids = page_ids(*w);
  OrganizerView* grid = peek(*w).organizer();
  grid->refresh(QStringList{ids[1], ids[2]}); // two cards selected
  ASSERT_EQ(grid->selected_ids(), (QStringList{ids[1], ids[2]}));
  std::unique_ptr<QMenu> menu(mwtest::controller<PagesController>(*w).build_grid_menu(ids[2]));
  EXPECT_EQ(grid->selected_ids(), (QStringList{ids[1], ids[2]}));
  // A card outside the selection becomes the only one.
  menu.reset(mwtest::controller<PagesController>(*w).build_grid_menu(ids[3]));
  EXPECT_EQ(grid->selected_ids(), (QStringList{ids[3]}));
}
