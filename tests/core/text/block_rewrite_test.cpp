// Block rewrites read back with readers others wrote: poppler's words and line boxes in
// reading order, renders of PDFium and pdftoppm outside the block and in the region that moved,
// qpdf's check. Fixtures are written here with known paragraphs in Helvetica and its bold and
// oblique faces, or in an embedded subset.
#include "core/document/document.h"
#include "core/platform/errors.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"
#include "text_edit_checks.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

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

TEST(BlockRewrite, JustifiedParagraphStaysFlushToBothEdges) {
  const QStringList texts{"Justified text fills each row of", "this column from the left edge",
                          "to the right one with spaces", "set wider."};
  const QList<double> w = widths_of(texts, 12);
  QString content;
  for (qsizetype k = 0; k < texts.size(); ++k) {
    const double tw = k + 1 < texts.size() ? (200 - w[k]) / double(texts[k].count(' ')) : 0;
    content += QStringLiteral("BT /F1 12 Tf %1 Tw 40 %2 Td (%3) Tj ET\n")
                   .arg(tw)
                   .arg(450 - 14 * double(k))
                   .arg(texts[k]);
  }
  content += line(40, 300, "Below the paragraph");
  const QByteArray pdf = three_font_page(content);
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

} // namespace
