// Search in scripts written without spaces: on a page built here that sets each CJK glyph as
// a word of its own, and on the corpus's Chinese, Japanese and Thai pages. Every hit is
// checked against poppler: the characters pdftotext finds inside the hit's box are exactly
// the ones searched for, and there are as many hits as pdftotext's text holds occurrences.
#include "core/document/document.h"
#include "core/text/text_extract.h"
#include "support/cjk_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using fixtures::ScriptLine;
using text_extract::Hit;
using text_extract::Word;

namespace {

QString without_spaces(QString s) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  return s.remove(ws);
}

// The characters pdftotext finds in `box` (points from the top-left) of page `page` (0-based),
// white space left out. poppler takes a character when its advance meets the crop area and
// its baseline lies in it; the loose boxes of CJK fonts reach into the lines above and below,
// so the area is the box narrowed by 0.3 points at each side (the neighbours touch it) and
// cut to its lower part, where the baseline runs. Coordinates are passed at 720 dpi, to a
// tenth of a point.
QString poppler_text_in(const QString& path, int page, const QRectF& box) {
  const int x = int(std::ceil((box.left() + 0.3) * 10));
  const int w = int(std::floor((box.right() - 0.3) * 10)) - x;
  const int y = int(std::ceil((box.top() + 0.45 * box.height()) * 10));
  const int h = int(std::floor((box.bottom() - 0.1 * box.height()) * 10)) - y;
  QByteArray out;
  const QString p = QString::number(page + 1);
  fixtures::run_program("pdftotext",
                        {"-r", "720", "-f", p, "-l", p, "-x", QString::number(x), "-y",
                         QString::number(y), "-W", QString::number(w), "-H", QString::number(h),
                         path, "-"},
                        &out);
  return without_spaces(QString::fromUtf8(out));
}

// How often `query` (white space left out) occurs, without overlapping, in the lines of
// pdftotext's text of page `page` (0-based), each line with its white space left out.
int poppler_occurrences(const QString& path, int page, const QString& query) {
  QByteArray out;
  const QString p = QString::number(page + 1);
  fixtures::run_program("pdftotext", {"-f", p, "-l", p, path, "-"}, &out);
  const QString needle = without_spaces(query);
  int count = 0;
  for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
    const QString text = without_spaces(line);
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
      ++count;
      at += needle.size() - 1;
    }
  }
  return count;
}

struct PopplerWord {
  QString text;
  QRectF box;
};

// pdftotext's words of the first page with their boxes.
QList<PopplerWord> poppler_words(const QString& path) {
  QByteArray out;
  fixtures::run_program("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"}, &out);
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  QList<PopplerWord> words;
  for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(out)))
    words.append(
        {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
  return words;
}

double distance(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) + std::abs(a.top() - b.top()) +
         std::abs(a.right() - b.right()) + std::abs(a.bottom() - b.bottom());
}

} // namespace

