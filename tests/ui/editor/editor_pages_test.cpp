// Pages and live items: items kept across page changes, undo that shows its page first,
// navigation, records written back, release, selection, styles and signatures.
#include "editor_fixture.h"
#include "editor_test_access.h"

#include <QBuffer>
#include <QScrollBar>
#include <QWheelEvent>

using namespace edtest;

namespace {

QVariantMap stamp_record(double x, double y) {
  return {{"type", "stamp"}, {"kind", "cross"}, {"rect", QVariantList{x, y, x + 10, y + 10}}};
}

QByteArray png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

} // namespace

TEST(EditorPages, OpenPageSetsUpSceneAndReports) {
  Ed e(3);
  EXPECT_EQ(e.view.current_page_id(), e.id(0));
  EXPECT_EQ(e.view.sceneRect(), QRectF(-20, -20, 340, 440));
  ASSERT_NE(e.view.background_item(), nullptr);
  EXPECT_EQ(e.view.background_item()->zValue(), -10);
  EXPECT_FALSE(e.view.background_item()->flags() & QGraphicsItem::ItemIsSelectable);
  ASSERT_EQ(e.pages_spy.count(), 1);
  EXPECT_EQ(e.pages_spy.last(), QVariantList({1, 3}));
  e.view.open_page("not-a-page-id"); // nothing happens
  EXPECT_EQ(e.view.current_page_id(), e.id(0));
  EXPECT_EQ(e.pages_spy.count(), 1);
}

TEST(EditorPages, ItemsAreBuiltOnceAndComeBackTheSame) {
  Ed e(3);
  e.doc.set_page_items(
      1, {stamp_record(10, 10), QVariantMap{{"type", "unknown"}}, stamp_record(30, 30)});
  e.view.open_page(e.id(1));
  const QList<QGraphicsObject*> first = e.items();
  ASSERT_EQ(first.size(), 2); // the unknown record gives no item
  for (QGraphicsObject* item : first)
    EXPECT_EQ(item->scene(), e.view.scene());

  // Records are not read again once the page has live items.
  e.doc.set_page_items(1, {});
  e.view.open_page(e.id(0));
  for (QGraphicsObject* item : first)
    EXPECT_EQ(item->scene(), nullptr); // out of the scene but kept
  e.view.open_page(e.id(1));
  EXPECT_EQ(e.items(), first);
  for (QGraphicsObject* item : first)
    EXPECT_EQ(item->scene(), e.view.scene());
}

TEST(EditorPages, UndoFirstShowsThePageOfTheItem) {
  Ed e(3);
  e.view.open_page(e.id(1));
  QGraphicsObject* stamp = e.place("dot", {50, 50});
  ASSERT_NE(stamp, nullptr);
  e.view.open_page(e.id(0));
  e.stack.undo();
  EXPECT_EQ(e.view.current_page_id(), e.id(1));
  EXPECT_TRUE(e.view.items_of(e.id(1)).isEmpty());
  EXPECT_EQ(stamp->scene(), nullptr);
  e.view.open_page(e.id(2));
  e.stack.redo();
  EXPECT_EQ(e.view.current_page_id(), e.id(1));
  EXPECT_EQ(e.view.items_of(e.id(1)), QList<QGraphicsObject*>{stamp});
  EXPECT_EQ(stamp->scene(), e.view.scene());
  EXPECT_EQ(e.pages_spy.last(), QVariantList({2, 3}));

  // The same for a deletion: its undo shows the page before the item comes back.
  stamp->setSelected(true);
  e.view.delete_selection();
  e.view.open_page(e.id(0));
  e.stack.undo();
  EXPECT_EQ(e.view.current_page_id(), e.id(1));
  EXPECT_EQ(stamp->scene(), e.view.scene());
}

TEST(EditorPages, RemovedItemsComeBackOnTop) {
  Ed e(1);
  QGraphicsObject* a = e.place("check", {20, 20});
  QGraphicsObject* b = e.place("cross", {40, 40});
  QGraphicsObject* c = e.place("dot", {60, 60});
  e.view.delete_selection(); // nothing selected: nothing pushed
  EXPECT_EQ(e.stack.count(), 3);
  a->setSelected(true);
  EXPECT_EQ(e.view.selected_overlays(), QList<QGraphicsObject*>{a});
  e.view.delete_selection();
  EXPECT_EQ(e.items(), (QList<QGraphicsObject*>{b, c}));
  e.stack.undo();
  EXPECT_EQ(e.items(), (QList<QGraphicsObject*>{b, c, a}));
  e.view.sync_to_model();
  EXPECT_EQ(e.doc.page(0).items.last().toMap().value("kind"), "check");
}

