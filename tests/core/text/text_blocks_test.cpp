// Paragraph blocks and lists recognised on pages built here with known lines: paragraphs at a
// regular pitch, a justified paragraph, a centred title, two columns, a two-level bulleted list
// and a numbered one. Also the corpus documents, when the shared corpus is present.
#include "core/document/document.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_blocks.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct L {
  double x, y; // baseline start, PDF space (y up)
  QString text;
  double size = 12;
};

// Helvetica lines, one text object each, on a 400 x 500 page. Strings use PDF escapes.
QByteArray page_of(const QList<L>& lines, double w = 400, double h = 500) {
  QString content;
  for (const L& l : lines)
    content += QStringLiteral("BT /F1 %1 Tf %2 %3 Td (%4) Tj ET\n")
                   .arg(l.size)
                   .arg(l.x)
                   .arg(l.y)
                   .arg(l.text);
  return fixtures::make_pdf({{w, h, content}});
}

QVariantMap block_at(const QByteArray& pdf, double x, double y) {
  const std::optional<QVariantMap> b = text_edit::find_block_at(pdf, 0, x, y);
  return b ? *b : QVariantMap{};
}

QStringList line_texts(const QVariantMap& block) {
  QStringList out;
  for (const QVariant& l : block.value(QStringLiteral("lines")).toList())
    out.append(l.toMap().value(QStringLiteral("text")).toString());
  return out;
}

// Two paragraphs of three lines 14 points apart, separated by an empty line; the last line of
// each is short. A heading 22 points above the first.
QByteArray two_paragraphs() {
  return page_of({
      {40, 472, "Heading"},
      {40, 450, "The first paragraph runs over three lines of"},
      {40, 436, "text that fill the column from the left edge"},
      {40, 422, "to the end."},
      {40, 394, "A second paragraph follows after an empty"},
      {40, 380, "line and is a block of its own on this page"},
      {40, 366, "as well."},
  });
}

TEST(TextBlocks, ParagraphsSplitAtAnEmptyLineAndAHeadingIsABlockOfItsOwn) {
  const QByteArray pdf = two_paragraphs();
  // Second line of the first paragraph: a normal pitch is accepted first, the heading is out.
  const QVariantMap second = block_at(pdf, 60, 500 - 440);
  EXPECT_EQ(line_texts(second),
            (QStringList{"The first paragraph runs over three lines of",
                         "text that fill the column from the left edge", "to the end."}));
  EXPECT_EQ(second.value("mode").toString(), "paragraph");
  EXPECT_EQ(second.value("align").toString(), "left");
  EXPECT_NEAR(second.value("line_h").toDouble(), 14.0, 0.01);
  EXPECT_NEAR(second.value("first_baseline").toDouble(), 50.0, 0.01);
  EXPECT_EQ(second.value("gaps").toList().size(), 2);
  // First line: the same block, whichever of its lines is clicked; the heading, further from
  // the paragraph than its lines are from each other, is a block of its own.
  const QVariantMap first = block_at(pdf, 60, 500 - 454);
  EXPECT_EQ(line_texts(first), line_texts(second));
  EXPECT_EQ(line_texts(block_at(pdf, 60, 500 - 476)), QStringList{"Heading"});
  // The second paragraph is a block of its own.
  const QVariantMap other = block_at(pdf, 60, 500 - 384);
  EXPECT_EQ(line_texts(other).size(), 3);
  EXPECT_EQ(other.value("edit_text").toString(),
            "A second paragraph follows after an empty\nline and is a block of its own on this "
            "page\nas well.");
  EXPECT_EQ(text_edit::page_block_records(pdf, 0).size(), 3);
}

TEST(TextBlocks, EveryPageInOneReadingGivesWhatEachPageGives) {
  const QByteArray pdf = fixtures::make_pdf(
      {{400, 500, "BT /F1 12 Tf 40 450 Td (Only line) Tj ET\n", {}},
       {400, 500, {}, {}},
       {300, 400, "BT /F1 12 Tf 40 350 Td (One) Tj ET BT /F1 12 Tf 40 336 Td (Two) Tj ET\n", {}}});
  const QList<QVariantList> all = text_edit::document_block_records(pdf);
  ASSERT_EQ(all.size(), 3);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(all[p], text_edit::page_block_records(pdf, p)) << p;
  EXPECT_EQ(all[0].size(), 1);
  EXPECT_TRUE(all[1].isEmpty());
  EXPECT_EQ(all[2].first().toMap().value("edit_text").toString(), "One\nTwo");
}

