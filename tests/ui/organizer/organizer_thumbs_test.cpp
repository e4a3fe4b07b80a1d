// Thumbnails: requests at twice the width, the cache by page id, stale results ignored,
// and the cards as painted.
#include "ui/organizer/organizer_fixture.h"

#include <QLabel>

using namespace orgtest;

namespace {

QImage red_page(int w = 300, int h = 400) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(Qt::red);
  return img;
}

qint64 icon_key(Org& o, int row) { return o.list()->item(row)->icon().cacheKey(); }

TEST(OrganizerThumbs, RefreshRequestsMissingThumbnailsAtTwiceTheWidth) {
  Org o(3);
  EXPECT_EQ(o.thumbs.synced, &o.doc);
  ASSERT_EQ(o.thumbs.requests.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.thumbs.requests[i].generation, o.doc.generation());
    EXPECT_EQ(o.thumbs.requests[i].page_index, i);
    EXPECT_EQ(o.thumbs.requests[i].width_px, 300);
    EXPECT_DOUBLE_EQ(o.thumbs.requests[i].page_width_pt, 300.0 + i);
  }
  EXPECT_EQ(o.last_status(), "3 pagine");
  EXPECT_EQ(o.list()->item(1)->text(), "2");
  EXPECT_TRUE(o.list()->item(1)->toolTip().startsWith("Pagina 2 di 3\nDoppio click"));
  EXPECT_EQ(o.list()->item(0)->sizeHint(), QSize(184, 249));
}

TEST(OrganizerThumbs, ArrivingThumbnailIsCachedAtPixelRatioTwo) {
  Org o(3);
  const qint64 before = icon_key(o, 1);
  o.view.on_image_ready("thumb:1", o.doc.generation(), 1, red_page(), "thumb");
  EXPECT_NE(icon_key(o, 1), before);
  EXPECT_TRUE(o.view.has_cached_thumb(o.ids0[1]));
  const QPixmap pm = o.list()->item(1)->icon().pixmap(QSize(150, 195), 2.0);
  EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), 2.0);
  EXPECT_EQ(pm.size(), QSize(292, 390)); // 300 x 400 fitted into 300 x 390

  // A rebuild uses the cache: no new request for that page.
  o.thumbs.requests.clear();
  o.view.refresh();
  ASSERT_EQ(o.thumbs.requests.size(), 2);
  EXPECT_EQ(o.thumbs.requests[0].page_index, 0);
  EXPECT_EQ(o.thumbs.requests[1].page_index, 2);
}

TEST(OrganizerThumbs, LateOrForeignResultsChangeNoCard) {
  Org o(4);
  const int old_generation = o.doc.generation();
  o.doc.bump();
  o.view.refresh();
  QList<qint64> keys;
  for (int r = 0; r < 4; ++r)
    keys.append(icon_key(o, r));

  o.view.on_image_ready("thumb:0", old_generation, 0, red_page(), "thumb");
  o.view.on_image_ready("page:1", o.doc.generation(), 1, red_page(), "page");
  o.view.on_image_ready("thumb:9", o.doc.generation(), 9, red_page(), "thumb");
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(icon_key(o, r), keys[r]) << r;
  EXPECT_FALSE(o.view.has_cached_thumb(o.ids0[0]));

  // Row 0 now holds page 2 (page 1's card is out of the grid, as during a drag): the
  // result for page index 0 does not land on page 2's card.
  QListWidgetItem* taken = o.list()->takeItem(0);
  o.view.on_image_ready("thumb:0", o.doc.generation(), 0, red_page(), "thumb");
  EXPECT_EQ(icon_key(o, 0), keys[1]);
  delete taken;
}

TEST(OrganizerThumbs, ThumbnailArrivingDuringACancelledDragShowsAfterIt) {
  Org o(4);
  DragPlan plan;
  plan.path = {[&] {
    // Page 2's card is out of the grid now; its thumbnail arrives.
    o.view.on_image_ready("thumb:1", o.doc.generation(), 1, red_page(), "thumb");
    return centre_of_row(o.list(), 3);
  }};
  plan.end = DragEnd::Cancel;
  install_runner(o.list(), &plan);
  const qint64 placeholder = icon_key(o, 1);
  drag_row(o.list(), 1);
  ASSERT_EQ(plan.runs, 1);
  EXPECT_EQ(o.grid_order(), "1 2 3 4");
  EXPECT_NE(icon_key(o, 1), placeholder);
  EXPECT_TRUE(o.view.has_cached_thumb(o.ids0[1]));
}

TEST(OrganizerThumbs, ReorderNeedsNoRendering) {
  Org o(6);
  for (int i = 0; i < 6; ++i)
    o.view.on_image_ready("t", o.doc.generation(), i, red_page(), "thumb");
  o.thumbs.requests.clear();
  o.select_pages({3});
  o.view.move_selected(+1);
  o.view.move_selected_edge(true);
  o.stack.undo();
  EXPECT_TRUE(o.thumbs.requests.isEmpty());
}

TEST(OrganizerThumbs, HintWithoutDocument) {
  PdfDocument doc;
  QUndoStack stack;
  RecordingThumbs thumbs;
  OrganizerView view(&doc, &thumbs, &stack);
  view.resize(600, 400);
  view.show();
  view.refresh();
  const QLabel* hint = OrganizerViewTestAccess::hint(view);
  const PageList* grid = OrganizerViewTestAccess::page_list(view);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_FALSE(grid->isVisible());
  EXPECT_EQ(hint->objectName(), "hint");
  EXPECT_EQ(grid->objectName(), "pageGrid");
  EXPECT_TRUE(hint->text().startsWith("Nessun documento aperto\n\n"));
  // The file browser by the name the system gives it.
#ifdef Q_OS_WIN
  EXPECT_TRUE(hint->text().endsWith("da Esplora risorse"));
#else
  EXPECT_TRUE(hint->text().endsWith("dal file manager"));
#endif
  EXPECT_TRUE(thumbs.requests.isEmpty());
  doc.open_bytes(numbered_pdf(2));
  view.refresh();
  EXPECT_FALSE(hint->isVisible());
  EXPECT_TRUE(grid->isVisible());
}

TEST(OrganizerThumbs, CardsArePaintedByState) {
  Org o(3, QSize(700, 400));
  o.view.on_image_ready("t", o.doc.generation(), 0, red_page(), "thumb");
  o.select_pages({2});
  QTest::qWait(20);
  const QImage shot = o.list()->viewport()->grab().toImage();
  const QRect r0 = o.list()->visualItemRect(o.list()->item(0));
  const QRect r1 = o.list()->visualItemRect(o.list()->item(1));
  // Page 1: its red thumbnail in the middle of the thumbnail area.
  const QColor mid = shot.pixelColor(r0.center().x(), r0.top() + 5 + 6 + 60);
  EXPECT_GT(mid.red(), 200);
  EXPECT_LT(mid.green(), 60);
  // Page 2 is selected: its card is filled with "card_sel" just inside the outline.
  EXPECT_EQ(shot.pixelColor(r1.left() + 9, r1.bottom() - 20), QColor("#2f4a6b"));
  // Page 3: an unselected card, filled with "card".
  const QRect r2 = o.list()->visualItemRect(o.list()->item(2));
  EXPECT_EQ(shot.pixelColor(r2.left() + 9, r2.bottom() - 20), QColor("#26292f"));
}

} // namespace