TEST(EditorPages, ArrowsTurnPagesOrNudgeTheSelection) {
  Ed e(3);
  e.key(Qt::Key_Left); // first page, nothing selected: stays
  EXPECT_EQ(e.view.current_page_id(), e.id(0));
  e.key(Qt::Key_Right);
  EXPECT_EQ(e.view.current_page_id(), e.id(1));
  e.key(Qt::Key_Right);
  e.key(Qt::Key_Right); // last page: stays
  EXPECT_EQ(e.view.current_page_id(), e.id(2));
  e.key(Qt::Key_Left);
  EXPECT_EQ(e.view.current_page_id(), e.id(1));

  QGraphicsObject* stamp = e.place("check", {50, 50});
  stamp->setSelected(true);
  const int steps = e.stack.count();
  const qsizetype dirty = e.modified.count();
  e.key(Qt::Key_Right);
  e.key(Qt::Key_Down, Qt::ShiftModifier);
  e.key(Qt::Key_Up);
  EXPECT_EQ(stamp->pos(), QPointF(43 + 1, 43 + 5 - 1));
  EXPECT_EQ(e.view.current_page_id(), e.id(1)); // no page turn with a selection
  EXPECT_EQ(e.stack.count(), steps);            // a nudge is no undo step
  EXPECT_EQ(e.modified.count(), dirty + 3);
}

TEST(EditorPages, GotoClampsAndNeedsADocument) {
  Ed e(3);
  e.view.goto_page(7);
  EXPECT_EQ(e.view.current_page_id(), e.id(2));
  e.view.goto_page(-3);
  EXPECT_EQ(e.view.current_page_id(), e.id(0));
  e.view.goto_relative(2);
  EXPECT_EQ(e.view.current_page_id(), e.id(2));

  PdfDocument empty;
  QUndoStack stack;
  EditorWidget lone(&empty, nullptr, &stack, nullptr);
  lone.goto_page(0);
  lone.goto_relative(1);
  lone.refresh_current_page();
  lone.fit_page();
  EXPECT_TRUE(lone.current_page_id().isEmpty());
}

TEST(EditorPages, SyncWritesShownPagesOnlyAndReleaseDropsEverything) {
  Ed e(3);
  e.doc.set_page_items(2, {stamp_record(1, 1)}); // never shown: left as it is
  e.doc.set_page_items(1, {stamp_record(5, 5)});
  e.view.open_page(e.id(1));
  e.place("check", {100, 100});
  e.view.open_page(e.id(0));
  QGraphicsObject* on_first = e.place("dot", {20, 20});
  QPointer<QGraphicsObject> watch(on_first);

  e.view.sync_to_model();
  EXPECT_EQ(e.doc.page(0).items.size(), 1);
  EXPECT_EQ(e.doc.page(0).items[0].toMap().value("kind"), "dot");
  ASSERT_EQ(e.doc.page(1).items.size(), 2);
  EXPECT_EQ(e.doc.page(1).items[0].toMap().value("kind"), "cross");
  EXPECT_EQ(e.doc.page(1).items[1].toMap().value("kind"), "check");
  EXPECT_EQ(e.doc.page(2).items, QVariantList({stamp_record(1, 1)}));

  on_first->moveBy(10, 0); // live items are the truth until the release
  e.view.release_pages();
  e.stack.clear();
  EXPECT_TRUE(watch.isNull());
  EXPECT_TRUE(e.view.current_page_id().isEmpty());
  EXPECT_TRUE(EditorWidgetTestAccess::page_items(e.view).isEmpty());
  EXPECT_EQ(e.view.background_item(), nullptr);
  EXPECT_EQ(e.doc.page(0).items[0].toMap().value("rect").toList().first().toDouble(), 23.0);

  // Showing the page again builds new items from the records.
  e.view.open_page(e.id(0));
  ASSERT_EQ(e.items().size(), 1);
  EXPECT_EQ(e.items().first()->pos(), QPointF(23, 13));
}

