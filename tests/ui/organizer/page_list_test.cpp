// The grid's own drag, on bare cards (no document): placeholder, drop rows, commit/cancel.
#include "ui/organizer/card_painting.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_drag_support.h"
#include "ui/organizer/page_list.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a shown PageList of cards with ids p1, p2 and so on, then clicks and drags them and
// compares the order of ids before, during and after. A DragPlan scripts each drag: its path gives
// the pointer's points, its end says how the drag finishes, and it collects what was seen on the
// way. The plan must be installed with install_runner before drag_row starts the drag. In the
// order seen during a drag, "*" is the placeholder.
struct Grid {
  PageList list;
  Grid(int n = 8) {
    // 800 pixels wide: with cards of 184 at most four fit side by side, so the default eight need
    // at least two rows.
    list.resize(4 * 190 + 40, 600);
    list.setIconSize(QSize(150, 195));
    for (int i = 0; i < n; ++i) {
      auto* it = new QListWidgetItem(QString::number(i + 1));
      // The id travels with the card, so order() still tells the cards apart after a move, when
      // row numbers no longer do.
      it->setData(Qt::UserRole, QStringLiteral("p%1").arg(i + 1));
      it->setSizeHint(QSize(184, 249));
      it->setIcon(QIcon(thumb_placeholder_picture(150, 195)));
      list.addItem(it);
    }
    list.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  QString order() const { return list.ids_in_order().join(' '); }
};

TEST(OrganizerList, CardsFlowInRowOrderAfterTakeAndInsert) {
  Grid g;
  QListWidgetItem* it = g.list.takeItem(2);
  // The row counts after the removal: p3 goes back in behind p6, giving p1 p2 p4 p5 p6 p3 p7 p8.
  // The insert also returns ownership of the item to the list.
  g.list.insertItem(5, it);
  // Row order is the visual order: each card is right of, or below, the one before.
  for (int r = 1; r < g.list.count(); ++r) {
    const QRect a = g.list.visualItemRect(g.list.item(r - 1));
    const QRect b = g.list.visualItemRect(g.list.item(r));
    EXPECT_TRUE(b.top() > a.top() || (b.top() == a.top() && b.left() > a.left())) << r;
  }
}

TEST(OrganizerList, DropRowIsNearestCentrePlusOneRightOfIt) {
  Grid g;
  const QPoint c = orgtest::centre_of_row(&g.list, 3);
  // The result is an insertion row, from 0 to the number of cards: left of row 3's centre means
  // before that card, right of it means after. An empty grid answers 0.
  EXPECT_EQ(g.list.drop_row_at(c + QPoint(-10, 0)), 3);
  EXPECT_EQ(g.list.drop_row_at(c + QPoint(10, 0)), 4);
  PageList empty;
  EXPECT_EQ(empty.drop_row_at(QPoint(5, 5)), 0);
}

TEST(OrganizerList, DropMovesDraggedCardAndEmitsOrderDroppedLater) {
  Grid g;
  QSignalSpy dropped(&g.list, &PageList::orderDropped);
  orgtest::DragPlan plan;
  // A function rather than a fixed point, because cards shift while the drag runs; p6 is looked up
  // by id when the point is needed.
  plan.path = {[&] { return orgtest::beside(&g.list, "p6", -20); }};
  orgtest::install_runner(&g.list, &plan);
  orgtest::drag_row(&g.list, 2);
  ASSERT_EQ(plan.runs, 1);
  EXPECT_EQ(plan.order_during.join(' '), "p1 p2 p4 p5 * p6 p7 p8");
  EXPECT_EQ(g.order(), "p1 p2 p4 p5 p3 p6 p7 p8");
  EXPECT_EQ(dropped.count(), 0); // not inside the drag
  // The signal needs a turn of the event loop, so it arrives only after drag_row has returned, and
  // once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dropped.count() == 1; }, 5000));
  // Taking an item out of a list widget loses its selection, so the dropped card has to be
  // selected again.
  ASSERT_EQ(g.list.selectedItems().size(), 1);
  EXPECT_EQ(PageList::page_id(g.list.selectedItems().first()), "p3");
  EXPECT_FALSE(g.list.dragging());
}

TEST(OrganizerList, CancelAndLeavePutEveryCardBack) {
  for (auto end : {orgtest::DragEnd::Cancel, orgtest::DragEnd::LeaveThenCancel}) {
    Grid g;
    QSignalSpy dropped(&g.list, &PageList::orderDropped);
    QTest::mouseClick(g.list.viewport(), Qt::LeftButton, {}, orgtest::centre_of_row(&g.list, 1));
    // Ctrl adds p5 to p2. The drag below starts on p5, one of the selected cards, and so takes
    // both along.
    QTest::mouseClick(g.list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      orgtest::centre_of_row(&g.list, 4));
    orgtest::DragPlan plan;
    plan.path = {[&] { return orgtest::beside(&g.list, "p1", -30); },
                 [&] { return orgtest::beside(&g.list, "p8", 30); }};
    plan.end = end;
    orgtest::install_runner(&g.list, &plan);
    orgtest::drag_row(&g.list, 4);
    ASSERT_EQ(plan.runs, 1);
    // Both cards are out and a single placeholder stands for them, at the end because the last
    // point was right of p8.
    EXPECT_EQ(plan.order_during.join(' '), "p1 p3 p4 p6 p7 p8 *");
    EXPECT_EQ(g.order(), "p1 p2 p3 p4 p5 p6 p7 p8");
    // Lets the event loop run, since orderDropped comes late: without the wait a wrongly sent
    // signal would go unnoticed.
    QTest::qWait(20);
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(g.list.selectedItems().size(), 2);
  }
}

TEST(OrganizerList, PlainClickInMultipleSelectionSelectsThatCardAlone) {
  Grid g;
  QTest::mouseClick(g.list.viewport(), Qt::LeftButton, {}, orgtest::centre_of_row(&g.list, 1));
  QTest::mouseClick(g.list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    orgtest::centre_of_row(&g.list, 4));
  ASSERT_EQ(g.list.selectedItems().size(), 2);
  // p5 is already selected here. A press on it followed by a drag carries the whole selection, as
  // in the cancel test; without a drag the click narrows it to p5.
  QTest::mouseClick(g.list.viewport(), Qt::LeftButton, {}, orgtest::centre_of_row(&g.list, 4));
  ASSERT_EQ(g.list.selectedItems().size(), 1);
  EXPECT_EQ(PageList::page_id(g.list.selectedItems().first()), "p5");
}

TEST(OrganizerList, DragPictureCarriesCountBadge) {
  Grid g;
  QTest::mouseClick(g.list.viewport(), Qt::LeftButton, {}, orgtest::centre_of_row(&g.list, 0));
  QTest::mouseClick(g.list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    orgtest::centre_of_row(&g.list, 1));
  QPixmap pic;
  orgtest::DragPlan plan;
  plan.path = {[&] { return orgtest::centre_of_row(&g.list, 0); }};
  plan.end = orgtest::DragEnd::Cancel;
  plan.picture = &pic;
  orgtest::install_runner(&g.list, &plan);
  orgtest::drag_row(&g.list, 1);
  ASSERT_FALSE(pic.isNull());
  EXPECT_LE(pic.width(), 90);
  EXPECT_LE(pic.height(), 120);
  const QImage img = pic.toImage();
  // Sampled from the right edge because the picture's width is only bounded: at the full 90 pixels
  // this is (66, 8).
  const QColor badge = img.pixelColor(pic.width() - 16 - 8, 8);
  EXPECT_GT(badge.red(), 180);
  EXPECT_LT(badge.green(), 110);
}

} // namespace