TEST(TextBlocks, AClickWithinOnePointOfALineFindsItFartherAwayNothing) {
  const QByteArray pdf = two_paragraphs();
  const QVariantMap b = block_at(pdf, 60, 500 - 440);
  const QVariantList box = b.value("lines").toList().at(0).toMap().value("bbox").toList();
  const double bottom = box[3].toDouble();
  EXPECT_FALSE(block_at(pdf, 60, bottom + 0.8).isEmpty());
  EXPECT_TRUE(block_at(pdf, 390, 10).isEmpty());
  EXPECT_FALSE(text_edit::find_block_at(pdf, 3, 60, 60).has_value());
}

// Widths of Helvetica lines at `size`, as PDFium measures them on a page.
QList<double> widths_of(const QStringList& texts, double size) {
  QList<L> lines;
  for (qsizetype k = 0; k < texts.size(); ++k)
    lines.append({40, 450 - 30 * double(k), texts[k], size});
  QList<double> out;
  for (const QVariant& s : text_edit::page_span_records(page_of(lines), 0)) {
    const QVariantList b = s.toMap().value("bbox").toList();
    out.append(b[2].toDouble() - b[0].toDouble());
  }
  return out;
}

// A paragraph set justified (word spacing stretches every row but the last to one width).
QByteArray justified_paragraph() {
  const QStringList texts{"Justified text fills each row", "from the left edge to the",
                          "right one."};
  const QList<double> w = widths_of(texts, 12);
  QString content;
  for (qsizetype k = 0; k < texts.size(); ++k) {
    const double spaces = double(texts[k].count(' '));
    const double tw = k + 1 < texts.size() ? (200 - w[k]) / spaces : 0;
    content += QStringLiteral("BT /F1 12 Tf %1 Tw 40 %2 Td (%3) Tj ET\n")
                   .arg(tw)
                   .arg(450 - 14 * double(k))
                   .arg(texts[k]);
  }
  return fixtures::make_pdf({{400, 500, content}});
}

QByteArray centred_title() {
  const QStringList texts{"A Centred Title", "with a longer second line"};
  const QList<double> w = widths_of(texts, 14);
  return page_of({{200 - w[0] / 2, 450, texts[0], 14}, {200 - w[1] / 2, 432, texts[1], 14}});
}

TEST(TextBlocks, JustifiedCentredAndSingleLineBlocks) {
  const QVariantMap j = block_at(justified_paragraph(), 50, 500 - 454);
  EXPECT_EQ(j.value("align").toString(), "justify");
  EXPECT_EQ(j.value("mode").toString(), "paragraph");
  EXPECT_EQ(j.value("lines").toList().size(), 3);

  const QVariantMap c = block_at(centred_title(), 200, 500 - 454);
  EXPECT_EQ(c.value("align").toString(), "center");

  const QVariantMap o = block_at(page_of({{40, 450, "Alone"}}), 45, 500 - 454);
  EXPECT_EQ(o.value("align").toString(), "left");
  EXPECT_EQ(o.value("mode").toString(), "paragraph");
  EXPECT_NEAR(o.value("line_h").toDouble(), 15.0, 0.01);
}

TEST(TextBlocks, TwoColumnsStayApartAndTextBesideSetsTheRightLimit) {
  const QByteArray pdf = page_of({
      {40, 450, "Left column line one"},
      {220, 450, "Right column line one"},
      {40, 436, "Left column line two"},
      {220, 436, "Right column line two"},
  });
  const QVariantMap left = block_at(pdf, 50, 500 - 454);
  EXPECT_EQ(line_texts(left), (QStringList{"Left column line one", "Left column line two"}));
  EXPECT_NEAR(left.value("right_limit").toDouble(), 220 - 6, 1.5);
  const QVariantMap right = block_at(pdf, 230, 500 - 454);
  EXPECT_EQ(line_texts(right), (QStringList{"Right column line one", "Right column line two"}));
  EXPECT_GT(right.value("left_limit").toDouble(), 150);
  EXPECT_LT(right.value("left_limit").toDouble(), 220);
}

TEST(TextBlocks, LinesSideBySideInOneRowStayOutOfTheBlockAbove) {
  // Two labels 0.86 points apart in height, too far apart to be one line, under a wide line.
  const QByteArray pdf = page_of({
      {40, 450, "A wide line running over both of the labels"},
      {40, 436, "left label"},
      {200, 436.86, "right label"},
  });
  EXPECT_EQ(line_texts(block_at(pdf, 50, 500 - 454)),
            QStringList{"A wide line running over both of the labels"});
  for (const QVariant& b : text_edit::page_block_records(pdf, 0)) {
    const QStringList texts = line_texts(b.toMap());
    EXPECT_FALSE(texts.contains("left label") && texts.contains("right label"));
  }
}

