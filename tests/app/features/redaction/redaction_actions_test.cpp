// The redaction through the real window: marks dragged with the tool or made from a search
// (each one undo step of the editor, saved with the project), and applying them as one step
// of the page stack that takes the marked words out of the working copy and comes back on undo.
#include "app/features/redaction/redaction_controller.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/document/document.h"
#include "core/project/project.h"
#include "core/text/text_extract.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/editor.h"
#include "ui/items/redaction_item.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// A shown window on two pages of text, in the editor.
struct Window {
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  QTemporaryDir dir;
  EditorWidget* ed = nullptr;
  Window() {
    const QString path = dir.filePath("lettera.pdf");
    fixtures::write_file(
        path, fixtures::make_pdf(
                  {{612, 792, "BT /F1 12 Tf 72 700 Td (Il signor Mario Rossi scrive) Tj ET", {}},
                   {612, 792, "BT /F1 12 Tf 72 700 Td (Ancora Rossi qui) Tj ET", {}}}));
    peek(*w).document().open_pdf(path);
    peek(*w).update_title();
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(1);
    ed = peek(*w).editor();
  }
  RedactionController& redaction() { return mwtest::controller<RedactionController>(*w); }
  QString words(int page) {
    QString out;
    for (const text_extract::Word& word : text_extract::page_words(peek(*w).document(), page))
      out += word.text + QLatin1Char(' ');
    return out.trimmed();
  }
};

} // namespace

TEST(RedactionActions, DraggedMarksAreEditorStepsAndStayOutOfTheExport) {
  Window t;
  t.redaction().action_tool();
  EXPECT_EQ(t.ed->tool(), "redaction");
  QWidget* vp = t.ed->viewport();
  const QPoint from = t.ed->mapFromScene(QPointF(60, 60)),
               to = t.ed->mapFromScene(QPointF(160, 100));
  QTest::mousePress(vp, Qt::LeftButton, {}, from);
  QTest::mouseMove(vp, (from + to) / 2);
  QTest::mouseMove(vp, to);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
  const QString page = t.ed->current_page_id();
  ASSERT_EQ(t.ed->items_of(page).size(), 1);
  auto* mark = qobject_cast<RedactionMarkItem*>(t.ed->items_of(page).first());
  ASSERT_NE(mark, nullptr);
  EXPECT_NEAR(mark->page_rect().left(), 60, 1.5);
  EXPECT_NEAR(mark->page_rect().bottom(), 100, 1.5);
  const QList<redaction::Mark> marks = t.redaction().marks();
  ASSERT_EQ(marks.size(), 1);
  EXPECT_EQ(marks[0].page, 0);

  // The export draws no mark: a marked area hides nothing until it is applied.
  EXPECT_TRUE(t.words(0).contains("Rossi"));
  peek(*t.w).overlay_stack()->undo();
  EXPECT_TRUE(t.ed->items_of(page).isEmpty());
  EXPECT_TRUE(t.redaction().marks().isEmpty());
  peek(*t.w).overlay_stack()->redo();
  EXPECT_EQ(t.redaction().marks().size(), 1);
}

TEST(RedactionActions, SearchMarksEveryHitAsOneStepAndTheProjectKeepsThem) {
  Window t;
  t.redaction().dialogs().search = [](QWidget*) {
    return std::optional<QList<redaction::SearchRule>>({{redaction::SearchRule::Term, "rossi"}});
  };
  const int steps = peek(*t.w).overlay_stack()->count();
  t.redaction().action_search();
  const QList<redaction::Mark> marks = t.redaction().marks();
  ASSERT_EQ(marks.size(), 2);
  EXPECT_EQ(marks[0].page, 0);
  EXPECT_EQ(marks[1].page, 1);
  EXPECT_EQ(peek(*t.w).overlay_stack()->count(), steps + 1);

  // Saved with the project and read back as marks.
  const QString project = t.dir.filePath("lavoro.morvena");
  save_project(project, peek(*t.w).document(), AssetMap());
  LoadedProject loaded = load_project(project);
  int stored = 0;
  for (const PageModel& p : loaded.doc->pages())
    for (const QVariant& r : p.items)
      stored += r.toMap().value("type").toString() == "redaction" ? 1 : 0;
  EXPECT_EQ(stored, 2);

  peek(*t.w).overlay_stack()->undo();
  EXPECT_TRUE(t.redaction().marks().isEmpty());
}

