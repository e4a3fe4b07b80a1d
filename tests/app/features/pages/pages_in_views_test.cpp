// The page commands in the window: moves to either end in the editor, the grid's context menu,
// and the signature question before a page operation.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mwtest;

// In the editor the moves to either end act on the page shown, not on the organizer's
// selection out of sight; the page stays shown at its new place. The grid is not consulted:
// here it has not even been filled (the document is put straight into the model).
TEST(PagesInViews, MovesToEitherEndInTheEditorTakeThePageShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.pdf");
  fixtures::write_file(
      path, fixtures::make_pdf(
                {{100, 100, {}, {}}, {200, 200, {}, {}}, {300, 300, {}, {}}, {400, 400, {}, {}}}));
  auto w = make_window();
  peek(*w).document().open_pdf(path);
  peek(*w).update_title();
  w->show();
  ASSERT_EQ(peek(*w).document().page_count(), 4);
  w->show_view(1);
  EditorWidget* ed = peek(*w).editor();
  ed->goto_page(2);
  const QString shown = ed->current_page_id();
  ASSERT_EQ(shown, peek(*w).document().page(2).id);

  mwtest::controller<PagesController>(*w).actions().move_to_start->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"300x300", "100x100", "200x200", "400x400"}));
  EXPECT_EQ(ed->current_page_id(), shown);
  EXPECT_EQ(w->current_view(), 1);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->value(), 1);

  ed->goto_page(1); // the 100 x 100 page
  mwtest::controller<PagesController>(*w).actions().move_to_end->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"300x300", "200x200", "400x400", "100x100"}));
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->value(), 4);
  EXPECT_EQ(peek(*w).page_stack()->count(), 2);

  // In the organizer they act on its selection again, not on the page the editor showed.
  w->show_view(0);
  EXPECT_EQ(peek(*w).organizer()->selected_ids(), QStringList{peek(*w).document().page(3).id});
  peek(*w).organizer()->select_only(2);
  mwtest::controller<PagesController>(*w).actions().move_to_start->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"400x400", "300x300", "200x200", "100x100"}));
}

TEST(PagesInViews, GridMenuOnlyWithADocument) {
  auto w = make_window();
  EXPECT_EQ(mwtest::controller<PagesController>(*w).build_grid_menu("any"), nullptr);
  QTemporaryDir dir;
  open_blank(*w, dir);
  std::unique_ptr<QMenu> over(
      mwtest::controller<PagesController>(*w).build_grid_menu(peek(*w).document().page(0).id));
  ASSERT_TRUE(over);
  const QStringList items = entries(over.get());
  EXPECT_EQ(items,
            (QStringList{"Apri nell'editor", "—", "Ruota a sinistra", "Ruota a destra", "—",
                         "Sposta pagine su", "Sposta pagine giù", "Sposta pagine all'inizio",
                         "Sposta pagine alla fine", "—", "Estrai pagine…", "Elimina pagine"}));
  std::unique_ptr<QMenu> empty(mwtest::controller<PagesController>(*w).build_grid_menu(QString()));
  EXPECT_EQ(entries(empty.get()).first(), "Ruota a sinistra");
}

TEST(PagesInViews, APageOperationOnASignedDocumentAsksFirst) {
  QTemporaryDir dir;
  REQUIRE_PROGRAM("openssl");
  auto w = window_with_signed_document(dir, 2);
  ASSERT_TRUE(w);
  const QByteArray before = peek(*w).document().tobytes();
  guitest::seen_box() = {};
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box)) {
      guitest::seen_box().title = m->windowTitle();
      m->button(QMessageBox::No)->click();
    }
  });
  mwtest::controller<PagesController>(*w).actions().rotate_right->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Firme digitali");
  EXPECT_EQ(peek(*w).document().tobytes(), before); // No: nothing turned
}