TEST(EditorPages, SelectionStyleAndApplyStyle) {
  Ed e(1);
  QSignalSpy style(&e.view, &EditorWidget::selectionStyleChanged);
  e.view.apply_style({}, 18.0);
  e.view.set_tool("text");
  e.click({30, 30});
  QTest::keyClicks(&e.view, "x"); // an empty box would go away when its typing ends
  e.view.set_tool("select");
  e.click({250, 350});
  ASSERT_EQ(e.items().size(), 1);
  auto* box = dynamic_cast<TextBoxItem*>(e.items().first());
  QGraphicsObject* stamp = e.place("check", {100, 100});
  ASSERT_NE(box, nullptr);
  EXPECT_DOUBLE_EQ(box->font_size(), 18.0);
  EXPECT_DOUBLE_EQ(e.view.tool_style().stamp_size, 18.0);

  style.clear();
  box->setSelected(true);
  ASSERT_FALSE(style.isEmpty());
  auto* reported = style.last().first().value<QGraphicsObject*>();
  EXPECT_EQ(reported, box);
  EXPECT_EQ(item_style(reported).value("font_size").toDouble(), 18.0);
  stamp->setSelected(true);
  EXPECT_EQ(style.last().first().value<QGraphicsObject*>(), nullptr); // two selected

  const int steps = e.stack.count();
  e.view.apply_style("Courier", 0, QColor(200, 0, 0), 0, 3.0);
  EXPECT_EQ(box->font_key(), "Courier");
  EXPECT_DOUBLE_EQ(box->font_size(), 18.0);
  EXPECT_EQ(box->color(), QColor(200, 0, 0));
  auto* st = dynamic_cast<StampItem*>(stamp);
  EXPECT_EQ(st->color(), QColor(200, 0, 0));
  EXPECT_DOUBLE_EQ(st->line_width(), 3.0);
  EXPECT_EQ(st->size(), QSizeF(18, 18)); // a stamp keeps its size
  EXPECT_EQ(e.view.tool_style().pen_color, QColor(200, 0, 0));
  EXPECT_DOUBLE_EQ(e.view.tool_style().pen_width, 3.0);
  EXPECT_EQ(e.view.tool_style().font, "Courier");
  EXPECT_EQ(e.stack.count(), steps); // no undo step for a style
}

TEST(EditorPages, SignatureIsCentredStoredOnceAndEndsTheTool) {
  Ed e(1);
  const QByteArray first = png(40, 20), second = png(10, 10);
  e.view.set_tool("sign");
  e.view.place_signature("sig_00000001.png", first, {150, 200});
  e.view.set_tool("sign");
  e.view.place_signature("sig_00000001.png", second, {50, 50}); // the name is taken
  EXPECT_EQ(e.assets.value("sig_00000001.png"), first);
  ASSERT_EQ(e.items().size(), 2);
  auto* img = dynamic_cast<ImageItem*>(e.items().first());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->page_rect(), QRectF(75, 162.5, 150, 75));
  auto* again = dynamic_cast<ImageItem*>(e.items().last());
  EXPECT_EQ(again->image().size(), QSize(40, 20)); // shows what the export will draw
  EXPECT_EQ(e.view.tool(), "select");
  EXPECT_EQ(e.stack.count(), 2);
}

namespace {
void wheel_at(edtest::Ed& e, int delta) {
  const QPointF pos(e.vp()->width() / 2.0, e.vp()->height() / 2.0);
  QWheelEvent ev(pos, e.vp()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(e.vp(), &ev);
}
} // namespace

// The wheel past the bottom of a page goes to the top of the next one, past the top to the
// bottom of the previous one; inside the page it scrolls; small steps add up to a notch.
TEST(EditorPages, TheWheelPastAnEdgeTurnsThePage) {
  Ed e(3);
  QScrollBar* bar = e.view.verticalScrollBar();
  ASSERT_EQ(bar->maximum(), 0); // the whole page is in view
  wheel_at(e, -120);
  EXPECT_EQ(e.view.current_index(), 1);
  wheel_at(e, 120);
  EXPECT_EQ(e.view.current_index(), 0);
  wheel_at(e, 120); // nothing before the first page
  EXPECT_EQ(e.view.current_index(), 0);

  e.view.zoom_by(3.0);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  wheel_at(e, -120); // inside the page: scrolls
  EXPECT_EQ(e.view.current_index(), 0);
  EXPECT_GT(bar->value(), 0);
  bar->setValue(bar->maximum());
  wheel_at(e, -60);
  EXPECT_EQ(e.view.current_index(), 0); // half a notch
  wheel_at(e, -60);
  EXPECT_EQ(e.view.current_index(), 1);
  EXPECT_EQ(bar->value(), bar->minimum()); // at the top of the next page
  wheel_at(e, 120);
  EXPECT_EQ(e.view.current_index(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()); // at the bottom of the previous one
}
