// The thumbnail store: least recently used out past the budget, the one just stored kept,
// touches reorder, a shared card costs nothing more.
#include "ui/organizer/thumb_cache.h"

#include <gtest/gtest.h>

namespace {

Thumb thumb(int side) {
  QPixmap pm(side, side);
  pm.fill(Qt::white);
  return Thumb{pm, {}, {}};
}

} // namespace

TEST(ThumbCache, LeastRecentlyUsedGoFirstPastTheBudget) {
  const qint64 one = ThumbCache::thumb_bytes(thumb(10));
  ASSERT_EQ(one, 10 * 10 * QPixmap(1, 1).depth() / 8);
  ThumbCache cache(3 * one);
  EXPECT_TRUE(cache.insert("a", thumb(10)).isEmpty());
  EXPECT_TRUE(cache.insert("b", thumb(10)).isEmpty());
  EXPECT_TRUE(cache.insert("c", thumb(10)).isEmpty());
  cache.touch("a"); // b is now the least recently used
  EXPECT_EQ(cache.insert("d", thumb(10)), QStringList{"b"});
  EXPECT_EQ(cache.bytes(), 3 * one);
  EXPECT_TRUE(cache.contains("a") && cache.contains("c") && cache.contains("d"));
  // Replacing a page's thumbnail counts it once; peeking changes no order.
  EXPECT_TRUE(cache.insert("c", thumb(10)).isEmpty());
  EXPECT_EQ(cache.size(), 3);
  ASSERT_NE(cache.peek("a"), nullptr);
  EXPECT_EQ(cache.insert("e", thumb(10)), QStringList{"a"});
  // One larger than the budget stays alone.
  EXPECT_EQ(cache.insert("big", thumb(40)).size(), 3);
  EXPECT_EQ(cache.size(), 1);
  EXPECT_TRUE(cache.contains("big"));
  EXPECT_EQ(cache.set_budget(0), QStringList{"big"});
  EXPECT_EQ(cache.bytes(), 0);
}

TEST(ThumbCache, AShownFormOfItsOwnCountsAndASharedOneDoesNot) {
  Thumb plain = thumb(10);
  const qint64 one = ThumbCache::thumb_bytes(plain);
  plain.shown = plain.picture; // the same pixmap, shared
  EXPECT_EQ(ThumbCache::thumb_bytes(plain), one);
  Thumb drawn = thumb(10);
  drawn.shown = QPixmap(10, 10);
  EXPECT_EQ(ThumbCache::thumb_bytes(drawn), 2 * one);
  EXPECT_EQ(drawn.card().cacheKey(), drawn.shown.cacheKey());
}
