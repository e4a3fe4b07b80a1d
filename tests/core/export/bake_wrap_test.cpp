// Line breaking of text boxes, in the function and in the exported page.
#include "bake_test_util.h"

#include "core/fonts/font_metrics.h"
#include "core/fonts/text_shaping.h"
#include "support/required_tools.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using baketest::list;

namespace {

struct WrapCase {
  const char* name;
  QString text;
  double width;
  QStringList lines;
};

TEST(BakeWrap, Cases) {
  const QString key = QStringLiteral("Arial");
  const double space_ab = text_length(QStringLiteral("a b"), key, 12);
  const std::vector<WrapCase> cases = {
      {"empty text is one empty line", "", 100, {""}},
      {"two spaces stay two", "a  b", 100, {"a  b"}},
      {"leading spaces stay, trailing ones drop", "  a b  ", 100, {"  a b"}},
      {"paragraphs and an empty one", "a\n\nb", 100, {"a", "", "b"}},
      {"a line as wide as the width stays", "a b", space_ab, {"a b"}},
      {"a hair narrower breaks", "a b", space_ab - 0.01, {"a", "b"}},
      {"a long word stands alone, unsplit",
       "x incomprensibilmente y",
       20,
       {"x", "incomprensibilmente", "y"}},
      {"breaks at spaces and after hyphens",
       "uno-due-tre quattro",
       30,
       {"uno-", "due-", "tre", "quattro"}},
  };
  for (const WrapCase& c : cases)
    EXPECT_EQ(wrap(c.text, key, 12, c.width), c.lines) << c.name;
}

// Two words whose line measures between 176 and 178 points at size 12.
QString words_between_176_and_178() {
  for (int a = 10; a < 30; ++a)
    for (int b = 10; b < 30; ++b) {
      const QString t = QString(a, 'x') + ' ' + QString(b, 'x');
      const double w = text_length(t, QStringLiteral("Arial"), 12);
      if (w > 176.2 && w < 177.8)
        return t;
    }
  return {};
}

QStringList drawn_lines(const QVariantMap& record) {
  auto doc = baketest::blank_doc(1, 400, 300);
  doc->set_page_items(0, {record});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
  return baketest::page_text(out).split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("\\S"));
}

TEST(BakeWrap, BoxWidthLessTwoOrTheSize) {
  REQUIRE_PROGRAM("pdftotext");
  const QString t = words_between_176_and_178();
  ASSERT_FALSE(t.isEmpty());
  const QStringList words = t.split(' ');
  // 178 wide wraps at 176: the two words part; 180 wide wraps at 178: they stay together.
  EXPECT_EQ(drawn_lines(baketest::textbox(list({10, 10, 188, 40}), t)), words);
  EXPECT_EQ(drawn_lines(baketest::textbox(list({10, 10, 190, 40}), t)), QStringList{t});
  // A 10-point box wraps at the size (12), not at 8: "i i" measures about 8.7.
  ASSERT_GT(text_length("i i", "Arial", 12), 8.0);
  EXPECT_EQ(drawn_lines(baketest::textbox(list({10, 10, 20, 40}), "i i")), QStringList{"i i"});
}

// Word boxes of pdftotext -bbox: text -> xMin.
QMap<QString, double> word_left_edges(const QByteArray& pdf) {
  const baketest::Tool t = baketest::run_on("pdftotext", {"-bbox", "{}", "-"}, pdf);
  QMap<QString, double> out;
  const QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = word.globalMatch(t.out); it.hasNext();) {
    const auto m = it.next();
    out.insert(m.captured(2), m.captured(1).toDouble());
  }
  return out;
}

TEST(BakeWrap, SpacesAndTabsTakeTheirRoomInTheExport) {
  REQUIRE_PROGRAM("pdftotext");
  auto doc = baketest::blank_doc(1, 400, 300);
  // Left edge of the text at 11 (box at 10, 1-point margin).
  doc->set_page_items(0, {baketest::textbox(list({10, 10, 390, 40}), "  due  spazi\tdopo")});
  const QByteArray out = bake_bytes(*doc, {}, true, nullptr);
  const QMap<QString, double> x = word_left_edges(out);
  ASSERT_TRUE(x.contains("due") && x.contains("spazi") && x.contains("dopo"))
      << QStringList(x.keys()).join(",").toStdString();
  const double space = text_length(" ", "Arial", 12);
  // Two leading spaces, two spaces between the words, the tab to the stop after "spazi".
  EXPECT_NEAR(x["due"], 11 + 2 * space, 0.05);
  EXPECT_NEAR(x["spazi"], 11 + text_length("  due  ", "Arial", 12), 0.05);
  EXPECT_NEAR(x["dopo"], 11 + 2 * TAB_STOP, 0.05);
}

} // namespace
