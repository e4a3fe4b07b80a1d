// The page commands on a real document: undo and redo give back the very same pages, with
// their ids and overlay records.
#include "ui/organizer/organizer_fixture.h"
#include "ui/theme/theme.h"

#include <QTemporaryDir>

using namespace orgtest;

namespace {

// Runs page deletion, rotation, replacement and insertion through an undo stack and checks the
// document after each undo and redo. Pages are first tagged with overlay records, which together
// with page sizes, ids and the printed order tell whether the same pages came back in the same
// places. Selections and order strings count pages from 1, while calls on the document count from
// 0. The thumbnail requests show which pages the view wants drawn again.
QVariantList overlay(double x0, double y0, double x1, double y1, const QString& text) {
  return {QVariantMap{{"type", "text"}, {"text", text}, {"rect", QVariantList{x0, y0, x1, y1}}}};
}

// Reads the first record, so the page must have at least one.
QVariantList rect_of(const PageModel& p) { return p.items.first().toMap().value("rect").toList(); }

TEST(PageCommands, DeleteAndUndoRestorePagesWithIdsAndOverlays) {
  Org o(6);
  for (int i = 0; i < 6; ++i)
    o.doc.set_page_items(i, overlay(10, 20, 110, 40, QString("p%1").arg(i + 1)));
  o.select_pages({2, 5});
  o.view.delete_selected();
  // Both pages go in a single undo step.
  ASSERT_EQ(o.stack.count(), 1);
  EXPECT_EQ(o.stack.text(0), "Elimina pagine");
  EXPECT_EQ(o.doc_order(), "1 3 4 6");
  EXPECT_EQ(o.grid_order(), "1 3 4 6");
  EXPECT_EQ(o.doc.page_count(), 4);

  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
  EXPECT_EQ(o.doc.page_count(), 6);
  // Undo also selects the restored pages again.
  EXPECT_EQ(o.selected(), "2 5");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(o.doc.page(i).items.first().toMap().value("text").toString(),
              QString("p%1").arg(i + 1));
    EXPECT_DOUBLE_EQ(o.doc.page(i).width, 300.0 + i); // the page itself came back too
  }
  // A second round shows that the command can still restore the pages after its first undo has
  // already handed them back.
  o.stack.redo();
  EXPECT_EQ(o.doc_order(), "1 3 4 6");
  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6");
}

TEST(PageCommands, RunsOfNeighbouringPagesGoAndComeBackWhole) {
  Org o(9);
  for (int i = 0; i < 9; ++i)
    o.doc.set_page_items(i, overlay(10, 20, 110, 40, QString("p%1").arg(i + 1)));
  // The selection mixes single pages at both ends, a run of three (3 to 5) and a lone page 7, so
  // undo has to put back groups of different lengths at the right offsets.
  o.select_pages({1, 3, 4, 5, 7, 9});
  o.view.delete_selected();
  EXPECT_EQ(o.doc_order(), "2 6 8");
  EXPECT_EQ(o.doc.page_count(), 3);
  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(o.selected(), "1 3 4 5 7 9");
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(o.doc.page(i).items.first().toMap().value("text").toString(),
              QString("p%1").arg(i + 1));
    EXPECT_DOUBLE_EQ(o.doc.page(i).width, 300.0 + i);
  }
  o.stack.redo();
  EXPECT_EQ(o.doc_order(), "2 6 8");
  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3 4 5 6 7 8 9");
}

TEST(PageCommands, RotateAndUndoPutPagesAndOverlaysBack) {
  Org o(3);
  o.doc.set_page_items(1, overlay(10, 20, 110, 40, "x"));
  // Every page gets its thumbnail first and the request list is then cleared, so what is counted
  // later comes from the rotation alone.
  for (int i = 0; i < 3; ++i)
    o.view.on_image_ready("t", o.doc.generation(), i, QImage(300, 400, QImage::Format_RGB888),
                          "thumb");
  o.thumbs.requests.clear();
  o.select_pages({2});
  o.view.rotate_selected(90);
  ASSERT_EQ(o.stack.count(), 1);
  EXPECT_EQ(o.stack.text(0), "Ruota pagine");
  // Page 2 measures 301 by 400, and a quarter turn swaps the sides.
  EXPECT_DOUBLE_EQ(o.doc.page(1).width, 400);
  EXPECT_DOUBLE_EQ(o.doc.page(1).height, 301);
  // A clockwise quarter turn sends (x, y) to (400 - y, x), 400 being the old height. So (10, 20)
  // becomes (380, 10) and (110, 40) becomes (360, 110); the corners are then sorted.
  EXPECT_EQ(rect_of(o.doc.page(1)), QVariantList({360.0, 10.0, 380.0, 110.0}));
  EXPECT_EQ(o.selected(), "2");
  // Only the turned page is drawn again.
  ASSERT_EQ(o.thumbs.requests.size(), 1);
  EXPECT_EQ(o.thumbs.requests[0].page_index, 1);

  o.stack.undo();
  EXPECT_DOUBLE_EQ(o.doc.page(1).width, 301);
  EXPECT_DOUBLE_EQ(o.doc.page(1).height, 400);
  EXPECT_EQ(rect_of(o.doc.page(1)), QVariantList({10.0, 20.0, 110.0, 40.0}));
}

