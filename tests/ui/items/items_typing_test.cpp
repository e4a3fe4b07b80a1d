// Typing into comb text and text boxes, with one undo step per spell of typing.
#include "items_test_scene.h"
#include "support/gui/gui_helpers.h"
#include "ui/items/items.h"

#include <QTextCursor>
#include <gtest/gtest.h>

using itemtest::ShownScene;

// Types through the view, so keys travel view, scene, focused item as they do for a user. Every
// accepted key marks the scene dirty at once, while the undo step waits until the focus goes.
TEST(ItemsTyping, CombTypesUpperCaseBackspacesAndEndsOnReturn) {
  ShownScene s;
  auto* comb = new CombTextItem("", 14.0, "Arial", 12.0, Qt::black);
  comb->setPos(30, 30);
  // The scene owns the item from here on, so the test never deletes it.
  s.scene.addItem(comb);
  EXPECT_EQ(comb->width(), 42.0); // three empty cells
  comb->setFocus();
  ASSERT_TRUE(comb->hasFocus());
  QTest::keyClicks(&s.view, "rss a");
  EXPECT_EQ(comb->text(), "RSS A");
  // The space fills a cell like a letter does: five characters at a pitch of 14 give 70.
  EXPECT_EQ(comb->width(), 5 * 14.0);
  QTest::keyClick(&s.view, Qt::Key_Backspace);
  QTest::keyClick(&s.view, Qt::Key_Backspace);
  EXPECT_EQ(comb->text(), "RSS");
  QTest::keyClick(&s.view, Qt::Key_Left); // not printable: default handling, no change
  EXPECT_EQ(comb->text(), "RSS");
  // Five typed characters and two Backspaces make seven marks; the Left key adds none.
  EXPECT_EQ(s.scene.dirty, 7);
  EXPECT_EQ(s.scene.stack.count(), 0); // nothing until the spell of typing ends
  // Return takes the focus away instead of entering text, and losing the focus pushes the whole
  // spell as one command.
  QTest::keyClick(&s.view, Qt::Key_Return);
  EXPECT_FALSE(comb->hasFocus());
  ASSERT_EQ(s.scene.stack.count(), 1);
  EXPECT_EQ(s.scene.stack.text(0), "Modifica testo");
  s.scene.stack.undo();
  EXPECT_EQ(comb->text(), "");
  // Undo goes back to the text from before the focus, and the width returns to the three-cell
  // minimum, 3 x 14.
  EXPECT_EQ(comb->width(), 42.0);
  s.scene.stack.redo();
  EXPECT_EQ(comb->text(), "RSS");

  // Focus that ends with the text as it was leaves no step; Backspace on nothing is harmless.
  comb->set_text("");
  // Replacing "RSS" through set_text just before this pushes nothing either: the count checked
  // below is still 1.
  comb->setFocus();
  QTest::keyClick(&s.view, Qt::Key_Backspace);
  QTest::keyClick(&s.view, Qt::Key_Escape);
  EXPECT_FALSE(comb->hasFocus());
  EXPECT_EQ(s.scene.stack.count(), 1);
}

TEST(ItemsTyping, CombDoubleClickTakesTheFocus) {
  ShownScene s;
  auto* comb = new CombTextItem("AB", 14.0, "Arial", 12.0, Qt::black);
  comb->setPos(30, 30);
  s.scene.addItem(comb);
  // Scene point (40, 40) is (10, 10) inside the item, within its first 14-wide cell. The letter
  // typed next is still added at the end, after "AB".
  guitest::double_click(s.vp(), s.at(QPointF(40, 40)));
  EXPECT_TRUE(comb->hasFocus());
  QTest::keyClick(&s.view, Qt::Key_C);
  EXPECT_EQ(comb->text(), "ABC");
}