TEST(ScriptSearch, APageSettingEachGlyphAsAWord) {
  const QByteArray pdf = fixtures::script_lines_pdf({
      {QStringLiteral("红军长征"), 350},
      {QStringLiteral("歩行者は右側"), 320},
      {QStringLiteral("第2019年"), 290},
      {QStringLiteral("東京の歩行者天国"), 260, ScriptLine::OneRun},
      {QStringLiteral("mamma Roma"), 230, ScriptLine::Latin},
  });
  QTemporaryDir dir;
  const QString path = dir.filePath("cjk.pdf");
  fixtures::write_file(path, pdf);
  PdfDocument doc;
  doc.open_bytes(pdf);

  // Both readers see the glyphs of the first three lines as words of their own.
  QStringList ours;
  for (const Word& w : text_extract::page_words(doc, 0))
    ours << w.text;
  const QList<PopplerWord> glyphs = poppler_words(path);
  QStringList theirs;
  for (const PopplerWord& w : glyphs)
    theirs << w.text;
  const QStringList expected = QString::fromUtf8("红 军 长 征 歩 行 者 は 右 側 第 2 0 1 9 年 "
                                                 "東京の歩行者天国 mamma Roma")
                                   .split(QLatin1Char(' '));
  ASSERT_EQ(ours, expected);
  ASSERT_EQ(theirs, expected);

  struct Case {
    const char* query;
    QStringList shown; // what poppler finds in each hit's box, in order
  };
  const Case cases[] = {
      {"红军", {"红军"}},
      {"红 军", {"红军"}}, // the glyphs as words, term by term
      {"军长征", {"军长征"}},
      {"歩行者", {"歩行者", "歩行者"}}, // across glyph words, and inside a run
      {"行者", {"行者", "行者"}},
      {"歩行者 は", {"歩行者は"}},
      {"2019年", {"2019年"}}, // the term holds Han: it runs across the digits too
      {"2019", {}},           // digits alone keep whole-word matching
      {"征歩", {}},           // never across a line
      {"京の歩", {"京の歩"}},
      {"天国", {"天国"}},
      {"ma", {"mamma", "Roma"}}, // Latin words as before: once each, the whole word
  };
  for (const Case& c : cases) {
    const QString query = QString::fromUtf8(c.query);
    SCOPED_TRACE(query.toStdString());
    const QList<Hit> hits = text_extract::search(doc, query);
    ASSERT_EQ(hits.size(), c.shown.size());
    for (qsizetype i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].page, 0);
      EXPECT_EQ(poppler_text_in(path, 0, hits[i].box), c.shown[i]);
      // On the glyph-per-word lines the box is the union of poppler's boxes of those glyphs.
      QRectF glyph_union;
      QString glyph_text;
      for (const PopplerWord& g : glyphs)
        if (g.text.size() == 1 && hits[i].box.contains(g.box.center())) {
          glyph_union = glyph_union.united(g.box);
          glyph_text += g.text;
        }
      if (glyph_text == c.shown[i])
        EXPECT_LT(distance(glyph_union, hits[i].box), 0.1);
    }
  }
  // Inside a run the box is the characters', not the run's.
  const QList<Hit> run = text_extract::search(doc, QString::fromUtf8("天国"));
  ASSERT_EQ(run.size(), 1);
  const Word whole = text_extract::page_words(doc, 0).at(16);
  EXPECT_NEAR(run[0].box.right(), whole.x1, 0.01);
  EXPECT_NEAR(run[0].box.width(), whole.box().width() / 4, 0.01);
}

TEST(ScriptSearch, CorpusPagesMatchPopplersCharacters) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  struct Case {
    const char* file;
    const char* query;
    int at_least; // hits the page is known to hold
  };
  const Case cases[] = {
      {"text/chinese-traditional.pdf", "姓名", 1},  {"text/chinese-traditional.pdf", "中文", 1},
      {"text/japanese-acrobat.pdf", "端子", 7},     {"text/japanese-acrobat.pdf", "絶縁電線", 5},
      {"text/japanese-acrobat.pdf", "ケーブル", 1}, {"text/japanese-acrobat.pdf", "０．７５", 1},
      {"text/multilang-hello.pdf", "世界", 2},      {"text/multilang-hello.pdf", "ちは世", 1},
      {"text/multilang-hello.pdf", "ชาวโลก", 1},
  };
  for (const Case& c : cases) {
    const QString query = QString::fromUtf8(c.query);
    const QString path = corpus + QLatin1Char('/') + QString::fromLatin1(c.file);
    SCOPED_TRACE((QString::fromLatin1(c.file) + QLatin1Char(' ') + query).toStdString());
    PdfDocument doc;
    doc.open_pdf(path, {});
    const QList<Hit> hits = text_extract::search(doc, query);
    EXPECT_GE(hits.size(), c.at_least);
    EXPECT_EQ(hits.size(), poppler_occurrences(path, 0, query));
    for (const Hit& h : hits) {
      EXPECT_EQ(h.page, 0);
      EXPECT_EQ(poppler_text_in(path, h.page, h.box), query);
    }
  }
}