TEST(PageCommands, ReplaceDocKeepsEveryPagesOverlaysAndIds) {
  Org o(3);
  for (int i = 0; i < 3; ++i)
    o.doc.set_page_items(i, overlay(1, 2, 3, 4, QString::number(i)));
  for (int i = 0; i < 3; ++i)
    o.view.on_image_ready("t", o.doc.generation(), i, QImage(300, 400, QImage::Format_RGB888),
                          "thumb");
  const QByteArray before = o.doc.tobytes();
  // The new bytes hold as many pages as the old ones, so each page's overlays and id can carry
  // over by position.
  const QByteArray after = fixtures::blank_pdf(500, 700, 3);
  o.thumbs.requests.clear();
  const int generation = o.doc.generation();
  push_page_cmd(&o.stack,
                std::make_unique<ReplaceDocCmd>(&o.view, before, after, "Numeri di pagina"));
  EXPECT_EQ(o.stack.text(0), "Numeri di pagina");
  // The replacement has already taken effect through the push, with no separate redo. A higher
  // generation lets images rendered from the old bytes be told from new ones.
  EXPECT_GT(o.doc.generation(), generation);
  EXPECT_EQ(o.doc_order(), "1 2 3");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(o.doc.page(i).items.first().toMap().value("text").toString(), QString::number(i));
  EXPECT_EQ(o.thumbs.requests.size(), 3); // every thumbnail is drawn again

  o.stack.undo();
  EXPECT_EQ(o.doc_order(), "1 2 3");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(o.doc.page(i).items.first().toMap().value("text").toString(), QString::number(i));
  o.stack.redo();
  EXPECT_EQ(o.doc_order(), "1 2 3");
  EXPECT_EQ(o.doc.page(2).items.size(), 1);
}

TEST(PageCommands, InsertLabelIsTheFileName) {
  Org o(1);
  // Neither command is pushed, so the label is already there after construction. Both kinds of
  // slash end a folder name, whatever the platform.
  InsertPagesCmd windows(&o.view, "C:\\Documenti\\contratto.pdf", 0, false);
  EXPECT_EQ(windows.text(), "Inserisci contratto.pdf");
  EXPECT_FALSE(windows.holds_source());
  InsertPagesCmd plain(&o.view, "/tmp/x/foto.PNG", 0, true);
  EXPECT_EQ(plain.text(), "Inserisci foto.PNG");
}

TEST(PageCommands, InsertedPagesKeepTheirOverlaysThroughUndoAndRedo) {
  QTemporaryDir dir;
  const QString path = dir.filePath("due.pdf");
  fixtures::write_file(path, fixtures::blank_pdf(500, 500, 2));
  Org o(2);
  o.view.insert_file(path, 1);
  ASSERT_EQ(o.doc.page_count(), 4);
  // Index 2 is one of the two inserted pages. Its overlay is added after the insertion, so a redo
  // that merely read the file again would lose it, and the id with it.
  o.doc.set_page_items(2, overlay(5, 5, 50, 50, "new"));
  const QString id = o.doc.page(2).id;
  o.stack.undo();
  o.stack.redo();
  ASSERT_EQ(o.doc.page_count(), 4);
  EXPECT_EQ(o.doc.page(2).id, id);
  ASSERT_EQ(o.doc.page(2).items.size(), 1);
  EXPECT_EQ(o.doc.page(2).items.first().toMap().value("text").toString(), "new");
}

TEST(PageCommands, CardsFollowTheTheme) {
  Org o(2, QSize(600, 400));
  QTest::qWait(20);
  // Grabs the list anew on each call and samples one pixel near the lower left of the second card,
  // so a call after a theme change sees the new colours.
  const auto card_fill = [&] {
    const QImage shot = o.list()->viewport()->grab().toImage();
    const QRect r = o.list()->visualItemRect(o.list()->item(1));
    return shot.pixelColor(r.left() + 9, r.bottom() - 20);
  };
  EXPECT_EQ(card_fill(), QColor(theme::role_color("card")));
  // The theme is shared by the whole process, so the earlier one is put back for the tests that
  // follow. EXPECT doesn't stop the test, so this happens even after a mismatch.
  const QString was = theme::current_theme();
  theme::set_theme("chiaro");
  EXPECT_EQ(card_fill(), QColor("#ffffff"));
  theme::set_theme(was);
}

} // namespace
