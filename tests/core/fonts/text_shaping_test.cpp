// Shaping, bidirectional order, fallback fonts and line breaking of text boxes.
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_fallback.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_layout.h"
#include "core/fonts/text_shaping.h"
#include "support/required_tools.h"

#include <gtest/gtest.h>

namespace {

class TextShaping : public ::testing::Test {
protected:
  void SetUp() override {
    for (const auto& [k, package] :
         {std::pair{"Arial", "fonts-liberation2"}, std::pair{"Calibri", "fonts-crosextra-carlito"}})
      if (!FONTS().contains(k))
        FAIL() << fixtures::missing_message(QStringLiteral("the font %1").arg(k), package)
                      .toStdString();
  }
};

QString glyph_texts(const ShapedLine& line) {
  QString out;
  for (const ShapedRun& run : line.runs)
    for (const ShapedGlyph& g : run.glyphs)
      out += g.text;
  return out;
}

int glyph_count(const ShapedLine& line) {
  int n = 0;
  for (const ShapedRun& run : line.runs)
    n += int(run.glyphs.size());
  return n;
}

// The font file some installed font offers for the character, or "" (the case is skipped).
QString font_with(char32_t cp) { return fallback_font_for("Arial", QString(), cp); }

} // namespace

TEST_F(TextShaping, WidthIsTheSumOfAdvancesWithoutKerning) {
  const ShapedLine line = shape_line("AVA Wa", "Arial", 12, false);
  EXPECT_NEAR(line.width, text_length("AVA Wa", "Arial", 12), 1e-9);
  ASSERT_EQ(line.runs.size(), 1u);
  EXPECT_EQ(line.runs[0].font_file, font_file("Arial"));
  EXPECT_EQ(glyph_texts(line), "AVA Wa");
  EXPECT_TRUE(line.missing.empty());
}

TEST_F(TextShaping, TabsAdvanceToFixedStops) {
  const double a = text_length("a", "Arial", 12);
  const ShapedLine line = shape_line("a\tb\t\tc", "Arial", 12, false);
  std::vector<double> xs;
  for (const ShapedRun& run : line.runs)
    for (const ShapedGlyph& g : run.glyphs)
      xs.push_back(g.x);
  ASSERT_EQ(xs.size(), 3u); // tabs draw no glyph
  EXPECT_DOUBLE_EQ(xs[1], TAB_STOP);
  EXPECT_DOUBLE_EQ(xs[2], 3 * TAB_STOP);
  EXPECT_NEAR(line.width, 3 * TAB_STOP + text_length("c", "Arial", 12), 1e-9);
  // A pen already on a stop moves to the next one; a tab at the start goes to the first.
  EXPECT_DOUBLE_EQ(next_tab_stop(TAB_STOP), 2 * TAB_STOP);
  EXPECT_DOUBLE_EQ(shape_line("\tx", "Arial", 12, false).runs.at(0).glyphs.at(0).x, TAB_STOP);
  EXPECT_GT(TAB_STOP, a);
}

TEST_F(TextShaping, CalibriLigatureIsOneGlyphStandingForItsLetters) {
  const ShapedLine line = shape_line("ufficio", "Calibri", 12, false);
  EXPECT_EQ(glyph_texts(line), "ufficio");
  // "ffi" becomes one glyph: 5 glyphs for 7 letters, and that glyph carries "ffi".
  EXPECT_EQ(glyph_count(line), 5);
  bool found = false;
  for (const ShapedGlyph& g : line.runs.at(0).glyphs)
    found = found || g.text == "ffi";
  EXPECT_TRUE(found);
  EXPECT_LT(line.width, text_length("ufficio", "Calibri", 12));
}

TEST_F(TextShaping, HebrewIsDrawnRightToLeftWithItsTextInLogicalOrder) {
  const QString hebrew = QStringLiteral("שלום");
  const ShapedLine line = shape_line(hebrew, "Arial", 12, paragraph_is_rtl(hebrew));
  ASSERT_TRUE(line.missing.empty()) << "no font with Hebrew";
  const auto& glyphs = line.runs.at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 4u);
  // Left to right on the page: the last letter first.
  EXPECT_EQ(glyphs.front().text, QStringLiteral("ם"));
  EXPECT_EQ(glyphs.back().text, QStringLiteral("ש"));
  EXPECT_LT(glyphs.front().x, glyphs.back().x);
  // Mixed text in a left-to-right paragraph: the Latin words keep their places.
  const ShapedLine mixed = shape_line(QStringLiteral("ab שלום cd"), "Arial", 12, false);
  QString drawn;
  for (const ShapedRun& run : mixed.runs)
    for (const ShapedGlyph& g : run.glyphs)
      drawn += g.text;
  EXPECT_EQ(drawn, QStringLiteral("ab םולש cd"));
}

TEST_F(TextShaping, ArabicIsJoinedInAFallbackFont) {
  const char32_t seen = 0x0633; // س
  if (font_with(seen).isEmpty())
    FAIL() << fixtures::missing_message("a font with Arabic", "fonts-noto-core").toStdString();
  const QString arabic = QStringLiteral("سلام");
  const ShapedLine line = shape_line(arabic, "Arial", 12, paragraph_is_rtl(arabic));
  EXPECT_TRUE(line.missing.empty());
  ASSERT_EQ(line.runs.size(), 1u);
  EXPECT_NE(line.runs[0].font_file, font_file("Arial"));
  const auto m = metrics_for_file(line.runs[0].font_file);
  // The first letter (drawn rightmost) takes its initial form, not the isolated glyph.
  const ShapedGlyph& rightmost = line.runs[0].glyphs.back();
  EXPECT_EQ(rightmost.text, QStringLiteral("س"));
  EXPECT_NE(rightmost.glyph, m->glyph(seen));
  QString logical;
  for (auto it = line.runs[0].glyphs.rbegin(); it != line.runs[0].glyphs.rend(); ++it)
    logical += it->text;
  EXPECT_EQ(logical, arabic);
}

