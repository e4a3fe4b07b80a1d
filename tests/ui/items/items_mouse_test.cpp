// Moving and resizing overlays with real mouse events in an offscreen view, and the undo
// steps they leave behind.
#include "items_test_scene.h"
#include "ui/items/items.h"
#include "ui/variant_print.h"

#include <gtest/gtest.h>

using itemtest::ShownScene;

namespace {

// Ownership goes to the scene, since QGraphicsScene::addItem takes the item; the returned pointer
// is only borrowed and must not be deleted by the test.
template <class T> T* add(ShownScene& s, std::unique_ptr<T> item, QPointF pos) {
  item->setPos(pos);
  T* raw = item.release();
  s.scene.addItem(raw);
  return raw;
}

} // namespace

TEST(ItemsMouse, DragMovesWithOneUndoStepAndADragBackLeavesNone) {
  ShownScene s;
  auto* stamp = add(s, std::make_unique<StampItem>("check", Qt::black, 2.0), QPointF(100, 100));
  // The press lands inside the 14 × 14 stamp, away from its corner, so it moves the stamp: (100,
  // 100) plus (50, 20) gives (150, 120).
  s.drag(QPointF(107, 107), QPointF(157, 127));
  EXPECT_EQ(stamp->pos(), QPointF(150, 120));
  ASSERT_EQ(s.scene.stack.count(), 1);
  EXPECT_EQ(s.scene.stack.text(0), "Sposta/ridimensiona");
  EXPECT_EQ(s.scene.dirty, 1);
  s.scene.stack.undo();
  EXPECT_EQ(stamp->pos(), QPointF(100, 100));
  s.scene.stack.redo();
  EXPECT_EQ(stamp->pos(), QPointF(150, 120));

  // Out and back to the same point: nothing to undo.
  s.press(QPointF(157, 127));
  // The pointer travels (33, 33) away before returning, so the undo step must depend on where the
  // item ends, not on whether the mouse moved.
  s.move(QPointF(190, 160));
  s.move(QPointF(157, 127));
  s.release(QPointF(157, 127));
  EXPECT_EQ(stamp->pos(), QPointF(150, 120));
  EXPECT_EQ(s.scene.stack.count(), 1);
  EXPECT_EQ(s.scene.dirty, 1);
}

TEST(ItemsMouse, StampResizeKeepsItsRatioAndTheLargerRatioWins) {
  ShownScene s;
  auto* stamp = add(s, std::make_unique<StampItem>("cross", Qt::black, 2.0), QPointF(100, 100));
  stamp->setSelected(true);
  s.press(QPointF(114, 114)); // the bottom-right corner: the grip
  s.move(QPointF(120, 112));
  s.move(QPointF(130, 110)); // local (30, 10)
  EXPECT_TRUE(stamp->is_resizing());
  s.release(QPointF(130, 110));
  EXPECT_FALSE(stamp->is_resizing());
  EXPECT_EQ(stamp->pos(), QPointF(100, 100));
  // Width asks for 30 / 14 ≈ 2.14 and height for 10 / 14 ≈ 0.71; the larger factor scales both
  // sides, giving 30 × 30 from the unmoved top-left corner.
  EXPECT_EQ(stamp->size(), QSizeF(30, 30));
  ASSERT_EQ(s.scene.stack.count(), 1);
  s.scene.stack.undo();
  EXPECT_EQ(stamp->size(), QSizeF(14, 14));
  s.scene.stack.redo();
  EXPECT_EQ(stamp->size(), QSizeF(30, 30));
}

TEST(ItemsMouse, GripNeedsASelectedItemAndSizesStopAtTheMinimum) {
  ShownScene s;
  auto* hl = add(s, std::make_unique<HighlightItem>(QSizeF(80, 40)), QPointF(50, 50));
  // Not selected: a press on the corner selects and drags instead of resizing.
  s.drag(QPointF(129, 89), QPointF(139, 99));
  EXPECT_EQ(hl->size(), QSizeF(80, 40));
  EXPECT_EQ(hl->pos(), QPointF(60, 60));
  // The next drag needs this selection, or its press on the corner would move the box again.
  ASSERT_TRUE(hl->isSelected());
  // Selected: the grip resizes freely (no ratio), never under MIN_SIZE.
  s.drag(QPointF(140, 100), QPointF(61, 200));
  // With the box now at (60, 60), the release is at local (1, 140): width 1 is raised to MIN_SIZE,
  // height 140 is kept.
  EXPECT_EQ(hl->size(), QSizeF(ResizableItem::MIN_SIZE, 140));
  EXPECT_EQ(s.scene.stack.count(), 2);
}

