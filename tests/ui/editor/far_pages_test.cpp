// The continuous column's far pages: their live items go back into their records and are
// freed, and the undo steps of a move and of typing on such a page still work when it comes
// back (built again from the records) and when it is undone from far away. A step undone on
// a page drawn around the shown one shows at once on its picture.
#include "editor_fixture.h"
#include "editor_test_access.h"

#include <QPointer>

using edtest::Ed;
using edtest::wait_for;

namespace {

// The record of the page's only item.
QVariantMap only_record(const PdfDocument& doc, int index) {
  const QVariantList items = doc.page(index).items;
  return items.size() == 1 ? items.first().toMap() : QVariantMap();
}

QPointF record_pos(const QVariantMap& record) {
  const QVariantList r = record.value("rect").toList();
  return r.size() == 4 ? QPointF(r[0].toDouble(), r[1].toDouble()) : QPointF(-1, -1);
}

// Dark pixels of the view inside the scene rectangle `r`.
int dark_pixels(EditorWidget& view, const QRectF& r) {
  const QImage shot = view.viewport()->grab().toImage();
  const QRect px = view.mapFromScene(r).boundingRect() & shot.rect();
  int n = 0;
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x)
      n += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
  return n;
}

} // namespace

TEST(FarPages, AMoveAndTypingOnAFreedPageAreUndoneAndRedone) {
  Ed e(60);
  e.view.set_continuous(true);
  e.view.goto_page(1);
  ASSERT_EQ(e.view.current_index(), 1);
  QPointer<QGraphicsObject> box = e.place("text", {40, 40});
  ASSERT_TRUE(box);
  QTest::keyClicks(e.vp(), "ciao");
  e.view.commit_typing();
  e.view.set_tool("select");
  const QPointF before = box->pos();
  e.drag({before + QPointF(5, 5), before + QPointF(40, 60), before + QPointF(85, 105)});
  const QPointF moved = box->pos();
  ASSERT_NE(moved, before);
  ASSERT_EQ(e.stack.count(), 3); // the box, its text, the move

  // Far away: page 2's items are in its records, the item itself freed.
  e.view.goto_page(50);
  EXPECT_FALSE(box);
  EXPECT_FALSE(EditorWidgetTestAccess::page_items(e.view).contains(e.id(1)));
  EXPECT_EQ(e.view.live_item_count(), 0);
  QVariantMap record = only_record(e.doc, 1);
  EXPECT_EQ(record.value("text").toString(), "ciao");
  EXPECT_EQ(record_pos(record), moved);

  // The move undone from there: the item is built again and moved back.
  e.stack.undo();
  ASSERT_TRUE(EditorWidgetTestAccess::page_items(e.view).contains(e.id(1)));
  QList<QGraphicsObject*> items = e.view.items_of(e.id(1));
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.first()->pos(), before);
  // Freed again, then the typing undone once the page is back in view.
  e.view.goto_page(50);
  EXPECT_EQ(e.view.live_item_count(), 0);
  EXPECT_EQ(record_pos(only_record(e.doc, 1)), before);
  e.view.goto_page(1);
  e.stack.undo();
  items = e.view.items_of(e.id(1));
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(dynamic_cast<TextBoxItem*>(items.first())->toPlainText().isEmpty());
  // Both redone from far away.
  e.view.goto_page(59);
  e.stack.redo();
  e.stack.redo();
  e.view.sync_to_model();
  e.view.goto_page(50);
  record = only_record(e.doc, 1);
  EXPECT_EQ(record.value("text").toString(), "ciao");
  EXPECT_EQ(record_pos(record), moved);
}

TEST(FarPages, AStepUndoneOnAPageAroundTheShownOneShowsOnItsPicture) {
  Ed e(4, {}, QSize(700, 1000)); // two pages in view
  e.view.set_continuous(true);
  e.view.goto_page(0);
  QGraphicsObject* mark = e.place("check", {60, 80});
  ASSERT_NE(mark, nullptr);
  e.view.set_tool("select");
  const QRectF at_first = mark->sceneBoundingRect();
  e.drag({at_first.center(), at_first.center() + QPointF(60, 90),
          at_first.center() + QPointF(140, 220)});
  const QRectF at_second = mark->sceneBoundingRect();
  ASSERT_FALSE(at_second.intersects(at_first));
  ASSERT_EQ(e.stack.count(), 2);
  // Page 2 takes the view's centre; page 1 is a picture with its mark painted in.
  e.view.centerOn(150, e.view.page_top(1) + 20);
  QApplication::processEvents();
  ASSERT_EQ(e.view.current_index(), 1);
  const auto on_first = [&](const QRectF& r) { return r.translated(0, e.view.page_top(0)); };
  ASSERT_TRUE(wait_for([&] { return dark_pixels(e.view, on_first(at_second)) > 10; }, 20000));
  EXPECT_EQ(dark_pixels(e.view, on_first(at_first)), 0);
  // Undone: the mark is back where it was, on the picture.
  e.stack.undo();
  QApplication::processEvents();
  EXPECT_EQ(e.view.current_index(), 1);
  EXPECT_GT(dark_pixels(e.view, on_first(at_first)), 10);
  EXPECT_EQ(dark_pixels(e.view, on_first(at_second)), 0);
}