// Follows one editing spell from start_edit() to the loss of focus, which commits the text, leaves
// edit mode and makes the box movable again.
TEST(ItemsTyping, TextBoxEditPushesOneStepWhenTypingEnds) {
  ShownScene s;
  auto* box = new TextBoxItem("", "Arial", 12, Qt::black);
  box->set_text_width(180);
  box->setPos(20, 20);
  s.scene.addItem(box);
  box->start_edit();
  EXPECT_TRUE(box->is_editing());
  // A movable item would follow the mouse when the user drags to select text, so the flag is off
  // during editing.
  EXPECT_FALSE(box->flags() & QGraphicsItem::ItemIsMovable);
  QTest::keyClicks(&s.view, "Buongiorno");
  EXPECT_EQ(box->toPlainText(), "Buongiorno");
  EXPECT_EQ(s.scene.stack.count(), 0);
  EXPECT_TRUE(box->has_uncommitted_text());
  const int marked = s.scene.dirty; // every key counts as a change at once
  // "Buongiorno" has ten letters. The bound is a minimum, so a key may mark more than once.
  EXPECT_GE(marked, 10);
  box->clearFocus();
  EXPECT_FALSE(box->has_uncommitted_text());
  EXPECT_FALSE(box->is_editing());
  EXPECT_TRUE(box->flags() & QGraphicsItem::ItemIsMovable);
  EXPECT_FALSE(box->textCursor().hasSelection());
  ASSERT_EQ(s.scene.stack.count(), 1);
  EXPECT_EQ(s.scene.stack.text(0), "Modifica testo");
  // The commit itself adds exactly one mark to those made by the keys.
  EXPECT_EQ(s.scene.dirty, marked + 1);
  s.scene.stack.undo();
  EXPECT_EQ(box->toPlainText(), "");
  s.scene.stack.redo();
  EXPECT_EQ(box->toPlainText(), "Buongiorno");

  // A spell of editing that changes nothing leaves no step.
  box->start_edit();
  // Redo left the step applied, so a count still at 1 shows that the unchanged text pushed no
  // second one.
  box->clearFocus();
  EXPECT_EQ(s.scene.stack.count(), 1);
}

TEST(ItemsTyping, TextBoxDoubleClickStartsEditing) {
  ShownScene s;
  auto* box = new TextBoxItem("Testo", "Arial", 12, Qt::black);
  box->setPos(20, 20);
  s.scene.addItem(box);
  EXPECT_FALSE(box->is_editing());
  // The point lies (10, 8) inside the box, over its first line of text.
  guitest::double_click(s.vp(), s.at(QPointF(30, 28)));
  EXPECT_TRUE(box->is_editing());
  EXPECT_TRUE(box->hasFocus());
}

TEST(ItemsTyping, StyleChangesMarkDirtyWithoutUndo) {
  ShownScene s;
  auto* comb = new CombTextItem("ABCD", 14.0, "Arial", 12.0, Qt::black);
  s.scene.addItem(comb);
  // An empty font key, a zero size or pitch and a missing colour each mean "keep the present
  // value". Here just the size changes: four cells of 14 stay 56 wide.
  comb->set_style("", 10.0, std::nullopt, 0);
  EXPECT_EQ(comb->size(), QSizeF(56, 16));
  EXPECT_EQ(comb->pitch(), 14.0);
  comb->set_style("Courier New", 0, QColor(Qt::red), 20.0);
  EXPECT_EQ(comb->font_key(), "Courier New");
  EXPECT_EQ(comb->font_size(), 10.0);
  EXPECT_EQ(comb->color(), QColor(Qt::red));
  // The new pitch gives 4 x 20 = 80; the height stays 16 because the size was passed as 0 and
  // remains 10.
  EXPECT_EQ(comb->size(), QSizeF(80, 16));
  auto* stamp = new StampItem("check", Qt::black, 2.0);
  s.scene.addItem(stamp);
  stamp->set_style(std::nullopt, 0);
  EXPECT_EQ(stamp->line_width(), 2.0);
  stamp->set_style(QColor(Qt::blue), 3.5);
  EXPECT_EQ(stamp->line_width(), 3.5);
  EXPECT_EQ(stamp->color(), QColor(Qt::blue));
  auto* box = new TextBoxItem("x", "Arial", 12, Qt::black);
  s.scene.addItem(box);
  box->set_style("Times New Roman", 0, std::nullopt);
  EXPECT_EQ(box->font_key(), "Times New Roman");
  EXPECT_EQ(box->font_size(), 12.0);
  EXPECT_EQ(box->font().pixelSize(), 12);
  // One mark per set_style call: two for the comb, two for the stamp, one for the box. The stamp's
  // first call changes nothing and still counts.
  EXPECT_EQ(s.scene.dirty, 5);
  EXPECT_EQ(s.scene.stack.count(), 0);
}

// Items must cope with a scene that is not an OverlayHost, and with having no scene at all.
TEST(ItemsTyping, ItemsOutsideAHostSceneWorkWithoutHooks) {
  QGraphicsScene plain;
  auto* comb = new CombTextItem("", 14.0, "Arial", 12.0, Qt::black);
  plain.addItem(comb);
  comb->set_style("", 0, QColor(Qt::green), 0); // no host: nothing to mark, no crash
  // This one is never added to a scene, so looking for a host starts from a null scene().
  CombTextItem loose("A", 14.0, "Arial", 12.0, Qt::black);
  loose.set_style("", 11.0, std::nullopt, 0);
  EXPECT_EQ(loose.font_size(), 11.0);
}