TEST(RedactionActions, ApplyingIsOnePageStepThatTakesTheWordsAndComesBackOnUndo) {
  Window t;
  t.redaction().dialogs().search = [](QWidget*) {
    return std::optional<QList<redaction::SearchRule>>({{redaction::SearchRule::Term, "Rossi"}});
  };
  t.redaction().action_search();
  int asked_marks = 0, asked_pages = 0;
  t.redaction().dialogs().confirm_apply = [&](QWidget*, const QList<redaction::Mark>& marks) {
    asked_marks = int(marks.size());
    QSet<int> pages;
    for (const redaction::Mark& m : marks)
      pages.insert(m.page);
    asked_pages = int(pages.size());
    redaction::Options o;
    o.overlay_text = "OMISSIS";
    return std::optional<redaction::Options>(o);
  };
  const int steps = peek(*t.w).page_stack()->count();
  t.redaction().action_apply();
  EXPECT_EQ(asked_marks, 2);
  EXPECT_EQ(asked_pages, 2);
  EXPECT_EQ(peek(*t.w).page_stack()->count(), steps + 1);
  for (int page : {0, 1}) {
    EXPECT_FALSE(t.words(page).contains("Rossi")) << t.words(page).toStdString();
    EXPECT_TRUE(t.words(page).contains("OMISSIS"));
  }
  EXPECT_TRUE(t.words(0).contains("Mario"));
  EXPECT_TRUE(t.words(0).contains("scrive"));
  EXPECT_TRUE(t.words(1).contains("Ancora"));
  EXPECT_TRUE(t.words(1).contains("qui"));

  peek(*t.w).page_stack()->undo();
  EXPECT_TRUE(t.words(0).contains("Rossi"));
  EXPECT_TRUE(t.words(1).contains("Rossi"));

  // Cancelled: nothing changes.
  t.redaction().dialogs().confirm_apply = [](QWidget*, const QList<redaction::Mark>&) {
    return std::optional<redaction::Options>();
  };
  const int before = peek(*t.w).page_stack()->count();
  t.redaction().action_apply();
  EXPECT_EQ(peek(*t.w).page_stack()->count(), before);
  EXPECT_TRUE(t.words(0).contains("Rossi"));
}

TEST(RedactionActions, TheApplyQuestionListsTheMarksAndAnswersTheOptions) {
  RedactionDialogs dialogs; // the real dialog, answered as a user would
  int listed = -1;
  QStringList rows;
  guitest::answer_next_modal([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("redactionMarks");
    ASSERT_NE(list, nullptr);
    listed = list->count();
    for (int i = 0; i < list->count(); ++i)
      rows << list->item(i)->text();
    w->findChild<QLineEdit*>("redactionOverlay")->setText("OMISSIS");
    w->findChildren<QCheckBox*>().first()->setChecked(true);
    qobject_cast<QDialog*>(w)->accept();
  });
  const std::optional<redaction::Options> o = dialogs.confirm_apply(
      nullptr, {{0, QRectF(1, 1, 5, 5)}, {0, QRectF(10, 1, 5, 5)}, {3, QRectF(1, 1, 5, 5)}});
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(rows, QStringList({"Pagina 1: 2 zone", "Pagina 4: 1 zona"}));
  EXPECT_EQ(o->overlay_text, "OMISSIS");
  EXPECT_TRUE(o->metadata);
  EXPECT_FALSE(o->javascript);
}

// In the continuous column the marks of pages far apart are freed with their pages as the
// search goes from one to the other: the step still takes them all off and puts them back,
// and so does clearing them, building those pages again from their records.
TEST(RedactionActions, MarksOnPagesFarApartAreUndoneAndRedoneInTheColumn) {
  QList<fixtures::PageSpec> pages;
  for (int i = 0; i < 40; ++i)
    pages.append(
        {612, 792, i == 0 || i == 39 ? "BT /F1 12 Tf 72 700 Td (Mario Rossi) Tj ET" : "", {}});
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  QTemporaryDir dir;
  const QString path = dir.filePath("lungo.pdf");
  fixtures::write_file(path, fixtures::make_pdf(pages));
  mwtest::controller<LifecycleController>(*w).open_path(path);
  w->resize(1000, 800);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->show_view(1);
  EditorWidget* ed = peek(*w).editor();
  ASSERT_TRUE(ed->continuous());
  auto& redaction = mwtest::controller<RedactionController>(*w);
  redaction.dialogs().search = [](QWidget*) {
    return std::optional<QList<redaction::SearchRule>>({{redaction::SearchRule::Term, "rossi"}});
  };
  redaction.action_search();
  EXPECT_EQ(ed->current_index(), 0);
  const QString last = peek(*w).document().page(39).id;
  EXPECT_TRUE(ed->items_of(last).isEmpty()); // freed: in its records
  ASSERT_EQ(redaction.marks().size(), 2);
  QUndoStack* stack = peek(*w).overlay_stack();
  stack->undo();
  EXPECT_TRUE(redaction.marks().isEmpty());
  stack->redo();
  ASSERT_EQ(redaction.marks().size(), 2);
  EXPECT_EQ(redaction.marks().at(1).page, 39);

  redaction.action_clear();
  EXPECT_TRUE(redaction.marks().isEmpty());
  ed->goto_page(20);
  stack->undo(); // the marks come back on both pages
  const QList<redaction::Mark> back = redaction.marks();
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back.at(0).page, 0);
  EXPECT_EQ(back.at(1).page, 39);
}
