// Text metrics from the font tables, the comb layout and the metrics cache.
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/platform/errors.h"
#include "support/required_tools.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks text widths, vertical metrics, character coverage and comb layout against values known
// for the Arial and Courier designs, then the cache that keeps parsed fonts. Measuring goes from a
// key to its metrics, from each code point to a glyph, and from the glyph's advance to points by
// size over units per em. Tests on this fixture need both fonts in the catalogue. The cache tests
// build their own MetricsCache with a counting loader, so they do not disturb the one used for
// measuring.
class FontMetrics : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use both keys
    // without checking.
    for (const char* k : {"Arial", "Courier New"})
      if (!FONTS().contains(k))
        FAIL() << fixtures::missing_message(QStringLiteral("the font %1").arg(k),
                                            "fonts-liberation2")
                      .toStdString();
  }
};

const char32_t CJK = 0x4E00; // absent from the Liberation and Windows Latin faces

} // namespace

TEST_F(FontMetrics, TextLengthAddsAdvancesWithNotdefForMissingCharacters) {
  const auto m = metrics("Arial");
  EXPECT_EQ(text_length("", "Arial", 12), 0.0);
  // The monospaced face: every Latin glyph has the same advance.
  const auto mono = metrics("Courier New");
  // The conversion to double matters: in whole numbers an advance smaller than the em would divide
  // to 0. With 1229 units of 2048 at size 10 the result is about 6.001, inside the tolerance
  // below.
  const double one = mono->advance(mono->glyph('a')) / double(mono->upem()) * 10.0;
  EXPECT_NEAR(text_length("abc", "Courier New", 10), 3 * one, 1e-9);
  EXPECT_NEAR(one, 6.0, 0.01); // Courier's 0.6 em
  // Arial-compatible widths: "A" is 1366/2048 em.
  EXPECT_NEAR(text_length("A", "Arial", 2048), 1366.0, 1e-9);
  EXPECT_NEAR(text_length("AV", "Arial", 12),
              text_length("A", "Arial", 12) + text_length("V", "Arial", 12),
              1e-12); // no kerning
  ASSERT_FALSE(m->has_glyph(CJK));
  EXPECT_EQ(m->glyph(CJK), 0u);
  const QString missing = QString::fromUcs4(&CJK, 1);
  EXPECT_NEAR(text_length("A" + missing, "Arial", 12),
              text_length("A", "Arial", 12) + m->advance(0) * 12.0 / m->upem(), 1e-12);
  // Without this, the previous check would also hold if missing characters were simply skipped.
  EXPECT_GT(m->advance(0), 0);
}

TEST_F(FontMetrics, AscenderAndDescenderComeFromHhea) {
  // Liberation Sans and Arial share their vertical metrics: 1854 and -434 per 2048.
  EXPECT_NEAR(font_ascender("Arial"), 1854.0 / 2048, 1e-9);
  // The descender keeps its negative sign, and comb_baseline expects it that way.
  EXPECT_NEAR(font_descender("Arial"), -434.0 / 2048, 1e-9);
  EXPECT_EQ(metrics("Arial")->upem(), 2048);
}

TEST_F(FontMetrics, CoversIgnoresWhiteSpace) {
  const auto m = metrics("Arial");
  EXPECT_TRUE(m->covers(""));
  // The no-break space counts as white space too, so text made only of blanks is covered by any
  // font.
  EXPECT_TRUE(m->covers(QString::fromUtf8("   \t\n\u00a0")));
  EXPECT_TRUE(m->covers(QString::fromUtf8("Perché sì")));
  EXPECT_FALSE(m->covers("a " + QString::fromUcs4(&CJK, 1)));
}

TEST(CombLayoutFromMetrics, WorkedExampleBaseline) {
  // The text is (0.9 + 0.2) * 10 = 11 high in a box of 16, which leaves 2.5 above it. Adding the
  // ascent of 9 puts the baseline 11.5 below the top.
  EXPECT_DOUBLE_EQ(comb_baseline(0.9, -0.2, 10, 16), 11.5);
}

