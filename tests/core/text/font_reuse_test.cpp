// The page's own fonts read back for writing: which characters have a drawable code, the
// ligatures and word spaces of TeX's fonts, and whether the program's own Unicode map agrees
// with the page's codes (what the editor's field can show).
#include "core/text/font_reuse.h"
#include "support/pdf_fixtures.h"
#include "text_edit_checks.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(FontReuse, ABuiltSubsetWritesTheLettersItHoldsAndNoOthers) {
  const QByteArray pdf = text_edit_checks::subset_pdf({{40, 300, QStringLiteral("the path"), 14}});
  // The stored name as PDFium reports it, the subset prefix aside.
  std::vector<std::shared_ptr<const text_edit::ReusableFont>> fonts;
  for (const QString& name : {QStringLiteral("LiberationSans"), QStringLiteral("ArialMT")}) {
    fonts = text_edit::page_reusable_fonts(pdf, 0, name);
    if (!fonts.empty())
      break;
  }
  ASSERT_EQ(fonts.size(), 1u);
  const auto& font = *fonts.front();
  EXPECT_TRUE(font.two_byte());
  EXPECT_TRUE(font.encode(QStringLiteral("heat")).has_value());
  EXPECT_FALSE(font.encode(QStringLiteral("Zulu")).has_value()); // Z, u, l: not in the subset
  const auto pieces = font.encode(QStringLiteral("he at"));
  ASSERT_TRUE(pieces.has_value());
  EXPECT_EQ(pieces->size(), 5u);
  for (const auto& p : *pieces)
    EXPECT_GT(p.advance, 0.0);
  EXPECT_TRUE(font.unicode_map_agrees(QStringLiteral("the path")));
  EXPECT_TRUE(text_edit::page_reusable_fonts(pdf, 0, QStringLiteral("NoSuchFont")).empty());
  EXPECT_TRUE(
      text_edit::page_reusable_fonts(QByteArray("not a pdf"), 0, QStringLiteral("X")).empty());
}

TEST(FontReuse, CorpusFontsOfLatexAndWriter) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  const QDir text(QDir(corpus).filePath(QStringLiteral("text")));
  // pdfTeX's Type 1 subset: custom encoding, no /ToUnicode, no space glyph, an "fi" ligature.
  const QByteArray tm = fixtures::read_file(text.filePath(QStringLiteral("tracemonkey-paper.pdf")));
  const auto nimbus = text_edit::page_reusable_fonts(tm, 0, QStringLiteral("NimbusRomNo9L-Regu"));
  ASSERT_EQ(nimbus.size(), 1u);
  EXPECT_EQ(nimbus.front()->family, QStringLiteral("Nimbus Roman No9 L"));
  const auto words = nimbus.front()->encode(QStringLiteral("the first road"));
  ASSERT_TRUE(words.has_value());
  bool ligature = false, gap = false;
  for (const auto& p : *words) {
    ligature = ligature || p.length == 2;
    gap = gap || !p.code.has_value();
  }
  EXPECT_TRUE(ligature); // "fi" in one code
  EXPECT_TRUE(gap);      // the spaces as gaps
  EXPECT_TRUE(nimbus.front()->unicode_map_agrees(QStringLiteral("road")));
  // Writer's TrueType subset: codes of its own, /ToUnicode gives their text.
  const QByteArray pk = fixtures::read_file(text.filePath(QStringLiteral("pdkids-writer-55p.pdf")));
  const auto gothic = text_edit::page_reusable_fonts(pk, 2, QStringLiteral("CenturyGothic"));
  ASSERT_EQ(gothic.size(), 1u);
  EXPECT_TRUE(gothic.front()->encode(QStringLiteral("road to safety")).has_value());
  EXPECT_FALSE(gothic.front()->unicode_map_agrees(QStringLiteral("road to safety")));
}
