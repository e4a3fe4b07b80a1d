// Rewrites of text set in columns (a vertical CMap): the new text is written in a column
// again, where the old one was. Checked with poppler (pdftotext's text and word boxes,
// pdffonts' encodings, pdftoppm's picture), mupdf (its vertical lines and picture) and
// PDFium's picture, on a page built here and on the corpus's vertical Japanese.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/text_shaping.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"
#include "core/text/vertical_text.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"
#include "support/required_tools.h"
#include "text_edit_checks.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

using namespace text_edit_checks;

namespace {

// A 200 x 300 page with `text` (of one fallback font) in one column whose pen starts at
// (150, 270), 12 pt, written with the vertical identity CMap.
QByteArray vertical_page(const QString& text) {
  pdfcanvas::Canvas canvas(200, 300);
  // One show operator: the glyphs at the font's own advances, which the vertical CMap then
  // turns into steps down the column.
  const ShapedLine line = shape_line(text, DEFAULT_FONT(), 12, false);
  for (const ShapedRun& run : line.runs) {
    canvas.set_font(pdfcanvas::font_for_file(run.font_file), 12);
    std::vector<pdfcanvas::PlacedGlyph> glyphs;
    for (const ShapedGlyph& g : run.glyphs)
      glyphs.push_back({g.glyph, 150 + g.x, 270, g.text});
    canvas.draw_glyphs(glyphs);
  }
  const QByteArray horizontal = canvas.to_pdf();
  const std::unique_ptr<QPDF> pdf = open_qpdf(horizontal, {});
  for (QPDFObjectHandle font : pdf->getAllObjects())
    if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0"))
      font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-V"));
  return write_qpdf(*pdf);
}

struct Word {
  QRectF box; // points from the top-left corner
  QString text;
};

std::vector<Word> poppler_boxes(const QByteArray& pdf, int page) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
           QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
  static const QRegularExpression re(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  std::vector<Word> out;
  auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) {
    const auto m = it.next();
    out.push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                   m.captured(5)});
  }
  return out;
}

QStringList poppler_encodings(const QByteArray& pdf) {
  fixtures::expect_program(QStringLiteral("pdffonts"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {path});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdffonts (poppler-utils)";
  QStringList out;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cells.size() >= 6)
      out.append(cells.at(cells.size() - 6));
  }
  return out;
}

// mupdf's vertical lines (writing mode 1) of one page (0-based): their characters and boxes
// (points from the top-left corner).
std::vector<Word> mupdf_columns(const QByteArray& pdf, int page) {
  fixtures::expect_program(QStringLiteral("mutool"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start(QStringLiteral("mutool"),
          {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
           QStringLiteral("stext"), QStringLiteral("-o"), QStringLiteral("-"), path,
           QString::number(page + 1)});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "mutool (mupdf-tools)";
  static const QRegularExpression line_re(
      QStringLiteral(
          "<line bbox=\"([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)\" wmode=\"1\"[^>]*>(.*?)</line>"),
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression char_re(QStringLiteral("c=\"&#x([0-9a-fA-F]+);\""));
  std::vector<Word> out;
  auto it = line_re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) {
    const auto m = it.next();
    QString text;
    auto c = char_re.globalMatch(m.captured(5));
    while (c.hasNext()) {
      const char32_t cp = char32_t(c.next().captured(1).toUInt(nullptr, 16));
      text += QString::fromUcs4(&cp, 1);
    }
    out.push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                   text});
  }
  return out;
}

const Word* word_of(const std::vector<Word>& words, const QString& text) {
  for (const Word& w : words)
    if (w.text == text)
      return &w;
  return nullptr;
}

