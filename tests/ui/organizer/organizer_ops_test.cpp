// The organizer's page operations and zoom, driven through real clicks, keys and wheel.
#include "ui/organizer/organizer_fixture.h"
#include "support/gui/gui_helpers.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace orgtest;

namespace {

// Sends one wheel event to the centre of the viewport. A dy of 120 is one notch, positive away
// from the user; the pixel delta is empty, so the angle is what counts.
void wheel(QWidget* vp, int dy, Qt::KeyboardModifiers mods) {
  const QPointF at(vp->width() / 2.0, vp->height() / 2.0);
  QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &e);
}

struct MoveCase {
  const char* name;
  // This refers to the numbers without owning them. They live as long as the array the case was
  // written in, so a copy of a case must not outlast it.
  std::initializer_list<int> select;
  std::function<void(OrganizerView&)> op;
  const char* expected;
};

// Each selected page moves one place, or all go to an edge in their order. With 2 and 4 down, 2
// passes 3 and 4 passes 5, giving 1 3 2 5 4 6. A page with no room stays: with 1 and 3 up, just 3
// moves.
TEST(OrganizerOps, MovesTheSelectionInOneUndoStep) {
  const MoveCase cases[] = {
      {"1 and 3 up", {1, 3}, [](OrganizerView& v) { v.move_selected(-1); }, "1 3 2 4 5 6"},
      {"2 and 4 down", {2, 4}, [](OrganizerView& v) { v.move_selected(+1); }, "1 3 2 5 4 6"},
      {"5 and 6 down", {5, 6}, [](OrganizerView& v) { v.move_selected(+1); }, "1 2 3 4 5 6"},
      {"2 and 4 to the end",
       {2, 4},
       [](OrganizerView& v) { v.move_selected_edge(false); },
       "1 3 5 6 2 4"},
      {"3 and 5 to the start",
       {3, 5},
       [](OrganizerView& v) { v.move_selected_edge(true); },
       "3 5 1 2 4 6"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Org o(6);
    o.select_pages(c.select);
    const QString before_sel = o.selected();
    c.op(o.view);
    EXPECT_EQ(o.doc_order(), c.expected);
    EXPECT_EQ(o.grid_order(), c.expected);
    // A move that leaves the order as it was, such as 5 and 6 down, must push no step.
    const bool changed = QString(c.expected) != "1 2 3 4 5 6";
    EXPECT_EQ(o.stack.count(), changed ? 1 : 0);
    EXPECT_EQ(o.selected(), before_sel); // the moved pages stay selected
    if (changed) {
      o.stack.undo();
      EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
    }
  }
}

// With nothing selected, each operation reports what to select and returns before touching the
// document or the undo stack.
TEST(OrganizerOps, EmptySelectionIsAnsweredWithAMessage) {
  Org o(3);
  o.view.move_selected(+1);
  EXPECT_EQ(o.last_status(), "Seleziona le pagine da spostare");
  o.view.move_selected_edge(true);
  EXPECT_EQ(o.last_status(), "Seleziona le pagine da spostare");
  o.view.rotate_selected(90);
  EXPECT_EQ(o.last_status(), "Seleziona almeno una pagina da ruotare");
  o.view.delete_selected();
  EXPECT_EQ(o.last_status(), "Seleziona le pagine da eliminare");
  EXPECT_EQ(o.stack.count(), 0);
}

TEST(OrganizerOps, DeletingEveryPageIsRefused) {
  Org o(4);
  o.list()->setFocus();
  QTest::mouseClick(o.vp(), Qt::LeftButton, {}, centre_of_row(o.list(), 0));
  QTest::keyClick(o.vp(), Qt::Key_A, Qt::ControlModifier);
  // The refusal below depends on all four pages being selected, so the test stops here if Ctrl+A
  // did not do it.
  ASSERT_EQ(o.view.selected_indices().size(), 4);
  o.view.delete_selected();
  EXPECT_EQ(o.last_status(), "Impossibile eliminare tutte le pagine");
  EXPECT_EQ(o.doc.page_count(), 4);
  EXPECT_EQ(o.stack.count(), 0);
}

TEST(OrganizerOps, InsertsAfterTheLastSelectedPageAndSelectsTheNewOnes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tre.pdf");
  fixtures::write_file(path, fixtures::blank_pdf(500, 500, 3));
  Org o(5);
  o.select_pages({2});
  // With no position given, the selection decides: page 2 is at index 1, so the three new pages
  // take indices 2 to 4.
  o.view.insert_file(path);
  ASSERT_EQ(o.doc.page_count(), 8);
  EXPECT_EQ(o.stack.text(0), "Inserisci tre.pdf");
  EXPECT_EQ(o.view.selected_indices(), QList<int>({2, 3, 4}));
  for (int i : {2, 3, 4})
    EXPECT_DOUBLE_EQ(o.doc.page(i).width, 500);
  // The old page 3 moves from index 2 to 5, past the three new ones, and keeps its id.
  EXPECT_EQ(o.doc.page(5).id, o.ids0[2]);
  // The ids are kept to show that redo returns these very pages and not fresh copies with new ids.
  QStringList inserted;
  for (int i : {2, 3, 4})
    inserted.append(o.doc.page(i).id);

  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5");
  // Redo does not read the file again and gives back the same pages.
  QFile::remove(path);
  o.stack.redo();
  ASSERT_EQ(o.doc.page_count(), 8);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(o.doc.page(2 + k).id, inserted[k]);
  EXPECT_EQ(o.view.selected_indices(), QList<int>({2, 3, 4}));
}

TEST(OrganizerOps, InsertWithoutSelectionGoesToTheEnd) {
  QTemporaryDir dir;
  const QString path = dir.filePath("uno.pdf");
  fixtures::write_file(path, fixtures::blank_pdf(500, 500, 1));
  Org o(3);
  o.view.insert_file(path);
  ASSERT_EQ(o.doc.page_count(), 4);
  EXPECT_DOUBLE_EQ(o.doc.page(3).width, 500);
}

TEST(OrganizerOps, AnImageBecomesOnePage) {
  QTemporaryDir dir;
  // The extension in capitals must be recognised as an image too.
  const QString path = dir.filePath("scansione.PNG");
  QImage img(100, 50, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(path, "PNG"));
  Org o(2);
  o.view.insert_file(path, 0);
  ASSERT_EQ(o.doc.page_count(), 3);
  // The image is scaled until its longer side is 842, keeping its shape: 50 x 842 / 100 = 421.
  EXPECT_NEAR(o.doc.page(0).width, 842, 0.01);
  EXPECT_NEAR(o.doc.page(0).height, 421, 0.01);
  EXPECT_EQ(o.view.selected_indices(), QList<int>({0}));
  EXPECT_EQ(o.stack.text(0), "Inserisci scansione.PNG");
}

TEST(OrganizerOps, RefreshSelectsByIndexOrIdAndOtherwiseNothing) {
  Org o(6);
  // Indices outside the grid, here 99 and -1, are skipped, and the result comes back in grid order
  // whatever order was asked for.
  o.view.refresh(QList<int>{4, 1, 99, -1});
  EXPECT_EQ(o.view.selected_indices(), QList<int>({1, 4}));
  EXPECT_EQ(o.list()->currentRow(), 4);
  // An id that no page has is skipped in the same way.
  o.view.refresh(QStringList{o.ids0[2], "no-such-id"});
  EXPECT_EQ(o.view.selected_indices(), QList<int>({2}));
  EXPECT_EQ(o.list()->currentRow(), 2);
  // Without an argument the old selection is dropped, not kept.
  o.view.refresh();
  EXPECT_TRUE(o.view.selected_indices().isEmpty());
  EXPECT_EQ(o.last_status(), "6 pagine");
}

// The failure must come before anything is pushed, so that a bad path leaves no empty step to
// undo.
TEST(OrganizerOps, InsertOfAMissingFileFailsWithoutAStep) {
  Org o(3);
  EXPECT_ANY_THROW(o.view.insert_file("/nonexistent/x.pdf"));
  EXPECT_EQ(o.stack.count(), 0);
  EXPECT_EQ(o.doc.page_count(), 3);
}

TEST(OrganizerOps, CtrlWheelZoomsInStepsAndClamps) {
  Org o(3);
  QList<int> up;
  QStringList texts;
  for (int k = 0; k < 8; ++k) {
    wheel(o.vp(), 120, Qt::ControlModifier);
    up.append(o.view.thumb_width());
    texts.append(o.last_status());
  }
  // Each notch multiplies the width by 1.18 and rounds: 150 gives 177, then 208.86 gives 209. From
  // 405 the next would be 478, so it stops at 420.
  EXPECT_EQ(up, QList<int>({177, 209, 247, 291, 343, 405, 420, 420}));
  EXPECT_EQ(texts.first(), "Zoom miniature 118%");
  // The icon is 1.3 times as high as wide, 420 x 1.3 = 546. The card adds 34 to the width and 54
  // to the height.
  EXPECT_EQ(o.list()->iconSize(), QSize(420, 546));
  EXPECT_EQ(o.list()->item(0)->sizeHint(), QSize(454, 600));

  o.view.reset_zoom();
  EXPECT_EQ(o.view.thumb_width(), 150);
  EXPECT_EQ(o.list()->item(0)->sizeHint(), QSize(184, 249));
  QList<int> down;
  for (int k = 0; k < 5; ++k) {
    wheel(o.vp(), -120, Qt::ControlModifier);
    down.append(o.view.thumb_width());
  }
  // Downwards each notch divides by 1.18: 150 gives 127, then 108 and 92. The next would be 78, so
  // it stops at 90.
  EXPECT_EQ(down, QList<int>({127, 108, 92, 90, 90}));
}

TEST(OrganizerOps, ZoomRerendersOnceItHasBeenStill) {
  Org o(3);
  // All thumbnails arrive first, so the requests seen later come from the zoom alone.
  for (int i = 0; i < 3; ++i)
    o.view.on_image_ready("thumb:0", o.doc.generation(), i, QImage(300, 400, QImage::Format_RGB888),
                          "thumb");
  o.thumbs.requests.clear();
  o.view.zoom_thumbs(+1);
  o.view.zoom_thumbs(+1);
  EXPECT_TRUE(o.thumbs.requests.isEmpty()); // only sizes change while zooming
  EXPECT_TRUE(o.view.rerender_pending());
  // The new drawing waits for a pause, so two quick zoom steps lead to one round of three requests
  // rather than two rounds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !o.view.rerender_pending(); }, 5000));
  ASSERT_EQ(o.thumbs.requests.size(), 3);
  // The width after two steps is 150, 177, 209, and pictures are asked for at twice the shown
  // width, 418 pixels.
  for (const ThumbRequest& r : o.thumbs.requests)
    EXPECT_EQ(r.width_px, 2 * 209);
}

TEST(OrganizerOps, PlainWheelScrollsByTheStep) {
  Org o(40, QSize(900, 500));
  QScrollBar* sb = o.list()->verticalScrollBar();
  // Waits for the layout, as the bar cannot move before it has a range.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sb->maximum() > 400; }, 5000));
  wheel(o.vp(), -120, Qt::NoModifier);
  // The step is a third of the icon height plus 62: (195 + 62) / 3, cut to 85 by integer division.
  EXPECT_EQ(sb->value(), (195 + 62) / 3); // 85 pixels down per notch towards the user
  wheel(o.vp(), 60, Qt::NoModifier);      // half a notch up
  // Half of 85 is cut to 42, which leaves the bar at 43.
  EXPECT_EQ(sb->value(), 85 - 42);
  EXPECT_EQ(o.view.thumb_width(), 150);
}

// The plain click that comes before a double click must not activate the page by itself, so the
// whole sequence yields one signal carrying the page id.
TEST(OrganizerOps, DoubleClickActivatesThePage) {
  Org o(3);
  QSignalSpy activated(&o.view, &OrganizerView::pageActivated);
  // What a platform delivers: press, release, double click, release.
  const QPoint at = centre_of_row(o.list(), 1);
  QTest::mouseClick(o.vp(), Qt::LeftButton, {}, at);
  guitest::double_click(o.vp(), at);
  QTest::mouseRelease(o.vp(), Qt::LeftButton, {}, at);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.first().first().toString(), o.ids0[1]);
}

