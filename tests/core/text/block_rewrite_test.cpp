// Block rewrites read back with readers others wrote: poppler's words and line boxes in
// reading order, renders of PDFium and pdftoppm outside the block and in the region that moved,
// qpdf's check. Fixtures are written here with known paragraphs in Helvetica and its bold and
// oblique faces, or in an embedded subset.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/errors.h"
#include "core/text/block_plan.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"
#include "support/required_tools.h"
#include "text_edit_checks.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

using namespace text_edit_checks;

namespace {

// One page whose content may use /F1 Helvetica, /F2 Helvetica-Bold and /F3 Helvetica-Oblique.
QByteArray three_font_page(const QString& content, double w = 400, double h = 500) {
  QPDF pdf;
  pdf.emptyPDF();
  const QString dict =
      QStringLiteral("<< /Type /Page /MediaBox [0 0 %1 %2] /Resources << /Font << "
                     "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                     "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
                     "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >> "
                     ">> >> >>")
          .arg(w)
          .arg(h);
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(dict.toStdString()));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  auto buf = writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
}

QString line(double x, double y, const QString& text, const QString& font = "F1",
             double size = 12) {
  return QStringLiteral("BT /%1 %2 Tf %3 %4 Td (%5) Tj ET\n")
      .arg(font)
      .arg(size)
      .arg(x)
      .arg(y)
      .arg(text);
}

QVariantMap block_at(const QByteArray& pdf, double x, double y) {
  const std::optional<QVariantMap> b = text_edit::find_block_at(pdf, 0, x, y);
  return b ? *b : QVariantMap{};
}

QRectF box_of(const QVariant& v) {
  const QVariantList b = v.toList();
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

QStringList words_of(const QString& text) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  return text.split(ws, Qt::SkipEmptyParts);
}

struct PopplerLine {
  double x0 = 0, x1 = 0, y0 = 0;
  QString text;
};

// pdftotext -bbox-layout's lines of page 1, in reading order (x from the advance widths).
QList<PopplerLine> poppler_lines(const QByteArray& pdf) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  f.close();
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), path, QStringLiteral("-")});
  p.waitForFinished(60000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression line_re(
      QStringLiteral(
          "<line xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>(.*?)</line>"),
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression word_re(QStringLiteral("<word[^>]*>([^<]*)</word>"));
  QList<PopplerLine> out;
  for (auto it = line_re.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    PopplerLine l{m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(), {}};
    QStringList words;
    for (auto w = word_re.globalMatch(m.captured(4)); w.hasNext();)
      words.append(w.next().captured(1));
    l.text = words.join(QLatin1Char(' '));
    out.append(l);
  }
  return out;
}

// pdftotext's words of page 1 inside `window` (page points from the top-left corner).
QStringList poppler_words_in(const QByteArray& pdf, const QRect& window) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  f.close();
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {"-x", QString::number(window.x()), "-y", QString::number(window.y()), "-W",
           QString::number(window.width()), "-H", QString::number(window.height()), path, "-"});
  p.waitForFinished(60000);
  return words_of(QString::fromUtf8(p.readAllStandardOutput()));
}

// The share of pixels of `rect` (page points) in `a` that differ by more than 32 in a channel
// from the same rectangle moved `dy` points down in `b`. Both images at 1 px/pt.
double differing_moved(const QImage& a, const QImage& b, const QRect& rect, int dy) {
  int differing = 0, total = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (!a.valid(x, y) || !b.valid(x, y + dy))
        continue;
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y + dy);
      ++total;
      if (std::abs(p.red() - q.red()) > 32 || std::abs(p.green() - q.green()) > 32 ||
          std::abs(p.blue() - q.blue()) > 32)
        ++differing;
    }
  return total ? double(differing) / total : 1.0;
}

// Helvetica widths as PDFium measures them (tight boxes), to justify a fixture with Tw.
QList<double> widths_of(const QStringList& texts, double size) {
  QString content;
  for (qsizetype k = 0; k < texts.size(); ++k)
    content += line(40, 450 - 30 * double(k), texts[k], "F1", size);
  QList<double> out;
  for (const QVariant& s : text_edit::page_span_records(three_font_page(content), 0))
    out.append(box_of(s.toMap().value("bbox")).width());
  return out;
}