TEST(ItemsMouse, CombGripScalesCellsAndLettersWithinTheirLimits) {
  ShownScene s;
  auto* comb =
      add(s, std::make_unique<CombTextItem>("AB", 14.0, "Arial", 12.0, Qt::black), QPointF(40, 40));
  // Two letters still get three cells, so the width is 3 × 14 = 42; the height is the font size
  // times 1.6.
  ASSERT_EQ(comb->size(), QSizeF(42, 12 * 1.6));
  comb->setSelected(true);
  s.drag(QPointF(82, 59), QPointF(40 + 60, 40 + 32)); // to local (60, 32)
  // The new width is shared by the cells, 60 / 3 = 20, and the new height is divided by 1.6, 32 /
  // 1.6 = 20.
  EXPECT_DOUBLE_EQ(comb->pitch(), 20.0);
  EXPECT_DOUBLE_EQ(comb->font_size(), 20.0);
  EXPECT_EQ(comb->size(), QSizeF(60, 32));
  // Squeezed to nothing: 4 points a cell and the 8-point height give size 5.
  s.drag(QPointF(100, 72), QPointF(41, 41));
  // The release is at local (1, 1), so both limits apply; three cells of 4 points make the width
  // of 12.
  EXPECT_DOUBLE_EQ(comb->pitch(), 4.0);
  EXPECT_DOUBLE_EQ(comb->font_size(), 5.0);
  EXPECT_EQ(comb->size(), QSizeF(12, 8));
  ASSERT_EQ(s.scene.stack.count(), 2);
  s.scene.stack.undo();
  EXPECT_DOUBLE_EQ(comb->pitch(), 20.0);
  EXPECT_EQ(comb->size(), QSizeF(60, 32));
}

TEST(ItemsMouse, InkResizedByTheGripWritesScaledPoints) {
  ShownScene s;
  const QVariantMap rec{{"type", "ink"},
                        {"strokes", QVariantList{QVariantList{QVariantList{100.0, 200.0},
                                                              QVariantList{110.0, 260.0}}}}};
  auto ink = InkItem::from_dict(rec);
  InkItem* raw = ink.get();
  s.scene.addItem(ink.release());
  s.scene.setSceneRect(0, 0, 400, 400);
  s.view.resize(400, 400);
  raw->setSelected(true);
  s.drag(QPointF(110, 260), QPointF(120, 290)); // the larger ratio (2 across) wins
  EXPECT_EQ(raw->size(), QSizeF(20, 120));
  // Offsets from the top-left corner are scaled: 20 / 10 = 2 beats 90 / 60 = 1.5, so (10, 60)
  // becomes (20, 120) and the second point lands on (120, 320).
  EXPECT_EQ(raw->to_dict()["strokes"],
            (QVariantList{QVariantList{QVariantList{100.0, 200.0}, QVariantList{120.0, 320.0}}}));
}

TEST(ItemsMouse, TextBoxMovesWithoutASizeInItsUndoStep) {
  ShownScene s;
  auto* box =
      add(s, std::make_unique<TextBoxItem>("Ciao", "Arial", 12, Qt::black), QPointF(20, 20));
  s.drag(QPointF(25, 26), QPointF(75, 46));
  EXPECT_EQ(box->pos(), QPointF(70, 40));
  ASSERT_EQ(s.scene.stack.count(), 1);
  s.scene.stack.undo();
  EXPECT_EQ(box->pos(), QPointF(20, 20));
  s.drag(QPointF(25, 26), QPointF(25, 26));
  EXPECT_EQ(s.scene.stack.count(), 1); // the redo was dropped; a still click adds nothing
}

