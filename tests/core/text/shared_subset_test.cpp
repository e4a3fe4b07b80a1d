// Replacements in a catalogue font on several pages of one document: the document keeps one
// subset of that font, which every edited page names (pdffonts lists it once), and each page
// still draws (pdftoppm, PDFium) and extracts (pdftotext) its own new text exactly as the
// same edit made alone does.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/text/text_edit.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "text_edit_checks.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <set>

using namespace text_edit_checks;

namespace {

// Five pages of Helvetica (not embedded: every rewrite takes the catalogue font).
QByteArray five_pages() {
  QList<fixtures::PageSpec> pages;
  for (int p = 0; p < 5; ++p)
    pages.append({300, 400,
                  QStringLiteral("BT /F1 12 Tf 40 350 Td (Pagina %1 prima) Tj ET\n"
                                 "BT /F1 12 Tf 40 300 Td (Resta uguale) Tj ET\n")
                      .arg(p + 1)});
  return fixtures::make_pdf(pages);
}

// The text each page's first line becomes: every page needs letters the others lack.
QString new_text(int page) {
  static const QStringList texts{"abc uno", "XYZ due", "qwk tre", "Jov quattro", "fgh 5!"};
  return texts.at(page);
}

// pdffonts' rows of the whole file: name and embedded flag.
QStringList poppler_font_rows(const QString& path) {
  fixtures::expect_program(QStringLiteral("pdffonts"));
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {path});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdffonts (poppler-utils)";
  QStringList rows;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cells.size() >= 5)
      rows.append(cells.front() + QLatin1Char(' ') + cells.at(cells.size() - 5));
  }
  return rows;
}

QByteArray edited(const QByteArray& pdf, const QList<int>& pages, QList<qsizetype>* sizes) {
  PdfDocument doc;
  doc.open_bytes(pdf);
  for (int p : pages) {
    const auto span = text_edit::find_span_at(doc, p, 45, 46);
    EXPECT_TRUE(span) << p;
    if (!span)
      return {};
    const text_edit::SpanEditResult done = text_edit::apply_span_edit(doc, p, *span, new_text(p));
    EXPECT_FALSE(done.used_original) << p;
    if (sizes)
      sizes->append(doc.output_bytes().size());
  }
  return doc.tobytes();
}

} // namespace

TEST(SharedSubsets, EditsOnFivePagesShareOneSubsetOfTheirCatalogueFont) {
  const QByteArray pdf = five_pages();
  QList<qsizetype> sizes;
  const QByteArray out = edited(pdf, {0, 1, 2, 3, 4}, &sizes);
  ASSERT_FALSE(out.isEmpty());
  EXPECT_EQ(qpdf_check(out), 0);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  fixtures::write_file(path, out);
  // Helvetica is still named by the untouched lines; the new text is in one embedded font.
  QStringList embedded;
  for (const QString& row : poppler_font_rows(path))
    if (row.endsWith(QStringLiteral(" yes")))
      embedded.append(row);
  EXPECT_EQ(embedded.size(), 1) << embedded.join(QLatin1Char(',')).toStdString();

  // Every page names that one font object.
  const std::unique_ptr<QPDF> q = open_qpdf(out, {});
  std::set<QPDFObjGen> type0;
  for (QPDFObjectHandle page : q->getAllPages())
    for (auto& [name, font] : page.getKey("/Resources").getKey("/Font").ditems())
      if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
        type0.insert(font.getObjGen());
  EXPECT_EQ(type0.size(), 1u);

  // The file grows by less with each further edit than by the first: the subset grows by a
  // few glyphs instead of coming again.
  ASSERT_EQ(sizes.size(), 5);
  const qsizetype first = sizes.front() - qsizetype(edited(pdf, {}, nullptr).size());
  for (qsizetype k = 1; k < sizes.size(); ++k)
    EXPECT_LT(sizes[k] - sizes[k - 1], first / 2) << k;

  // Each page against the same edit made alone on the original document.
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(poppler_words(out, p + 1),
              (new_text(p) + QStringLiteral(" Resta uguale")).split(QLatin1Char(' ')))
        << p;
    const QByteArray single = edited(pdf, {p}, nullptr);
    const QRect row(0, 30, 300, 30);
    EXPECT_EQ(differing_outside(poppler_page(out, p + 1).copy(row),
                                poppler_page(single, p + 1).copy(row), {}),
              0.0)
        << p;
    EXPECT_EQ(
        differing_outside(pdfium_page(out, p).copy(row), pdfium_page(single, p).copy(row), {}), 0.0)
        << p;
    // And the line drew something.
    const QImage drawn = poppler_page(out, p + 1).copy(row);
    bool ink = false;
    for (int y = 0; y < drawn.height() && !ink; ++y)
      for (int x = 0; x < drawn.width() && !ink; ++x)
        ink = qGray(drawn.pixel(x, y)) < 128;
    EXPECT_TRUE(ink) << p;
  }
}

// Undoing an edit (its page put back from the snapshot) leaves the other pages drawing.
TEST(SharedSubsets, PagesKeepDrawingWhenAnEditedPageIsPutBack) {
  const QByteArray pdf = five_pages();
  PdfDocument doc;
  doc.open_bytes(pdf);
  QByteArray snapshot;
  for (int p : {0, 1, 2}) {
    const auto span = text_edit::find_span_at(doc, p, 45, 46);
    ASSERT_TRUE(span);
    if (p == 2)
      snapshot = doc.snapshot_page(2);
    text_edit::apply_span_edit(doc, p, *span, new_text(p));
  }
  const PageModel model = doc.delete_page(2);
  doc.restore_page(2, snapshot, model);
  const QByteArray out = doc.tobytes();
  EXPECT_EQ(qpdf_check(out), 0);
  EXPECT_EQ(poppler_words(out, 1), (QStringList{"abc", "uno", "Resta", "uguale"}));
  EXPECT_EQ(poppler_words(out, 2), (QStringList{"XYZ", "due", "Resta", "uguale"}));
  EXPECT_EQ(poppler_words(out, 3), (QStringList{"Pagina", "3", "prima", "Resta", "uguale"}));
}