// Rewrites the column under `at` (top-left points) of page `page` (0-based) with `text` and
// checks the result: the new text extracts as one vertical word in the old column, the old
// one is gone, the new font is vertical, and both renderers draw only inside that column.
void check_column_rewrite(const QByteArray& pdf, int page, QPointF at, const QString& old_text,
                          const QString& text, bool own_font = false) {
  const Word* old = nullptr;
  const std::vector<Word> before = poppler_boxes(pdf, page + 1);
  old = word_of(before, old_text);
  ASSERT_TRUE(old) << old_text.toStdString();
  PdfDocument doc;
  doc.open_bytes(pdf);
  const auto span = text_edit::find_span_at(doc, page, at.x(), at.y());
  ASSERT_TRUE(span);
  EXPECT_TRUE(text_edit::font_writes_vertically(doc.snapshot_page(page), 0,
                                                span->value(QStringLiteral("rawfont")).toString()));
  EXPECT_EQ(text_edit::apply_span_edit(doc, page, *span, text).used_original, own_font);
  const QByteArray out = doc.tobytes();
  EXPECT_EQ(qpdf_check(out), 0);

  const std::vector<Word> after = poppler_boxes(out, page + 1);
  EXPECT_FALSE(word_of(after, old_text));
  const Word* now = word_of(after, text);
  ASSERT_TRUE(now) << "new text not extracted as one word";
  const double em = old->box.width();
  // A column: one glyph wide, as tall as its characters, in the old column's place.
  EXPECT_LT(now->box.width(), 1.3 * em);
  EXPECT_GT(now->box.height(), double(text.size() - 1) * em * 0.9);
  EXPECT_NEAR(now->box.center().x(), old->box.center().x(), 0.25 * em);
  EXPECT_NEAR(now->box.top(), old->box.top(), 0.25 * em);
  EXPECT_TRUE(poppler_encodings(out).contains(QStringLiteral("Identity-V")));
  // In the page's own font no font is added.
  if (own_font)
    EXPECT_EQ(poppler_encodings(out), poppler_encodings(pdf));

  // mupdf reads it as a vertical line in the old one's place too.
  const std::vector<Word> old_columns = mupdf_columns(pdf, page),
                          new_columns = mupdf_columns(out, page);
  const Word* old_line = word_of(old_columns, old_text);
  const Word* new_line = word_of(new_columns, text);
  ASSERT_TRUE(old_line && new_line) << "mupdf: no vertical line of the old or the new text";
  EXPECT_FALSE(word_of(new_columns, old_text));
  EXPECT_LT(new_line->box.width(), 1.3 * em);
  EXPECT_NEAR(new_line->box.center().x(), old_line->box.center().x(), 0.25 * em);
  EXPECT_NEAR(new_line->box.top(), old_line->box.top(), 0.25 * em);

  // Drawn, and only in the column (the old and new boxes with an em around them).
  QRectF column = old->box.united(now->box).adjusted(-em, -em, em, em);
  const QImage p0 = poppler_page(pdf, page + 1), p1 = poppler_page(out, page + 1);
  const QImage f0 = pdfium_page(pdf, page), f1 = pdfium_page(out, page);
  EXPECT_EQ(differing_outside(p0, p1, {column}), 0.0);
  EXPECT_EQ(differing_outside(f0, f1, {column}), 0.0);
  const QRect inside = column.toAlignedRect();
  EXPECT_GT(differing_outside(p0.copy(inside), p1.copy(inside), {}), 0.01);
  EXPECT_GT(differing_outside(f0.copy(inside), f1.copy(inside), {}), 0.01);
  const QImage m0 =
      fixtures::mupdf_page_image(pdf, page, 1.0).convertToFormat(QImage::Format_RGB888);
  const QImage m1 =
      fixtures::mupdf_page_image(out, page, 1.0).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(differing_outside(m0, m1, {column}), 0.0);
  EXPECT_GT(differing_outside(m0.copy(inside), m1.copy(inside), {}), 0.01);
}

} // namespace

TEST(VerticalText, BuiltColumnIsRewrittenAsAColumn) {
  const QByteArray pdf = vertical_page(QStringLiteral("たてがきです"));
  ASSERT_EQ(poppler_words(pdf), QStringList{QStringLiteral("たてがきです")});
  check_column_rewrite(pdf, 0, QPointF(150, 60), QStringLiteral("たてがきです"),
                       QStringLiteral("新しい文章だ"));
}

TEST(VerticalText, ColumnInThePagesOwnFontStaysAColumn) {
  // Characters the page's subset has: its own codes, written in place of the old ones.
  const QByteArray pdf = vertical_page(QStringLiteral("たてがきです"));
  check_column_rewrite(pdf, 0, QPointF(150, 60), QStringLiteral("たてがきです"),
                       QStringLiteral("がきです"), true);
  check_column_rewrite(pdf, 0, QPointF(150, 60), QStringLiteral("たてがきです"),
                       QStringLiteral("ですがきてた"), true);
}

TEST(VerticalText, CorpusJapaneseColumnIsRewrittenAsAColumn) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QByteArray pdf = fixtures::read_file(corpus + "/text/japanese-vertical.pdf");
  check_column_rewrite(pdf, 0, QPointF(233, 35), QStringLiteral("あいうえお"),
                       QStringLiteral("かきくけ"));
}

TEST(VerticalText, HorizontalFontsAreNotVertical) {
  const QByteArray pdf = text_edit_checks::subset_pdf({{40, 350, "Hello"}});
  for (const QVariant& s : text_edit::page_span_records(pdf, 0))
    EXPECT_FALSE(text_edit::font_writes_vertically(
        pdf, 0, s.toMap().value(QStringLiteral("rawfont")).toString()));
  EXPECT_FALSE(text_edit::font_writes_vertically(QByteArray("not a pdf"), 0, "F"));
}
