// Honest commands: a command whose feature is missing is disabled and says so; undo and redo
// are disabled without a step and name the step they would take, in the interface language.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"

#include <QAction>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(HonestCommands, ToolsWithoutTheirFeatureAreDisabledAndSaySo) {
  auto w = make_window();
  QTemporaryDir dir;
  open_blank(*w, dir);
  EditorWidget* ed = peek(*w).editor();
  ed->hooks().create_form_field = nullptr;
  peek(*w).update_title(); // re-reads what is available
  QAction* field = mwtest::controller<EditingController>(*w).actions().tools.value("campo_text");
  EXPECT_FALSE(field->isEnabled());
  EXPECT_TRUE(field->toolTip().endsWith("non ancora disponibile"))
      << field->toolTip().toStdString();

  // The feature arrives: the tool enables with its own tooltip again.
  ed->hooks().create_form_field = [](const QString&, const QRectF&) {};
  peek(*w).update_title();
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(field->toolTip(), field->text());
  // A tool of the editor's own is always there.
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).actions().tools.value("text")->isEnabled());
}

TEST(HonestCommands, UndoAndRedoNameTheirStepInTheInterfaceLanguage) {
  auto w = make_window();
  QTemporaryDir dir;
  open_blank(*w, dir);
  w->show_view(1);
  QAction* undo = peek(*w).actions().undo;
  QAction* redo = peek(*w).actions().redo;
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_EQ(undo->text(), "Annulla");

  EditorWidget* ed = peek(*w).editor();
  auto* stamp = new StampItem("dot", Qt::black, 2.0);
  ed->add_item(stamp, {20, 20});
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "Annulla Aggiungi elemento");
  undo->trigger();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_EQ(redo->text(), "Ripristina Aggiungi elemento");

  w->switch_language("de");
  EXPECT_EQ(redo->text(), "Wiederholen: Element hinzufügen");
  EXPECT_EQ(undo->text(), "Rückgängig");
  EXPECT_TRUE(redo->toolTip().startsWith("Wiederholen: Element hinzufügen"));
  w->switch_language("it");

  // The organizer's stack is the other view's: nothing to undo there.
  w->show_view(0);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
}
