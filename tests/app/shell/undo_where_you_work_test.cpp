// Undo where the user works: Ctrl+Z takes back the last thing done and Ctrl+Y brings it back,
// in the editor too when that thing was a whole-document step (a form value, a decoration, the
// text recognition); the editor keeps its page and its own earlier steps.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/forms/acroform.h"
#include "core/text/text_extract.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/scan_fixtures.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window with `pdf` open in the editor.
std::unique_ptr<MainWindow> editing(const QTemporaryDir& dir, const QByteArray& pdf) {
  auto w = mwtest::make_window();
  const QString path = dir.filePath("doc.pdf");
  fixtures::write_file(path, pdf);
  mwtest::controller<LifecycleController>(*w).open_path(path);
  w->show_view(1);
  return w;
}

// Shows the window and makes it the active one, so that its shortcuts take the keys. (Shown
// after the work: under the offscreen platform a window-modal progress dialog over an active
// window never stops laying it out.)
void activate(MainWindow& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  peek(w).editor()->setFocus();
  QCoreApplication::processEvents();
}

// The key press the user makes, on the editor's page.
void press(MainWindow& w, const QKeySequence& keys) {
  QTest::keySequence(peek(w).editor()->viewport(), keys);
  QCoreApplication::processEvents();
}

QVariant field_value(MainWindow& w, const QString& name) {
  for (const QVariant& f : forms::list_fields(peek(w).document().tobytes()))
    if (f.toMap().value("name") == name)
      return f.toMap().value("value");
  return {};
}

bool has_text(MainWindow& w, const QString& word) {
  return !text_extract::search(peek(w).document(), word).isEmpty();
}

} // namespace

TEST(UndoWhereYouWork, WholeDocumentStepsMadeInTheEditorUndoAndRedoThere) {
  const struct Row {
    const char* name;
    QByteArray pdf;
    std::function<void(MainWindow&)> act;
    std::function<bool(MainWindow&)> applied;
    const char* step;
  } rows[] = {
      {"form value", fixtures::sample_form(),
       [](MainWindow& w) {
         mwtest::controller<FormsController>(w).write_form_field("name", QStringLiteral("Mario"));
       },
       [](MainWindow& w) { return field_value(w, "name") == QStringLiteral("Mario"); },
       "Compilazione modulo"},
      {"decoration", fixtures::blank_pdf(612, 792, 2),
       [](MainWindow& w) {
         auto& decorations = mwtest::controller<DecorationsController>(w);
         decorations.dialogs().watermark = [](QWidget*) {
           return std::optional<DecorationsDialogs::Watermark>({"RISERVATO", 0.3, true, false});
         };
         decorations.action_watermark();
       },
       [](MainWindow& w) { return has_text(w, "RISERVATO"); }, "Filigrana"},
      {"text recognition", fixtures::scanned_pdf({{{"recognised words"}, 18}}),
       [](MainWindow& w) {
         auto& ocr = mwtest::controller<OcrController>(w);
         ocr.dialogs().ocr_languages = [](QWidget*) { return std::optional<QString>("eng"); };
         ocr.action_ocr();
       },
       [](MainWindow& w) { return has_text(w, "recognised"); }, "Riconoscimento testo (OCR)"},
  };
  for (const Row& r : rows) {
    QTemporaryDir dir;
    auto w = editing(dir, r.pdf);
    r.act(*w);
    activate(*w);
    ASSERT_TRUE(r.applied(*w)) << r.name;
    QAction* undo = peek(*w).actions().undo;
    QAction* redo = peek(*w).actions().redo;
    ASSERT_EQ(w->current_view(), 1) << r.name;
    EXPECT_TRUE(undo->isEnabled()) << r.name;
    EXPECT_EQ(undo->text(), QStringLiteral("Annulla ") + QString::fromUtf8(r.step)) << r.name;

    press(*w, QKeySequence::Undo);
    EXPECT_FALSE(r.applied(*w)) << r.name;
    EXPECT_TRUE(redo->isEnabled()) << r.name;
    EXPECT_EQ(redo->text(), QStringLiteral("Ripristina ") + QString::fromUtf8(r.step)) << r.name;
    press(*w, QKeySequence("Ctrl+Y"));
    EXPECT_TRUE(r.applied(*w)) << r.name;
    EXPECT_EQ(w->current_view(), 1) << r.name;
  }
}

TEST(UndoWhereYouWork, ADecorationKeepsTheEditorsPageAndItsEarlierSteps) {
  QTemporaryDir dir;
  auto w = editing(dir, fixtures::blank_pdf(612, 792, 3));
  activate(*w);
  EditorWidget* ed = peek(*w).editor();
  ed->goto_page(1);
  const QString shown = ed->current_page_id();
  ed->add_item(new StampItem("dot", Qt::black, 2.0), {40, 40});
  ASSERT_EQ(peek(*w).overlay_stack()->count(), 1);

  auto& decorations = mwtest::controller<DecorationsController>(*w);
  decorations.dialogs().watermark = [](QWidget*) {
    return std::optional<DecorationsDialogs::Watermark>({"BOZZA", 0.3, true, false});
  };
  decorations.action_watermark();
  ASSERT_TRUE(has_text(*w, "BOZZA"));
  EXPECT_EQ(ed->current_page_id(), shown);         // the view stays on the page shown
  EXPECT_EQ(peek(*w).overlay_stack()->count(), 1); // the earlier step is still there

  // Undo takes the steps back newest first, across the two stacks; redo the other way.
  press(*w, QKeySequence::Undo);
  EXPECT_FALSE(has_text(*w, "BOZZA"));
  EXPECT_EQ(ed->items_of(shown).size(), 1);
  EXPECT_TRUE(peek(*w).actions().undo->isEnabled());
  press(*w, QKeySequence::Undo);
  EXPECT_EQ(ed->items_of(shown).size(), 0);
  EXPECT_FALSE(peek(*w).actions().undo->isEnabled());
  press(*w, QKeySequence("Ctrl+Y"));
  EXPECT_EQ(ed->items_of(shown).size(), 1);
  EXPECT_FALSE(has_text(*w, "BOZZA"));
  press(*w, QKeySequence("Ctrl+Y"));
  EXPECT_TRUE(has_text(*w, "BOZZA"));
  EXPECT_EQ(ed->current_page_id(), shown);
}

TEST(UndoWhereYouWork, AnOrganizerStepIsUndoneFromTheEditorOnThePageShown) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 3);
  w->show_view(0);
  OrganizerView* grid = peek(*w).organizer();
  grid->refresh();
  grid->select_only(2);
  mwtest::controller<PagesController>(*w).actions().rotate_right->trigger();
  ASSERT_EQ(mwtest::page_sizes(*w), (QStringList{"612x792", "612x792", "792x612"}));

  w->show_view(1);
  EditorWidget* ed = peek(*w).editor();
  ed->goto_page(2);
  const QString shown = ed->current_page_id();
  ASSERT_TRUE(peek(*w).actions().undo->isEnabled());
  EXPECT_EQ(peek(*w).actions().undo->text(), "Annulla " + peek(*w).page_stack()->undoText());
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(mwtest::page_sizes(*w), (QStringList{"612x792", "612x792", "612x792"}));
  EXPECT_EQ(w->current_view(), 1);
  EXPECT_EQ(ed->current_page_id(), shown);
  peek(*w).actions().redo->trigger();
  EXPECT_EQ(mwtest::page_sizes(*w), (QStringList{"612x792", "612x792", "792x612"}));
  EXPECT_EQ(ed->current_page_id(), shown);
}
