// Thumbnails of a long document: only the cards on screen and a screen above and below are
// asked for, those on screen first; scrolling drops the requests left behind; the pictures
// stay within the cache's byte budget, the cards of dropped ones show the placeholder again
// and are asked for anew when they come back into view.
#include "core/render/render_service.h"
#include "ui/organizer/organizer_fixture.h"

#include <QScrollBar>
#include <QSet>

using namespace orgtest;

namespace {

QImage red_page() {
  QImage img(300, 400, QImage::Format_RGB888);
  img.fill(Qt::red);
  return img;
}

// The grid rows whose cards reach into the viewport, and into the viewport widened by one
// screen above and below.
struct Ranges {
  QSet<int> on_screen, wanted;
};
Ranges ranges(Org& o) {
  const QRect screen = o.vp()->rect();
  const int margin = std::max(screen.height(), o.view.card_size().height());
  const QRect near = screen.adjusted(0, -margin, 0, margin);
  Ranges r;
  for (int row = 0; row < o.list()->count(); ++row) {
    const QRect rect = o.list()->visualItemRect(o.list()->item(row));
    if (rect.intersects(screen))
      r.on_screen.insert(row);
    if (rect.top() <= near.bottom() && rect.bottom() >= near.top())
      r.wanted.insert(row);
  }
  return r;
}

QSet<int> requested(const QList<ThumbRequest>& requests, qsizetype from = 0) {
  QSet<int> pages;
  for (qsizetype k = from; k < requests.size(); ++k)
    pages.insert(requests[k].page_index);
  return pages;
}

void scroll_to(Org& o, int value) {
  o.list()->verticalScrollBar()->setValue(value);
  QTest::qWait(80); // the view asks once the scrolling pauses
}

} // namespace

TEST(OrganizerVisibleThumbs, OnlyCardsOnScreenAndAScreenAroundAreAskedFor) {
  Org o(400);
  const Ranges top = ranges(o);
  ASSERT_FALSE(top.on_screen.isEmpty());
  ASSERT_LT(top.wanted.size(), 100);
  const QSet<int> asked = requested(o.thumbs.requests);
  EXPECT_EQ(asked, top.wanted);
  EXPECT_EQ(asked.size(), o.thumbs.requests.size()); // each page once
  // The cards on screen come first.
  for (qsizetype k = 0; k < top.on_screen.size(); ++k)
    EXPECT_TRUE(top.on_screen.contains(o.thumbs.requests[k].page_index)) << k;

  // Halfway down: the first screen's requests (still pending) are dropped, the cards now
  // around the viewport are asked for, nothing near the top.
  const qsizetype before = o.thumbs.requests.size();
  scroll_to(o, o.list()->verticalScrollBar()->maximum() / 2);
  const Ranges middle = ranges(o);
  EXPECT_GE(o.thumbs.cancels, 1);
  const QSet<int> now = requested(o.thumbs.requests, before);
  EXPECT_EQ(now, middle.wanted);
  EXPECT_FALSE(now.intersects(top.wanted));

  // A pause at the same place asks for nothing more.
  const qsizetype settled = o.thumbs.requests.size();
  o.list()->viewport()->update();
  QTest::qWait(80);
  EXPECT_EQ(o.thumbs.requests.size(), settled);
}

TEST(OrganizerVisibleThumbs, ScrollingThroughKeepsTheCacheWithinItsBudget) {
  Org o(240);
  // Room for about 30 thumbnails of 292 × 390 pixels.
  const qint64 budget = 30LL * 292 * 390 * 4;
  o.view.set_thumb_budget(budget);
  EXPECT_EQ(o.view.thumb_budget(), budget);
  const qint64 placeholder = o.list()->item(239)->icon().cacheKey();
  QScrollBar* bar = o.list()->verticalScrollBar();
  const int step = std::max(1, o.vp()->height() * 2 / 3);
  qsizetype answered = 0;
  int most = 0;
  for (int value = 0;; value = std::min(value + step, bar->maximum())) {
    scroll_to(o, value);
    // The renderer's part: every request answered.
    for (; answered < o.thumbs.requests.size(); ++answered) {
      const ThumbRequest& r = o.thumbs.requests[answered];
      o.view.on_image_ready("thumb", r.generation, r.page_index, red_page(), "thumb");
      ASSERT_LE(o.view.thumb_cache_bytes(), budget);
    }
    most = std::max(most, o.view.cached_thumb_count());
    // Every card on screen shows its thumbnail.
    for (int row : ranges(o).on_screen) {
      EXPECT_TRUE(o.view.has_cached_thumb(o.ids0[row])) << row;
      EXPECT_NE(o.list()->item(row)->icon().cacheKey(), placeholder) << row;
    }
    if (value == bar->maximum())
      break;
  }
  EXPECT_GE(most, 20);
  EXPECT_LE(most, 30);
  // The first page was dropped long ago: its card shows the placeholder, its picture is
  // gone, and coming back asks for it again.
  EXPECT_FALSE(o.view.has_cached_thumb(o.ids0[0]));
  EXPECT_EQ(o.list()->item(0)->icon().cacheKey(), placeholder);
  const qsizetype before = o.thumbs.requests.size();
  scroll_to(o, 0);
  EXPECT_TRUE(requested(o.thumbs.requests, before).contains(0));

  // A smaller budget drops pictures at once.
  o.view.set_thumb_budget(budget / 3);
  EXPECT_LE(o.view.thumb_cache_bytes(), budget / 3);
}

TEST(OrganizerVisibleThumbs, TheRenderThreadDrawsOnlyWhatIsNearTheScreen) {
  PdfDocument doc;
  RenderService service;
  QUndoStack stack;
  OrganizerView view(&doc, &service, &stack);
  doc.open_bytes(numbered_pdf(300));
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.refresh();
  PageList* grid = OrganizerViewTestAccess::page_list(view);
  const auto first_cached = [&] {
    for (int row = 0; row < 4; ++row)
      if (!view.has_cached_thumb(doc.page(row).id))
        return false;
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor(first_cached, 20000));
  QTest::qWait(500); // time for anything else the worker was asked to draw
  int cached = 0;
  for (const PageModel& p : doc.pages())
    cached += view.has_cached_thumb(p.id) ? 1 : 0;
  EXPECT_EQ(cached, view.cached_thumb_count());
  EXPECT_LT(cached, 60);
  EXPECT_FALSE(view.has_cached_thumb(doc.page(299).id));
  // At the end of the grid the last page is drawn.
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.has_cached_thumb(doc.page(299).id); }, 20000));
  service.shutdown();
}

TEST(OrganizerVisibleThumbs, AHiddenGridAsksWhenItIsShown) {
  PdfDocument doc;
  QUndoStack stack;
  RecordingThumbs thumbs;
  OrganizerView view(&doc, &thumbs, &stack);
  doc.open_bytes(numbered_pdf(200));
  view.resize(900, 700);
  view.refresh();
  QTest::qWait(80);
  EXPECT_TRUE(thumbs.requests.isEmpty());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbs.requests.isEmpty(); }, 5000));
  EXPECT_EQ(thumbs.requests.first().page_index, 0);
  EXPECT_LT(thumbs.requests.size(), 100);
}