TEST(TextBlocks, TwoLevelBulletedListWithWrappedItems) {
  // "-" bullets at 40, deeper "*" bullets at 60; one item wraps onto a continuation line.
  const QByteArray pdf = page_of({
      {40, 450, "- First item that wraps"},
      {52, 436, "onto a second line"},
      {40, 422, "- Second item"},
      {60, 408, "* Deeper item"},
      {60, 394, "* Another deeper item"},
      {40, 380, "- Last item"},
  });
  const QVariantMap b = block_at(pdf, 50, 500 - 426);
  EXPECT_EQ(b.value("mode").toString(), "list");
  const QVariantMap list = b.value("list").toMap();
  const QVariantList levels = list.value("levels").toList();
  ASSERT_EQ(levels.size(), 2);
  EXPECT_NEAR(levels[0].toMap().value("bullet_x").toDouble(), 40, 1.0);
  EXPECT_NEAR(levels[1].toMap().value("bullet_x").toDouble(), 60, 1.0);
  EXPECT_EQ(levels[0].toMap().value("bullet").toString(), "-");
  EXPECT_EQ(levels[1].toMap().value("bullet").toString(), "*");
  EXPECT_GT(levels[0].toMap().value("text_x").toDouble(), 40);
  EXPECT_EQ(b.value("edit_text").toString(), "- First item that wraps onto a second line\n"
                                             "- Second item\n"
                                             "    * Deeper item\n"
                                             "    * Another deeper item\n"
                                             "- Last item");
}

TEST(TextBlocks, LineBullets) {
  const QList<std::pair<QString, QString>> cases = {
      {"1. First", "1."},
      {"12) Twelfth", "12)"},
      {"1.5 is a number", ""},
      {"  \u2022 dot", "\u2022"},
      {"-", "-"},
      {"-dash", ""},
      {"1234. too long", ""},
      {"\uFFFD glyph", "\uFFFD"},
      {"plain", ""},
  };
  for (const auto& [text, bullet] : cases)
    EXPECT_EQ(text_edit::line_bullet(text), bullet) << text.toStdString();
}

TEST(TextBlocks, NumberedListIsAList) {
  const QByteArray pdf = page_of({{40, 450, "1. One"}, {40, 436, "2. Two"}, {40, 422, "3. Three"}});
  const QVariantMap b = block_at(pdf, 45, 500 - 440);
  EXPECT_EQ(b.value("mode").toString(), "list");
  EXPECT_EQ(b.value("list").toMap().value("default_bullet").toString(), "1.");
  EXPECT_EQ(b.value("edit_text").toString(), "1. One\n2. Two\n3. Three");
}

// The shared corpus, when present: no block spans two columns or a table cell beside it.
QString corpus_file(const QString& needle) {
  const QString root = fixtures::corpus_dir();
  const QDir dir(root + QStringLiteral("/text"));
  if (root.isEmpty() || !dir.exists())
    return {};
  for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
    if (name.contains(needle, Qt::CaseInsensitive))
      return dir.filePath(name);
  return {};
}

