// Reordering by drag and drop on a real document: one undo step per effective drop, none
// for a cancel or a drop where the drag started.
#include "ui/organizer/organizer_fixture.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

using namespace orgtest;

namespace {

// A point 25 pixels left of the centre of a card, named by its 1-based opening number. The card is
// found by id at each call, so it is right after cards have shifted; a page being dragged is out
// of the grid and would report a failure.
QPoint left_of(Org& o, int page) { return beside(o.list(), o.ids0[page - 1], -25); }

TEST(OrganizerDrag, PageThreeBetweenFiveAndSixInOneUndoStep) {
  Org o(8);
  DragPlan plan;
  // Enters before page 4, then goes on to the gap before page 6. These are functions because the
  // first move shifts the cards and so the second target.
  plan.path = {[&] { return left_of(o, 4); }, [&] { return left_of(o, 6); }};
  install_runner(o.list(), &plan);
  // Rows count from 0, so this grabs page 3.
  drag_row(o.list(), 2);
  ASSERT_EQ(plan.runs, 1);
  // The step may come after the drag has returned, so the event loop gets time to deliver it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return o.stack.count() == 1; }, 5000));
  EXPECT_EQ(o.doc_order(), "1 2 4 5 3 6 7 8");
  EXPECT_EQ(o.grid_order(), "1 2 4 5 3 6 7 8");
  EXPECT_EQ(o.selected(), "3");
  EXPECT_EQ(o.stack.text(0), "Riordina pagine");

  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6 7 8");
  EXPECT_EQ(o.grid_order(), "1 2 3 4 5 6 7 8");
  EXPECT_EQ(o.selected(), "3");
  o.stack.redo();
  EXPECT_EQ(o.doc_order(), "1 2 4 5 3 6 7 8");
}

TEST(OrganizerDrag, PagesTwoAndFiveBeforePageOne) {
  Org o(6);
  o.select_pages({2, 5});
  DragPlan plan;
  plan.path = {[&] { return left_of(o, 3); }, [&] { return left_of(o, 1); }};
  install_runner(o.list(), &plan);
  // Row 4 is page 5, one of the two selected, so the press carries both along. They land in
  // document order, 2 before 5, whichever was grabbed.
  drag_row(o.list(), 4);
  EXPECT_EQ(plan.order_during.size(), 5); // four cards and the slot
  EXPECT_TRUE(QTest::qWaitFor([&] { return o.stack.count() == 1; }, 5000));
  EXPECT_EQ(o.doc_order(), "2 5 1 3 4 6");
  EXPECT_EQ(o.selected(), "2 5");
  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
}

TEST(OrganizerDrag, CancelOrReleaseOutsideChangesNothing) {
  // Cancel ends the drag with the slot still in the grid, the other with the pointer already
  // outside. Both must bring back the cards and the selection.
  for (DragEnd end : {DragEnd::Cancel, DragEnd::LeaveThenCancel}) {
    Org o(6);
    o.select_pages({2, 5});
    const int generation = o.doc.generation();
    DragPlan plan;
    plan.path = {[&] { return left_of(o, 1); }};
    plan.end = end;
    install_runner(o.list(), &plan);
    drag_row(o.list(), 4);
    ASSERT_EQ(plan.runs, 1);
    // Gives a late reorder the chance to show itself before the checks.
    QTest::qWait(30);
    EXPECT_EQ(o.grid_order(), "1 2 3 4 5 6");
    EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
    EXPECT_EQ(o.selected(), "2 5");
    EXPECT_EQ(o.stack.count(), 0);
    // An unchanged generation shows that the document was not rebuilt, even into the same order.
    EXPECT_EQ(o.doc.generation(), generation);
  }
}

TEST(OrganizerDrag, DropWhereTheDragStartedAddsNoStep) {
  Org o(6);
  DragPlan plan;
  // The slot first moves away, giving 1 2 4 * 5 6. Row 2 then holds page 4, and a point left of
  // its centre brings the slot back before it: 1 2 * 4 5 6, where page 3 began.
  plan.path = {[&] { return left_of(o, 5); },
               [&] { return centre_of_row(o.list(), 2) - QPoint(20, 0); }};
  install_runner(o.list(), &plan);
  drag_row(o.list(), 2);
  EXPECT_EQ(plan.order_during.at(2), "*");
  QTest::qWait(30);
  EXPECT_EQ(o.stack.count(), 0);
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
}

TEST(OrganizerDrag, RebuildDuringDragCancelsIt) {
  Org o(6);
  DragPlan plan;
  plan.path = {[&] { return left_of(o, 6); },
               [&] {
                 // Rebuilds the grid in mid-drag. The runner still sends a move and a drop
                 // afterwards, and these must find nothing left to place.
                 o.view.refresh();
                 return centre_of_row(o.list(), 0);
               }};
  install_runner(o.list(), &plan);
  drag_row(o.list(), 2);
  QTest::qWait(30);
  EXPECT_FALSE(o.list()->dragging());
  // Six cards mean that the dragged one is back and no slot remains.
  EXPECT_EQ(o.list()->count(), 6);
  EXPECT_EQ(o.stack.count(), 0);
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
}

TEST(OrganizerDrag, AutoScrollNearTheBottomEdge) {
  Org o(40, QSize(900, 500));
  QScrollBar* sb = o.list()->verticalScrollBar();
  // The range must leave room for the scroll expected below, and it is known once the layout has
  // run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sb->maximum() > 100; }, 5000));
  DragPlan plan;
  // Stays -1 if the third point is never reached.
  int after_two = -1;
  plan.path = {[&] { return QPoint(200, o.vp()->height() - 10); },
               [&] { return QPoint(200, o.vp()->height() - 10); },
               [&] {
                 // The runner evaluates a point before sending its move, so this reads the bar
                 // after exactly two moves at the edge: 2 x 12 = 24. The enter event adds nothing.
                 after_two = sb->value();
                 return QPoint(200, 100);
               }};
  plan.end = DragEnd::Cancel;
  install_runner(o.list(), &plan);
  drag_row(o.list(), 0);
  EXPECT_EQ(after_two, 24); // 12 pixels per move within 30 pixels of the bottom
}

TEST(OrganizerDrag, DroppedFilesAreHandedOn) {
  Org o(2);
  QSignalSpy files(&o.view, &OrganizerView::filesDropped);
  QMimeData md;
  // The web address is left out of the list handed on; the local paths keep their order.
  md.setUrls({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl("https://example.org/b.pdf"),
              QUrl::fromLocalFile("/tmp/c.png")});
  const QPoint at = centre_of_row(o.list(), 0);
  QDragEnterEvent enter(at, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(o.vp(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(o.vp(), &drop);
  ASSERT_EQ(files.count(), 1);
  EXPECT_EQ(files.first().first().toStringList(), QStringList({"/tmp/a.pdf", "/tmp/c.png"}));
  EXPECT_EQ(o.stack.count(), 0);

  // Plain text carries no files and is refused on entry.
  QMimeData text;
  text.setText("x");
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(o.vp(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

} // namespace
