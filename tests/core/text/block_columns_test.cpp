// Blocks as the eye sees them: an indented first line starts a paragraph, a heading is its own
// block, a click returns the block the page's list holds, the right limit never cuts into the
// block, justified columns are recognised and word spaces are kept. Built pages, and
// tracemonkey's two justified columns when the shared corpus is present.
#include "core/text/block_rewrite.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray lines_page(const QList<std::tuple<double, double, QString>>& lines) {
  QString content;
  for (const auto& [x, y, text] : lines)
    content += QStringLiteral("BT /F1 10 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text);
  return fixtures::make_pdf({{400, 500, content.toLatin1(), {}}});
}

QRectF box_of(const QVariantMap& block) {
  const QVariantList b = block.value(QStringLiteral("bbox")).toList();
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// Every block of the page is what a click on each of its lines returns; its right limit is
// not left of its own right edge.
void expect_clicks_agree(const QByteArray& pdf, int page) {
  const QVariantList blocks = text_edit::page_block_records(pdf, page);
  ASSERT_FALSE(blocks.isEmpty());
  for (const QVariant& bv : blocks) {
    const QVariantMap block = bv.toMap();
    EXPECT_GE(block.value(QStringLiteral("right_limit")).toDouble(), box_of(block).right() - 1e-6);
    for (const QVariant& lv : block.value(QStringLiteral("lines")).toList()) {
      const QVariantList lb = lv.toMap().value(QStringLiteral("bbox")).toList();
      const QPointF centre((lb[0].toDouble() + lb[2].toDouble()) / 2,
                           (lb[1].toDouble() + lb[3].toDouble()) / 2);
      const std::optional<QVariantMap> clicked =
          text_edit::find_block_at(pdf, page, centre.x(), centre.y());
      ASSERT_TRUE(clicked.has_value());
      EXPECT_EQ(box_of(*clicked), box_of(block))
          << block.value(QStringLiteral("edit_text")).toString().left(60).toStdString();
    }
  }
}

} // namespace

TEST(BlockColumns, AnIndentedLineStartsAParagraphAtTheSamePitch) {
  const QByteArray pdf = lines_page({
      {60, 450, "An indented first line opens this paragraph"},
      {40, 438, "of three lines that all share one pitch, and"},
      {40, 426, "it ends here."},
      {60, 414, "The next paragraph is indented the same way"},
      {40, 402, "and it follows at the very same distance."},
  });
  const QVariantList blocks = text_edit::page_block_records(pdf, 0);
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0].toMap().value("edit_text").toString(),
            "An indented first line opens this paragraph\nof three lines that all share one pitch, "
            "and\nit ends here.");
  EXPECT_EQ(blocks[1].toMap().value("lines").toList().size(), 2);
  expect_clicks_agree(pdf, 0);
}

TEST(BlockColumns, AShortHeadingAboveDoesNotNarrowTheBlock) {
  // The heading is the column's other line; the list item below is wider than it.
  const QByteArray pdf = lines_page({
      {40, 450, "Short"},
      {40, 420, "- an item that is much wider than the heading"},
      {40, 408, "- and a second item of the same list!"},
  });
  expect_clicks_agree(pdf, 0);
}

TEST(BlockColumns, TracemonkeyColumnsAreJustifiedParagraphsWithTheirSpaces) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  const QByteArray pdf =
      fixtures::read_file(QDir(corpus).filePath(QStringLiteral("text/tracemonkey-paper.pdf")));
  const QVariantList blocks = text_edit::page_block_records(pdf, 0);
  int justified = 0;
  bool spaced = false;
  for (const QVariant& bv : blocks) {
    const QVariantMap b = bv.toMap();
    const QRectF box = box_of(b);
    // Below the title and the authors the page is set in two columns.
    if (box.top() > 330) {
      EXPECT_FALSE(box.left() < 300 && box.right() > 310) << "across the gutter";
    }
    EXPECT_LE(b.value("lines").toList().size(), 20);
    if (b.value("align").toString() == "justify")
      ++justified;
    spaced = spaced || b.value("edit_text")
                           .toString()
                           .contains("Dynamic languages such as "
                                     "JavaScript, Python");
    EXPECT_FALSE(b.value("edit_text").toString().contains("languagessuch"));
  }
  EXPECT_GE(justified, 6);
  EXPECT_TRUE(spaced);
  expect_clicks_agree(pdf, 0);
}
