// Nothing lost: the dirty state follows both undo stacks and live typing, an emptied text box
// goes away without leaving an undo step behind, and a failed "save as" keeps the old path.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// A window with a two-page PDF opened through the lifecycle, saved as a project (so the
// work starts clean), and the editor shown on the first page.
struct Saved {
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> w = make_window();
  EditorWidget* ed = nullptr;
  Saved() {
    const QString pdf = dir.filePath("doc.pdf");
    fixtures::write_file(pdf, fixtures::blank_pdf(612, 792, 2));
    mwtest::controller<LifecycleController>(*w).open_path(pdf);
    mwtest::controller<LifecycleController>(*w).dialogs().save_file =
        [this](QWidget*, const QString&, const QString&, const QString&) {
          return dir.filePath("doc.morvena");
        };
    EXPECT_TRUE(mwtest::controller<LifecycleController>(*w).action_save_as());
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(1);
    ed = peek(*w).editor();
    EXPECT_FALSE(w->is_dirty());
  }
  // Clicks with the text tool at a point of the page and waits for the box to take the keys.
  TextBoxItem* click_text_box(const QPointF& scene_point) {
    mwtest::controller<EditingController>(*w).actions().tools.value("text")->trigger();
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, ed->mapFromScene(scene_point));
    const QList<QGraphicsObject*> items = ed->items_of(ed->current_page_id());
    return items.isEmpty() ? nullptr : dynamic_cast<TextBoxItem*>(items.last());
  }
};

} // namespace

TEST(UnsavedWork, TypingCountsAtOnceAndUndoBackToTheSaveIsClean) {
  Saved s;
  TextBoxItem* box = s.click_text_box({100, 100});
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->is_editing());
  QTest::keyClicks(s.ed->viewport(), "Ciao");
  EXPECT_EQ(box->toPlainText(), "Ciao");
  EXPECT_TRUE(s.w->is_dirty()); // before the box loses the focus
  EXPECT_TRUE(s.w->windowTitle().contains(QStringLiteral("•")));

  // Saving commits the typing; the work is clean and the title says so.
  EXPECT_TRUE(mwtest::controller<LifecycleController>(*s.w).action_save());
  EXPECT_FALSE(box->is_editing());
  EXPECT_FALSE(s.w->is_dirty());

  // An undone edit after the save is a change; redoing it is the saved state again.
  peek(*s.w).actions().undo->trigger();
  EXPECT_TRUE(s.w->is_dirty());
  peek(*s.w).actions().redo->trigger();
  EXPECT_FALSE(s.w->is_dirty());

  // A move is an undo step of the overlay stack, and undoing it is clean again.
  mwtest::controller<EditingController>(*s.w).actions().tools.value("select")->trigger();
  const QPointF at = box->pos();
  const QPoint grab = s.ed->mapFromScene(box->sceneBoundingRect().center());
  QTest::mousePress(s.ed->viewport(), Qt::LeftButton, {}, grab);
  for (int step = 1; step <= 4; ++step) { // a move with the button held
    const QPointF p = grab + QPointF(8 * step, 5 * step);
    QMouseEvent move(QEvent::MouseMove, p, s.ed->viewport()->mapToGlobal(p), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s.ed->viewport(), &move);
  }
  QTest::mouseRelease(s.ed->viewport(), Qt::LeftButton, {}, grab + QPoint(32, 20));
  ASSERT_NE(box->pos(), at);
  EXPECT_TRUE(s.w->is_dirty());
  peek(*s.w).actions().undo->trigger();
  EXPECT_EQ(box->pos(), at);
  EXPECT_FALSE(s.w->is_dirty());
}

TEST(UnsavedWork, EditsOfAClosedEditorHistoryStayUnsaved) {
  Saved s;
  s.ed->add_item(new StampItem("dot", Qt::black, 2.0), {30, 30});
  EXPECT_TRUE(s.w->is_dirty());
  s.w->show_view(0); // the overlay history ends, its edit stays
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 0);
  EXPECT_TRUE(s.w->is_dirty());
  EXPECT_TRUE(mwtest::controller<LifecycleController>(*s.w).action_save());
  EXPECT_FALSE(s.w->is_dirty());
}

TEST(UnsavedWork, AnEmptyTextBoxGoesAwayWithoutAnUndoStep) {
  // How the typing ends: a key, a tool switch, a click elsewhere with the select tool.
  const QList<std::function<void(Saved&)>> endings = {
      [](Saved& s) { QTest::keyClick(s.ed->viewport(), Qt::Key_Escape); },
      [](Saved& s) {
        mwtest::controller<EditingController>(*s.w).actions().tools.value("check")->trigger();
      },
      [](Saved& s) {
        mwtest::controller<EditingController>(*s.w).actions().tools.value("select")->trigger();
        QTest::mouseClick(s.ed->viewport(), Qt::LeftButton, {}, s.ed->mapFromScene({400, 500}));
      },
  };
  for (int i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(i);
    Saved s;
    TextBoxItem* box = s.click_text_box({120, 140});
    ASSERT_NE(box, nullptr);
    endings[i](s);
    EXPECT_TRUE(s.ed->items_of(s.ed->current_page_id()).isEmpty());
    EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 0);
    EXPECT_FALSE(s.w->is_dirty());
    s.w->show_view(0);
    EXPECT_TRUE(peek(*s.w).document().page(0).items.isEmpty());
  }
}

TEST(UnsavedWork, ABoxWhoseTextIsErasedIsRemovedInOneUndoStep) {
  Saved s;
  TextBoxItem* box = s.click_text_box({100, 100});
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(s.ed->viewport(), "ab");
  QTest::keyClick(s.ed->viewport(), Qt::Key_Escape);
  ASSERT_EQ(peek(*s.w).overlay_stack()->count(), 2); // added, typed
  box->start_edit();
  QTest::keyClick(s.ed->viewport(), Qt::Key_Backspace);
  QTest::keyClick(s.ed->viewport(), Qt::Key_Backspace);
  QTest::keyClick(s.ed->viewport(), Qt::Key_Escape);
  EXPECT_TRUE(s.ed->items_of(s.ed->current_page_id()).isEmpty());
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 3);
  peek(*s.w).actions().undo->trigger(); // the box comes back with its text
  ASSERT_EQ(s.ed->items_of(s.ed->current_page_id()).size(), 1);
  EXPECT_EQ(box->toPlainText(), "ab");
}

TEST(UnsavedWork, AFailedSaveAsKeepsTheProjectPath) {
  Saved s;
  const QString saved = *s.w->project_path();
  s.ed->add_item(new StampItem("dot", Qt::black, 2.0), {30, 30});
  // A folder that does not exist cannot take the project.
  const QString bad = s.dir.filePath("missing/folder/doc.morvena");
  mwtest::controller<LifecycleController>(*s.w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return bad; };
  guitest::answer_next_modal(guitest::close_message_box);
  EXPECT_FALSE(mwtest::controller<LifecycleController>(*s.w).action_save_as());
  EXPECT_EQ(guitest::seen_box().text.left(25), "Salvataggio non riuscito:");
  EXPECT_EQ(*s.w->project_path(), saved);
  EXPECT_TRUE(s.w->is_dirty());
  EXPECT_TRUE(mwtest::controller<LifecycleController>(*s.w)
                  .action_save()); // to the old path, without asking
  EXPECT_FALSE(s.w->is_dirty());
  EXPECT_FALSE(QFile::exists(bad));
}