// Four rows justified with word spacing to 200 points, or left as they are; a line below.
QByteArray four_rows(bool justified) {
  const QStringList texts{"Justified text fills each row of", "this column from the left edge",
                          "to the right one with spaces", "set wider."};
  const QList<double> w = widths_of(texts, 12);
  QString content;
  for (qsizetype k = 0; k < texts.size(); ++k) {
    const double tw =
        justified && k + 1 < texts.size() ? (200 - w[k]) / double(texts[k].count(' ')) : 0;
    content += QStringLiteral("BT /F1 12 Tf %1 Tw 40 %2 Td (%3) Tj ET\n")
                   .arg(tw)
                   .arg(450 - 14 * double(k))
                   .arg(texts[k]);
  }
  content += line(40, 300, "Below the paragraph");
  return three_font_page(content);
}

TEST(BlockRewrite, MatchedCharactersKeepTheirStyles) {
  struct Case {
    const char* name;
    QString old_text;
    QList<text_edit::StyleRef> old_styles;
    QString new_text;
    QList<text_edit::StyleRef> expected;
  };
  const Case cases[] = {
      {"replaced stretch", "abcXdef", {0, 0, 0, 1, 2, 2, 2}, "abcYYdef", {0, 0, 0, 1, 1, 2, 2, 2}},
      {"inserted after", "ab cd", {0, 0, 0, 1, 1}, "ab new cd", {0, 0, 0, 0, 0, 0, 0, 1, 1}},
      // Only one of two swapped words can be matched: the earlier in the old text.
      {"swapped words", "one two", {0, 0, 0, 0, 1, 1, 1}, "two one", {0, 0, 0, 0, 0, 0, 0}},
      {"all new", "abc", {2, 2, 2}, "xyz", {2, 2, 2}},
      {"repeats", "aaab", {0, 1, 2, 3}, "aab", {1, 2, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_edit::carry_styles(c.old_text, c.old_styles, c.new_text), c.expected) << c.name;
}

TEST(BlockRewrite, ARewrittenRowStartsWhereTheOldOneStarted) {
  // Independent lines (an address); "B" and "l" stand well right of their origins.
  const QByteArray pdf =
      three_font_page(line(40, 450, "Bianchi Mario") + line(40, 436, "laboratorio 4") +
                      line(40, 422, "Bologna, Italia e altrove ancora"));
  const QVariantMap block = block_at(pdf, 45, 500 - 454);
  ASSERT_EQ(block.value("mode").toString(), "lines");
  const text_edit::BlockReplacement done = text_edit::replace_block(
      pdf, 0, block, "Bianchi Mario\nlaboratorio 12\nBologna, Italia e altrove ancora");
  EXPECT_EQ(done.way, "rows");
  for (const PopplerLine& l : poppler_lines(done.bytes))
    EXPECT_NEAR(l.x0, 40, 0.05) << l.text.toStdString();
}

// The longest row must still fit its column: the block's box is narrower than the rows'
// advances by the glyphs' side bearings.
TEST(BlockRewrite, UnchangedTextKeepsTheRowsWhereTheyWere) {
  {
    const QByteArray pdf = four_rows(false);
    const QVariantMap block = block_at(pdf, 50, 500 - 454);
    const text_edit::BlockReplacement done =
        text_edit::replace_block(pdf, 0, block, block.value("edit_text").toString());
    EXPECT_EQ(done.way, "reflow");
    EXPECT_EQ(poppler_words(done.bytes), poppler_words(pdf));
    // The same rows, starting where they did.
    const QVariantMap again = block_at(done.bytes, 50, 500 - 454);
    EXPECT_EQ(again.value("edit_text").toString().toStdString(),
              block.value("edit_text").toString().toStdString());
    const QVariantList before = block.value("lines").toList();
    const QVariantList after = again.value("lines").toList();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
      EXPECT_NEAR(box_of(after[k].toMap().value("bbox")).left(),
                  box_of(before[k].toMap().value("bbox")).left(), 0.1);
      EXPECT_NEAR(after[k].toMap().value("baseline").toDouble(),
                  before[k].toMap().value("baseline").toDouble(), 0.01);
    }
  }
}

TEST(BlockRewrite, JustifiedParagraphStaysFlushToBothEdges) {
  const QByteArray pdf = four_rows(true);
  const QVariantMap block = block_at(pdf, 50, 500 - 436);
  ASSERT_EQ(block.value("align").toString(), "justify");
  ASSERT_EQ(block.value("mode").toString(), "paragraph");
  const double right = box_of(block.value("bbox")).right();

  const QString text = "Justified text fills every single row of this column from the left "
                       "edge to the right one with spaces set wider, and on a new line\n\n"
                       "A second paragraph of two rows whose last row is left as it is.";
  const text_edit::BlockReplacement done = text_edit::replace_block(pdf, 0, block, text);
  EXPECT_EQ(done.way, "reflow");
  EXPECT_EQ(qpdf_check(done.bytes), 0);
  EXPECT_EQ(poppler_words(done.bytes), words_of(text) + words_of("Below the paragraph"));

  // Every row but the last of each paragraph ends on the block's right edge.
  const QList<PopplerLine> lines = poppler_lines(done.bytes);
  QList<PopplerLine> rows;
  for (const PopplerLine& l : lines)
    if (l.text != "Below the paragraph")
      rows.append(l);
  ASSERT_GE(rows.size(), 5);
  int flush = 0;
  for (qsizetype k = 0; k < rows.size(); ++k) {
    const bool last = k + 1 == rows.size() || rows[k].text.endsWith("new line");
    EXPECT_NEAR(rows[k].x0, 40, 0.5) << rows[k].text.toStdString();
    if (last) {
      EXPECT_LT(rows[k].x1, right - 10) << rows[k].text.toStdString();
    } else {
      EXPECT_NEAR(rows[k].x1, right, 0.5) << rows[k].text.toStdString();
      ++flush;
    }
  }
  EXPECT_GE(flush, 3);
  // PDFium reads the first paragraph back as justified too.
  EXPECT_EQ(block_at(done.bytes, 50, 500 - 454).value("align").toString(), "justify");
}

// A heading, a paragraph with a bold and an oblique word, a second paragraph and a rule close
// below it, a wide white band and a footer.
QByteArray styled_page() {
  return three_font_page(
      line(40, 470, "Heading") +
      "BT /F1 12 Tf 40 440 Td (The first paragraph has a ) Tj /F2 12 Tf (bold) Tj "
      "/F1 12 Tf ( word and) Tj ET\n" +
      "BT /F1 12 Tf 40 426 Td (an ) Tj /F3 12 Tf (oblique) Tj /F1 12 Tf "
      "( one in the column of this) Tj ET\n" +
      line(40, 412, "page for the test.") + line(40, 384, "A second paragraph below") +
      line(40, 370, "moves down with the rule.") + "q 0.5 w 40 352 m 240 352 l S Q\n" +
      line(40, 60, "Footer stays"));
}

TEST(BlockRewrite, NewTextInReadingOrderStylesKeptAndTheRestRendersUnchanged) {
  const QByteArray pdf = styled_page();
  const QVariantMap block = block_at(pdf, 50, 500 - 444);
  ASSERT_EQ(block.value("lines").toList().size(), 3);
  const QString text = "The first paragraph has a bold word and an oblique one in the column "
                       "of this page for the test, with a few more words added at its end.";
  const text_edit::BlockReplacement done = text_edit::replace_block(pdf, 0, block, text);
  ASSERT_EQ(done.lines_after, 4);
  EXPECT_NEAR(done.shift, 14, 0.01);
  EXPECT_EQ(qpdf_check(done.bytes), 0);
  EXPECT_EQ(poppler_words(done.bytes),
            words_of("Heading") + words_of(text) +
                words_of("A second paragraph below moves down with the rule. Footer stays"));

  // The bold and the oblique word keep their faces; the words around them stay regular.
  QMap<QString, QString> face;
  for (const QVariant& v : text_edit::page_span_records(done.bytes, 0))
    face[v.toMap().value("text").toString().trimmed()] = v.toMap().value("rawfont").toString();
  EXPECT_TRUE(face.value("bold").contains("Bold")) << face.value("bold").toStdString();
  EXPECT_TRUE(face.value("oblique").contains("Italic")) << face.value("oblique").toStdString();
  for (auto it = face.constBegin(); it != face.constEnd(); ++it)
    if (it.key() != "bold" && it.key() != "oblique")
      EXPECT_FALSE(it.value().contains("Bold") || it.value().contains("Italic"))
          << it.key().toStdString();

  // Outside the block and the region that moved nothing changes; that region moved 14 points
  // down whole, the footer below the white band stayed.
  const QRectF old_box = box_of(block.value("bbox"));
  const QRectF grown = old_box.adjusted(-2, -2, 200, 14 + 2);
  const QRect moved(0, int(500 - 398), 400, 500 - 345 - (500 - 398));
  for (const auto& [name, render] :
       {std::pair{"pdfium", &pdfium_page}, std::pair{"poppler", &poppler_page}}) {
    const QImage before = render(pdf, name == std::string("pdfium") ? 0 : 1);
    const QImage after = render(done.bytes, name == std::string("pdfium") ? 0 : 1);
    const QRectF swept(0, moved.top(), 400, moved.height() + 14);
    EXPECT_LE(differing_outside(before, after, {grown, swept}), 0.005) << name;
    EXPECT_LE(differing_moved(before, after, moved, 14), 0.005) << name;
    EXPECT_GT(differing_moved(before, after, moved, 0), 0.01) << name; // it did move
  }
}

TEST(BlockRewrite, FontThatCannotDrawTheNewTextFallsBackAndSaysSo) {
  const QByteArray pdf = subset_pdf({{40, 350, "Paragraph set in an embedded"},
                                     {40, 336, "subset of its own characters"},
                                     {40, 322, "only."}});
  struct Case {
    QString text;
    bool embedded;
  };
  for (const Case& c : {Case{"Paragraph set in an embedded subset of its characters.", true},
                        Case{"Zürich: naïve façade €", false}}) {
    PdfDocument doc;
    doc.open_bytes(pdf);
    const auto block = text_edit::find_block_at(doc, 0, 50, 46);
    ASSERT_TRUE(block);
    const int generation = doc.generation();
    const text_edit::BlockEditResult r = text_edit::apply_block_edit(doc, 0, *block, c.text);
    EXPECT_GT(doc.generation(), generation);
    EXPECT_EQ(r.used_original, c.embedded) << c.text.toStdString();
    ASSERT_FALSE(r.fonts.isEmpty());
    EXPECT_EQ(r.fonts.first().startsWith("embedded:"), c.embedded)
        << r.fonts.join(',').toStdString();
    const QByteArray out = doc.tobytes();
    EXPECT_EQ(qpdf_check(out), 0);
    EXPECT_EQ(poppler_words(out), words_of(c.text));
  }
}

TEST(BlockRewrite, TwoThousandLines) {
  // A block of 2 000 lines on a tall page, one word changed in the middle of it.
  QString content;
  for (int k = 0; k < 2000; ++k)
    content +=
        line(20, 12050 - 6 * k, QStringLiteral("Line %1 of a very long block").arg(k), "F1", 5);
  const QByteArray tall = three_font_page(content, 300, 12100);
  const QVariantMap block = block_at(tall, 30, 50 + 6 * 1000 - 2);
  ASSERT_EQ(block.value("lines").toList().size(), 2000);
  QString text = block.value("edit_text").toString();
  text.replace("Line 1000 of a very long", "Line 1000 of a very tall");
  const text_edit::BlockReplacement done = text_edit::replace_block(tall, 0, block, text);
  EXPECT_EQ(qpdf_check(done.bytes), 0);
  EXPECT_FALSE(done.overflow);
  EXPECT_EQ(text_edit::page_span_records(done.bytes, 0).size(), 2000);
  // pdftotext leaves out the end of a page this tall: it reads the middle through a window.
  EXPECT_EQ(poppler_words_in(done.bytes, QRect(0, 50 + 6 * 999 - 4, 300, 16)),
            words_of("Line 999 of a very long block Line 1000 of a very tall block "
                     "Line 1001 of a very long block"));

  // 2 000 new lines into a short paragraph: with content below that would leave the page,
  // refused with a clear message and nothing changed; with nothing below, written and
  // reported as running off the page.
  const QString many = QStringList(2000, QStringLiteral("One more line")).join('\n');
  for (const bool below : {true, false}) {
    PdfDocument doc;
    doc.open_bytes(three_font_page(line(40, 450, "Short") + line(40, 436, "paragraph") +
                                   (below ? line(40, 30, "Bottom") : QString())));
    const auto small = text_edit::find_block_at(doc, 0, 45, 46);
    ASSERT_TRUE(small);
    const QByteArray before = doc.tobytes();
    if (below) {
      try {
        text_edit::apply_block_edit(doc, 0, *small, many);
        ADD_FAILURE() << "content pushed off the page";
      } catch (const MorvenaError& e) {
        EXPECT_TRUE(e.message().contains("spazio")) << e.message().toStdString();
      }
      EXPECT_EQ(doc.tobytes(), before);
    } else {
      const text_edit::BlockEditResult r = text_edit::apply_block_edit(doc, 0, *small, many);
      EXPECT_TRUE(r.overflow);
      EXPECT_EQ(qpdf_check(doc.tobytes()), 0);
    }
  }
}

TEST(BlockRewrite, TabsAndControlCharacters) {
  const QByteArray paragraph =
      three_font_page(line(40, 450, "A paragraph of two lines that") + line(40, 436, "end here."));
  const QByteArray list =
      three_font_page(line(40, 450, "- The first item") + line(40, 436, "- The second item"));
  struct Case {
    const char* name;
    const QByteArray* pdf;
    QString text;
    QString read_back; // edit texts of the page's blocks, joined
  };
  const Case cases[] = {
      {"tab and bell", &paragraph, QString("Tab\there and a bell\a and \x01 end"),
       "Tab here and a bell and end"},
      {"escape, delete, NUL", &paragraph, QString("Esc\x1b and del\x7f") + QChar(0) + " gone",
       "Esc and del gone"},
      {"leading tab in a list", &list, "- The first item\n\t- A deeper item\n- The second item",
       "- The first item\n    - A deeper item\n- The second item"},
  };
  for (const Case& c : cases) {
    const QVariantMap block = block_at(*c.pdf, 45, 500 - 454);
    const text_edit::BlockReplacement done = text_edit::replace_block(*c.pdf, 0, block, c.text);
    EXPECT_EQ(qpdf_check(done.bytes), 0) << c.name;
    QStringList all;
    for (const QVariant& b : text_edit::page_block_records(done.bytes, 0))
      all.append(b.toMap().value("edit_text").toString());
    EXPECT_EQ(all.join('\n'), c.read_back) << c.name;
  }
}

} // namespace