TEST(ItemsMouse, HoverOverTheGripShowsTheResizeCursor) {
  ShownScene s;
  auto* stamp = add(s, std::make_unique<StampItem>("dot", Qt::black, 2.0), QPointF(100, 100));
  // Selection comes first because the grip works only on a selected item. The moves then go to the
  // stamp's centre and to its corner.
  stamp->setSelected(true);
  s.move(QPointF(107, 107));
  EXPECT_EQ(stamp->cursor().shape(), Qt::SizeAllCursor);
  s.move(QPointF(114, 114));
  EXPECT_EQ(stamp->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST(ItemsMouse, DraggingASelectionUndoesAsOneStep) {
  ShownScene s;
  auto* a = add(s, std::make_unique<StampItem>("check", Qt::black, 2.0), QPointF(100, 100));
  auto* b = add(s, std::make_unique<HighlightItem>(QSizeF(40, 20)), QPointF(200, 50));
  auto* c = add(s, std::make_unique<TextBoxItem>("Ciao", "Arial", 12, Qt::black), QPointF(20, 200));
  a->setSelected(true);
  b->setSelected(true);
  c->setSelected(true);
  // Only the stamp is pressed, yet all three selected items shift by (10, 20) and share one undo
  // step.
  s.drag(QPointF(107, 107), QPointF(117, 127));
  EXPECT_EQ(a->pos(), QPointF(110, 120));
  EXPECT_EQ(b->pos(), QPointF(210, 70));
  EXPECT_EQ(c->pos(), QPointF(30, 220));
  ASSERT_EQ(s.scene.stack.count(), 1);
  s.scene.stack.undo();
  EXPECT_EQ(a->pos(), QPointF(100, 100));
  EXPECT_EQ(b->pos(), QPointF(200, 50));
  EXPECT_EQ(c->pos(), QPointF(20, 200));
  s.scene.stack.redo();
  EXPECT_EQ(b->pos(), QPointF(210, 70));
  EXPECT_EQ(c->pos(), QPointF(30, 220));
  // Dragged by the text box, the stamp comes along in the same step.
  s.drag(QPointF(35, 226), QPointF(45, 226));
  EXPECT_EQ(a->pos(), QPointF(120, 120));
  ASSERT_EQ(s.scene.stack.count(), 2);
  // This takes back only the second drag, so the items return to where the first one left them,
  // not to their starting points.
  s.scene.stack.undo();
  EXPECT_EQ(a->pos(), QPointF(110, 120));
  EXPECT_EQ(c->pos(), QPointF(30, 220));
}

TEST(ItemsMouse, UndoingACombResizeRestoresItsExactPitchAndSize) {
  ShownScene s;
  // A cell height that is not size × 1.6: undo must not derive the size from it.
  const QVariantMap rec{{"type", "combtext"},
                        {"rect", QVariantList{40.0, 40.0, 82.0, 70.0}},
                        {"text", "AB"},
                        {"size", 12.0},
                        {"pitch", 14.0}};
  auto comb = CombTextItem::from_dict(rec);
  CombTextItem* raw = comb.get();
  s.scene.addItem(comb.release());
  raw->setSelected(true);
  // The release is at local (90, 40), hence 90 / 3 = 30 and 40 / 1.6 = 25. Deriving the old size
  // from the old height would give 30 / 1.6 = 18.75 instead of 12.
  s.drag(QPointF(82, 70), QPointF(40 + 90, 40 + 40));
  EXPECT_DOUBLE_EQ(raw->pitch(), 30.0);
  EXPECT_DOUBLE_EQ(raw->font_size(), 25.0);
  ASSERT_EQ(s.scene.stack.count(), 1);
  s.scene.stack.undo();
  // The comparison uses a fresh item's output, not the record itself, because to_dict can also
  // write defaults for keys the record leaves out.
  EXPECT_EQ(raw->to_dict(), CombTextItem::from_dict(rec)->to_dict());
  EXPECT_DOUBLE_EQ(raw->font_size(), 12.0);
  s.scene.stack.redo();
  EXPECT_DOUBLE_EQ(raw->pitch(), 30.0);
  EXPECT_DOUBLE_EQ(raw->font_size(), 25.0);
  EXPECT_EQ(raw->size(), QSizeF(90, 40));
}