TEST(OrganizerOps, SelectOnlyPicksOneCardAndIgnoresRowsOutsideTheGrid) {
  Org o(5);
  o.select_pages({1, 3});
  // Takes a row counted from 0, unlike select_pages above, and replaces the selection of rows 0
  // and 2.
  o.view.select_only(3);
  EXPECT_EQ(o.view.selected_indices(), QList<int>({3}));
  EXPECT_EQ(o.list()->currentRow(), 3);
  // Five cards have rows 0 to 4, so 5 is just past the end; both bad rows leave the selection and
  // the current row alone.
  o.view.select_only(5);
  o.view.select_only(-1);
  EXPECT_EQ(o.view.selected_indices(), QList<int>({3}));
  EXPECT_EQ(o.list()->currentRow(), 3);
}

// The signal carries a viewport point, which a receiver can turn into a page with page_id_at and
// into a screen position with map_grid_to_global.
TEST(OrganizerOps, ContextMenuRequestCarriesTheGridPoint) {
  Org o(3);
  QSignalSpy asked(&o.view, &OrganizerView::gridContextMenuRequested);
  const QPoint at = centre_of_row(o.list(), 1);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, o.vp()->mapToGlobal(at));
  QApplication::sendEvent(o.vp(), &e);
  ASSERT_EQ(asked.count(), 1);
  const QPoint pos = asked.first().first().toPoint();
  EXPECT_EQ(pos, at);
  EXPECT_EQ(o.view.page_id_at(pos), o.ids0[1]);
  EXPECT_EQ(o.view.map_grid_to_global(pos), o.vp()->mapToGlobal(at));
  // Where there is no card the id is empty, so a caller must check it before acting on a page.
  EXPECT_TRUE(o.view.page_id_at(QPoint(-50, -50)).isEmpty());
}

} // namespace