// No block of these corpus pages takes lines from both columns, nor two lines side by side
// (table cells and figure labels beside each other stay in separate blocks).
TEST(TextBlocks, CorpusBlocksKeepToOneColumnAndOneCell) {
  // The column files name where their columns end and begin (x of the gutter's two sides);
  // LaTeX's two-column page sets both columns on the same baselines.
  const struct {
    QString needle;
    QList<int> pages;
    double left_end = 0, right_start = 0; // 0: one column
  } files[] = {{"tracemonkey", {0, 1, 3}, 300, 312},
               {"latex-multicolumn", {0, 1}, 305, 305},
               {"word2010-tables", {0}},
               {"pdkids-writer", {0, 10, 30}}};
  int checked = 0;
  for (const auto& [needle, pages, left_end, right_start] : files) {
    const QString path = corpus_file(needle);
    if (path.isEmpty())
      continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    for (int page : pages) {
      const QVariantList blocks = text_edit::page_block_records(pdf, page);
      EXPECT_FALSE(blocks.isEmpty()) << needle.toStdString() << " page " << page;
      QSet<QString> listed; // every line in one block only
      for (const QVariant& bv : blocks) {
        const QVariantList lines = bv.toMap().value("lines").toList();
        QList<double> baselines;
        bool left_column = false, right_column = false;
        for (const QVariant& lv : lines) {
          const QVariantMap l = lv.toMap();
          const double base = l.value("baseline").toDouble();
          for (double other : baselines)
            EXPECT_GT(std::abs(other - base), 1.0)
                << needle.toStdString() << " page " << page << ": "
                << l.value("text").toString().toStdString();
          baselines.append(base);
          const QVariantList box = l.value("bbox").toList();
          left_column = left_column || box[2].toDouble() < left_end;
          right_column = right_column || box[0].toDouble() > right_start;
          // Nor is one line made of pieces of both columns with the gutter between them (a
          // line across the page, such as the paper's author lines, has a piece over it).
          bool piece_left = false, piece_right = false, piece_over = false;
          for (const QVariant& sv : l.value("spans").toList()) {
            const QVariantList sb = sv.toMap().value("bbox").toList();
            piece_left = piece_left || sb[2].toDouble() < left_end;
            piece_right = piece_right || sb[0].toDouble() > right_start;
            piece_over =
                piece_over || (sb[0].toDouble() <= right_start && sb[2].toDouble() >= left_end);
          }
          if (left_end > 0)
            EXPECT_FALSE(piece_left && piece_right && !piece_over)
                << needle.toStdString() << " page " << page << ": one line across the gutter: "
                << l.value("text").toString().left(80).toStdString();
        }
        for (const QVariant& lv : lines) {
          const QVariantMap l = lv.toMap();
          const QString key = QStringLiteral("%1 at %2,%3")
                                  .arg(l.value("text").toString())
                                  .arg(l.value("bbox").toList()[0].toDouble())
                                  .arg(l.value("baseline").toDouble());
          EXPECT_FALSE(listed.contains(key)) << "in two blocks: " << key.toStdString();
          listed.insert(key);
        }
        if (left_end > 0)
          EXPECT_FALSE(left_column && right_column)
              << "page " << page << ": "
              << bv.toMap().value("edit_text").toString().left(80).toStdString();
      }
      ++checked;
    }
  }
  if (checked == 0)
    GTEST_SKIP() << "shared corpus not present";
}

// A three-line paragraph with a word inserted: reflowed, read back by poppler in order, the
// paragraph below untouched and moved by whole lines only.
TEST(BlockRewrite, ReflowedParagraphReadsBackInOrder) {
  const QByteArray pdf = two_paragraphs();
  const QVariantMap block = block_at(pdf, 60, 500 - 440);
  const QString text = "The first paragraph runs over three lines of\ntext that fill the column "
                       "from the very left edge\nto the end.";
  const text_edit::BlockReplacement done = text_edit::replace_block(pdf, 0, block, text);
  EXPECT_EQ(done.way, "reflow");
  EXPECT_EQ(done.lines_before, 3);
  EXPECT_GE(done.lines_after, 3);
  QString words;
  for (const QVariant& b : text_edit::page_block_records(done.bytes, 0))
    words += b.toMap().value("edit_text").toString() + "\n";
  EXPECT_TRUE(words.simplified().contains("from the very left edge to the end."))
      << words.toStdString();
  EXPECT_TRUE(words.contains("A second paragraph follows")) << words.toStdString();
}

TEST(BlockRewrite, ListRenumbersAndKeepsLevels) {
  const QByteArray pdf = page_of({{40, 450, "1. One"}, {40, 436, "2. Two"}, {40, 422, "3. Three"}});
  const QVariantMap block = block_at(pdf, 45, 500 - 440);
  const text_edit::BlockReplacement done =
      text_edit::replace_block(pdf, 0, block, "1. One\n2. Two\n    7. Deeper\n3. Three");
  EXPECT_EQ(done.way, "list");
  QString all;
  for (const QVariant& b : text_edit::page_block_records(done.bytes, 0))
    all += b.toMap().value("edit_text").toString() + "\n";
  // The typed 7 is renumbered 1 on the deeper level; the shallower one goes on with 3.
  EXPECT_EQ(all.simplified(), "1. One 2. Two 1. Deeper 3. Three") << all.toStdString();
}

TEST(BlockRewrite, BadInputGivesAClearResult) {
  const QByteArray pdf = two_paragraphs();
  const QVariantMap block = block_at(pdf, 60, 500 - 384);
  // Tabs and control characters: no broken page.
  const text_edit::BlockReplacement done =
      text_edit::replace_block(pdf, 0, block, QString("Tab\there and a bell\a and \x01 end"));
  QString all;
  for (const QVariant& b : text_edit::page_block_records(done.bytes, 0))
    all += b.toMap().value("edit_text").toString() + "\n";
  EXPECT_TRUE(all.contains("Tab here and a bell and end")) << all.toStdString();
}

} // namespace
