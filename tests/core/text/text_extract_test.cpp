// Words, lines and search over PDFs built here with Helvetica text at known positions.
#include "core/document/document.h"
#include "core/platform/errors.h"
#include "core/text/text_extract.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>
#include <memory>

using text_extract::Hit;
using text_extract::Word;

namespace {

// One text line at baseline (x, y) in PDF space, Helvetica 12.
QString line_at(double x, double y, const QString& text) {
  return QStringLiteral("BT /F1 12 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text);
}

std::unique_ptr<PdfDocument> open(const QList<fixtures::PageSpec>& pages) {
  auto doc = std::make_unique<PdfDocument>();
  doc->open_bytes(fixtures::make_pdf(pages));
  return doc;
}

QStringList texts(const QList<Word>& words) {
  QStringList out;
  for (const Word& w : words)
    out.append(w.text);
  return out;
}

} // namespace

TEST(TextExtract, WordsLinesAndFlippedBoxes) {
  auto docp = open({{300, 400,
                     line_at(50, 350, QStringLiteral("Via Roma 12")) +
                         line_at(50, 320, QStringLiteral("ROSSI, mamma"))}});
  PdfDocument& doc = *docp;
  const QList<Word> words = text_extract::page_words(doc, 0);
  ASSERT_EQ(texts(words), (QStringList{"Via", "Roma", "12", "ROSSI,", "mamma"}));
  const int lines[] = {0, 0, 0, 1, 1};
  const int nums[] = {0, 1, 2, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(words[i].block, 0);
    EXPECT_EQ(words[i].line, lines[i]) << i;
    EXPECT_EQ(words[i].word, nums[i]) << i;
  }
  // Baseline 350 in PDF space is 50 points from the top: the box straddles it, about one
  // font size tall, starting at x = 50.
  const Word& via = words[0];
  EXPECT_NEAR(via.x0, 50, 1.0);
  EXPECT_LT(via.y0, 50);
  EXPECT_GT(via.y1, 50);
  EXPECT_LT(via.y1 - via.y0, 16);
  EXPECT_GT(via.y1 - via.y0, 8);
  EXPECT_LT(via.x1, words[1].x0);
  // The second line lies 30 points lower.
  EXPECT_NEAR(words[3].y0 - via.y0, 30, 0.5);
  EXPECT_EQ(text_extract::word_tuple(via).size(), 8);
  EXPECT_EQ(text_extract::word_tuple(via).at(4).toString(), QStringLiteral("Via"));
}

TEST(TextExtract, EmptyPageAndBadIndex) {
  auto docp = open({{300, 400, {}}});
  PdfDocument& doc = *docp;
  EXPECT_TRUE(text_extract::page_words(doc, 0).isEmpty());
  EXPECT_THROW(text_extract::page_words(doc, 1), ArgumentError);
  EXPECT_TRUE(text_extract::search(doc, QStringLiteral("x")).isEmpty());
  PdfDocument none;
  EXPECT_THROW(text_extract::document_words(none), MorvenaError);
}

TEST(TextExtract, SearchRules) {
  // Page 0: "Via" ends one line and "Roma" starts the next; page 2 has "Via Roma" on one line.
  auto docp = open({{300, 400,
                     line_at(50, 350, QStringLiteral("ROSSI, Via")) +
                         line_at(50, 320, QStringLiteral("Roma mamma"))},
                    {300, 400, {}},
                    {300, 400, line_at(40, 200, QStringLiteral("in Via Roma 3 rossi"))}});
  PdfDocument& doc = *docp;
  const QList<QList<Word>> all = text_extract::document_words(doc);
  ASSERT_EQ(all.size(), 3);
  EXPECT_TRUE(all[1].isEmpty());

  struct Case {
    const char* query;
    QList<int> pages;
  };
  const Case cases[] = {
      {"rossi", {0, 2}},      // case-insensitive, the comma belongs to the word
      {"ma", {0, 0, 2}},      // "Roma" and "mamma", each once
      {"via roma", {2}},      // never across a line
      {"  VIA   ROMA ", {2}}, // extra white space
      {"   ", {}},
      {"", {}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    const QList<Hit> hits = text_extract::search(doc, QString::fromUtf8(c.query));
    QList<int> pages;
    for (const Hit& h : hits)
      pages.append(h.page);
    EXPECT_EQ(pages, c.pages) << c.query;
  }
  // A two-word match's box is the union of both words.
  const QList<Hit> hits = text_extract::search(doc, QStringLiteral("via roma"));
  ASSERT_EQ(hits.size(), 1);
  const QList<Word>& p2 = all[2];
  EXPECT_EQ(hits[0].box, p2[1].box().united(p2[2].box()));
  // Hits within a page come in word order.
  const QList<Hit> ma_hits = text_extract::search(doc, QStringLiteral("ma"));
  ASSERT_EQ(ma_hits.size(), 3);
  EXPECT_LT(ma_hits[0].box.left(), ma_hits[1].box.left());
}

TEST(TextExtract, UnicodeLowerCasing) {
  // An accented capital: PDFium reads code \311 of this font as É.
  auto docp = open({{300, 400, QStringLiteral("BT /F1 12 Tf 50 300 Td (\\311T\\311 Roma) Tj ET")}});
  PdfDocument& doc = *docp;
  const QList<Word> words = text_extract::page_words(doc, 0);
  ASSERT_EQ(words.size(), 2);
  EXPECT_EQ(words[0].text, QString::fromUtf8("ÉTÉ"));
  EXPECT_EQ(text_extract::search(doc, QString::fromUtf8("été")).size(), 1);
  EXPECT_EQ(text_extract::search(doc, QString::fromUtf8("éTé roma")).size(), 1);
  // Accents are not folded: the plain letters do not match.
  EXPECT_TRUE(text_extract::search(doc, QStringLiteral("ete")).isEmpty());
}