TEST_F(FontMetrics, CombLayoutCentresEachCharacterInItsCell) {
  // Empty text gives no cells, but the baseline is still computed because it depends only on font,
  // size and height.
  const CombLayout empty = comb_layout("", 14, "Arial", 12, 19.2);
  EXPECT_TRUE(empty.cells.empty());
  const double base = comb_baseline(font_ascender("Arial"), font_descender("Arial"), 12, 19.2);
  EXPECT_DOUBLE_EQ(empty.baseline, base);

  const CombLayout one = comb_layout("A", 20, "Arial", 12, 19.2);
  ASSERT_EQ(one.cells.size(), 1u);
  EXPECT_NEAR(one.cells[0].x + one.cells[0].width / 2, 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(one.cells[0].width, text_length("A", "Arial", 12));

  // Per code point: a character outside the BMP takes one cell, not two.
  const char32_t clef = 0x1D11E;
  // The clef takes two UTF-16 units, so counting units would give four cells. With cells 14 wide
  // the three centres are 7, 21 and 35.
  const CombLayout three =
      comb_layout("I" + QString::fromUcs4(&clef, 1) + "W", 14, "Arial", 12, 20);
  ASSERT_EQ(three.cells.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(three.cells[i].x + three.cells[i].width / 2, i * 14 + 7.0, 1e-9) << i;
  EXPECT_DOUBLE_EQ(three.baseline,
                   comb_baseline(font_ascender("Arial"), font_descender("Arial"), 12, 20));
}

TEST_F(FontMetrics, UnknownKeyMeasuresWithTheDefaultFont) {
  // Compares pointers: an unknown key must share the default font's object, not parse the file a
  // second time.
  EXPECT_EQ(metrics("nessuno"), metrics(DEFAULT_FONT()));
  EXPECT_DOUBLE_EQ(text_length("Ciao", "nessuno", 11), text_length("Ciao", DEFAULT_FONT(), 11));
}

TEST(FontMetricsFile, UnparsableFontRaises) {
  EXPECT_THROW(Metrics::from_bytes(QByteArray("not a font at all"), "x"), MorvenaError);
  EXPECT_THROW(Metrics::from_bytes(QByteArray()), MorvenaError);
  EXPECT_THROW(Metrics::from_file("/nonexistent/font.ttf"), MorvenaError);
}

TEST_F(FontMetrics, CacheKeepsSixteenKeysEvictingTheLeastRecentlyUsed) {
  const QString file = font_file("Arial");
  int loads = 0;
  // The loader ignores the key and parses the same file each time, so only the count and the
  // object's identity tell a hit from a load.
  MetricsCache cache(METRICS_CACHE_SIZE, [&](const QString&) {
    ++loads;
    return Metrics::from_file(file);
  });
  // Holding every result keeps evicted objects alive, so a later load cannot reuse an old address
  // and pass for the same object.
  std::vector<std::shared_ptr<const Metrics>> first;
  for (int i = 0; i < 16; ++i)
    first.push_back(cache.get(QString("k%1").arg(i)));
  EXPECT_EQ(loads, 16);
  EXPECT_EQ(cache.get("k0"), first[0]); // a hit, and k0 is now the most recent
  EXPECT_EQ(loads, 16);
  cache.get("k16"); // evicts k1, the least recently used
  EXPECT_EQ(loads, 17);
  const QStringList keys = cache.keys();
  EXPECT_EQ(keys.size(), 16);
  // Keys are listed from the most to the least recently used.
  EXPECT_EQ(keys.first(), "k16");
  EXPECT_EQ(keys[1], "k0");
  EXPECT_FALSE(keys.contains("k1"));
  EXPECT_EQ(cache.get("k2"), first[2]);
  EXPECT_EQ(loads, 17);
  // Loading k1 again needs a place, which it takes from k3, by now the least recently used.
  EXPECT_NE(cache.get("k1"), first[1]); // parsed again
  EXPECT_EQ(loads, 18);
}

TEST_F(FontMetrics, FailedLoadCachesNothing) {
  int loads = 0;
  MetricsCache cache(4, [&](const QString&) -> std::shared_ptr<const Metrics> {
    // Counted before the throw, so failed attempts show in the total.
    ++loads;
    throw MorvenaError("broken");
  });
  EXPECT_THROW(cache.get("x"), MorvenaError);
  EXPECT_THROW(cache.get("x"), MorvenaError);
  // The second call ran the loader again: a failure is not remembered.
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(cache.keys().isEmpty());
}

TEST_F(FontMetrics, ConcurrentMeasurementsAgree) {
  // Measured before the threads start, as the reference for all of them.
  const double expected = text_length("Morvena misura", "Arial", 12);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const QStringList keys = FONTS().keys();
      for (int i = 0; i < 200; ++i) {
        // The offset t makes the threads start on different keys, mixing loads of several fonts
        // with the measurement being checked.
        text_length("xyz", keys[(i + t) % keys.size()], 9);
        // Exact comparison is right here, since the same input goes through the same arithmetic.
        if (text_length("Morvena misura", "Arial", 12) != expected)
          ++bad;
      }
    });
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(bad.load(), 0);
}