// Blocks rewritten one after the other in one catalogue font leave the page one subset of it,
// far smaller than the font file, and the first block draws as it did before the second
// rewrite.
TEST(BlockRewrite, RewritesShareOneSubsetOfEachCatalogueFont) {
  const QByteArray pdf =
      three_font_page(line(40, 470, "Top block line") + line(40, 300, "Bottom block line") +
                      line(40, 60, "Footer stays"));
  const QString font = QFile(font_file(DEFAULT_FONT())).fileName();
  const qint64 whole = QFileInfo(font).size();
  const text_edit::BlockReplacement first =
      text_edit::replace_block(pdf, 0, block_at(pdf, 45, 500 - 474), "Quite new words");
  const text_edit::BlockReplacement second = text_edit::replace_block(
      first.bytes, 0, block_at(first.bytes, 45, 500 - 304), "Jumping zebra XYZ");
  EXPECT_EQ(qpdf_check(second.bytes), 0);
  EXPECT_EQ(poppler_words(second.bytes),
            words_of("Quite new words Jumping zebra XYZ Footer stays"));
  const std::unique_ptr<QPDF> q = open_qpdf(second.bytes, {});
  QPDFObjectHandle page = q->getAllPages().at(0);
  std::set<QPDFObjGen> composite;
  for (auto& [name, f] : page.getKey("/Resources").getKey("/Font").ditems())
    if (f.getKey("/Subtype").isNameAndEquals("/Type0"))
      composite.insert(f.getObjGen());
  EXPECT_EQ(composite.size(), 1u);
  EXPECT_LT(second.bytes.size(), whole / 4);
  const QRect top(0, 0, 400, 40);
  for (const auto& render : {&pdfium_page, &poppler_page}) {
    const int index = render == &pdfium_page ? 0 : 1;
    EXPECT_EQ(differing_outside(render(first.bytes, index).copy(top),
                                render(second.bytes, index).copy(top), {}),
              0.0);
  }
}