TEST_F(TextShaping, FallbackDrawsWhatTheFontLacksAndReportsWhatNoFontHas) {
  const char32_t snowman = 0x2603, han = 0x4E2D;
  ASSERT_FALSE(metrics("Arial")->has_glyph(snowman));
  if (font_with(snowman).isEmpty())
    FAIL()
        << fixtures::missing_message("a font with the snowman", "fonts-dejavu-core").toStdString();
  const ShapedLine line = shape_line(QStringLiteral("a☃b"), "Arial", 12, false);
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_EQ(line.runs[0].font_file, font_file("Arial"));
  EXPECT_EQ(line.runs[1].font_file, font_with(snowman));
  EXPECT_EQ(line.runs[1].text, QStringLiteral("☃"));
  EXPECT_NEAR(line.runs[2].x, line.runs[1].x + line.runs[1].width, 1e-9);
  EXPECT_NE(line.runs[1].glyphs.at(0).glyph, 0u);
  EXPECT_TRUE(line.missing.empty());
  if (!font_with(han).isEmpty()) {
    const ShapedLine cjk = shape_line(QStringLiteral("中"), "Calibri", 12, false);
    EXPECT_NE(cjk.runs.at(0).font_file, font_file("Calibri"));
    EXPECT_NE(cjk.runs.at(0).glyphs.at(0).glyph, 0u);
  }
  // A private-use character of plane 16: nobody draws it; reported once however often.
  const char32_t nobody = 0x10FFFD;
  const QString text = QString::fromUcs4(&nobody, 1) + "x" + QString::fromUcs4(&nobody, 1);
  const ShapedLine none = shape_line(text, "Arial", 12, false);
  EXPECT_EQ(none.missing, std::vector<char32_t>{nobody});
  EXPECT_EQ(glyph_texts(none), text);
  // An unknown key shapes like the default font, with the same fallback.
  const ShapedLine unknown = shape_line(QStringLiteral("a☃b"), "Nessuno", 12, false);
  EXPECT_EQ(unknown.runs.at(1).font_file, line.runs[1].font_file);
}

TEST_F(TextShaping, CombiningAccentComposesOrFallsBackWithItsBase) {
  // "e" + U+0301: Carlito has "é", so the pair is drawn as that one glyph in Carlito.
  const ShapedLine composed = shape_line(QStringLiteral("e\u0301"), "Calibri", 12, false);
  ASSERT_EQ(composed.runs.size(), 1u);
  EXPECT_EQ(composed.runs[0].font_file, font_file("Calibri"));
  ASSERT_EQ(composed.runs[0].glyphs.size(), 1u);
  EXPECT_EQ(composed.runs[0].glyphs[0].glyph, metrics("Calibri")->glyph(0xE9));
  EXPECT_EQ(composed.runs[0].glyphs[0].text, QStringLiteral("e\u0301"));
  // "q" + U+0301 has no composed form: base and mark go together to a font with the mark,
  // which places the accent above the q.
  if (font_with(0x0301).isEmpty())
    FAIL() << fixtures::missing_message("a font with U+0301", "fonts-dejavu-core").toStdString();
  const ShapedLine marked = shape_line(QStringLiteral("q\u0301"), "Calibri", 12, false);
  ASSERT_EQ(marked.runs.size(), 1u);
  EXPECT_TRUE(marked.missing.empty());
  const auto& g = marked.runs[0].glyphs;
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].text + g[1].text, QStringLiteral("q\u0301"));
  // The mark sits over the base, not after it.
  EXPECT_LT(g[1].x, marked.width);
}

struct BreakCase {
  const char* name;
  QString text;
  double width; // in widths of "m" at 12 points of Arial
  QStringList lines;
};

TEST_F(TextShaping, LinesBreakAtSpacesAndAfterHyphensKeepingSpaces) {
  const double m = text_length("m", "Arial", 12);
  const std::vector<BreakCase> cases = {
      {"empty text is one empty line", "", 10, {""}},
      {"double and leading spaces stay", "  a  b", 100, {"  a  b"}},
      {"spaces at a break and at the end are not kept", "aaa   bbb  ", 4, {"aaa", "bbb"}},
      {"after a hyphen", "ben-essere", 4, {"ben-", "essere"}},
      {"not after a hyphen that starts a word", "x -5 y", 1.5, {"x", "-5", "y"}},
      {"a long word stands alone", "a incomprensibilmente b", 3, {"a", "incomprensibilmente", "b"}},
      {"paragraphs", "a\n\nb", 10, {"a", "", "b"}},
      {"tabs belong to the word", "a\tb c", 5, {"a\tb", "c"}},
  };
  for (const BreakCase& c : cases) {
    QStringList got;
    for (const LaidLine& l : lay_out_text(c.text, "Arial", 12, c.width * m))
      got.append(l.text);
    EXPECT_EQ(got, c.lines) << c.name;
  }
  // Natural width: no breaks at all.
  EXPECT_EQ(lay_out_text("a b c", "Arial", 12, 0).size(), 1u);
}
