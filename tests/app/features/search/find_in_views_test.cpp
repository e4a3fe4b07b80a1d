// "Trova nel documento…" in the window: it shows the editor, and only with a document.
#include "app/main_window_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(SearchInViews, FindShowsTheEditorOnlyWithADocument) {
  auto w = make_window();
  mwtest::controller<SearchController>(*w).action_find();
  EXPECT_EQ(w->current_view(), 0);
  QTemporaryDir dir;
  open_blank(*w, dir);
  mwtest::controller<SearchController>(*w).actions().find->trigger();
  EXPECT_EQ(w->current_view(), 1);
}
