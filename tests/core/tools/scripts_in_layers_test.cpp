// Text the program writes into pages other than overlays — headers and footers, watermarks
// and the OCR layer — takes its fonts as text boxes do: each character from the chosen font
// or the installed fallback that has it, in logical order. Checked by poppler's text and
// fonts, and by the pictures PDFium, poppler and mupdf draw.
#include "core/tools/ocr.h"
#include "core/tools/page_decorations.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString MIXED = QStringLiteral("Łódź Ελλάδα 中文 한국어 עברית العربية");

// pdffonts' rows of the file: one per font, its name first.
QStringList font_rows(const QByteArray& pdf) {
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("in.pdf"), pdf);
  QProcess p;
  p.start("pdffonts", {dir.filePath("in.pdf")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
}

} // namespace

TEST(ScriptsInLayers, HeadersAndWatermarksDrawEveryScriptAlikeInEveryReader) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("pdffonts");
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  const QByteArray header =
      add_header_footer(fixtures::blank_pdf(500, 200, 1), {{"left", MIXED}}, {}, {}, 12.0);
  const QByteArray watermark =
      add_watermark(fixtures::blank_pdf(500, 200, 1), MIXED, {}, {0, 0, 0}, 1.0, false);
  for (const auto& [what, pdf] : {std::pair("header", header), std::pair("watermark", watermark)}) {
    SCOPED_TRACE(what);
    const QString text = fixtures::pdftotext_of(pdf);
    for (const QString& word : MIXED.split(' '))
      EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in " << text.toStdString();
    // The Latin font and the fallbacks of Chinese and Korean at least, all embedded.
    const QStringList fonts = font_rows(pdf);
    EXPECT_GE(fonts.size(), 3) << fonts.join('\n').toStdString();
    for (const QString& row : fonts)
      if (!row.startsWith("Helvetica ")) // the test page's own font, not ours
        EXPECT_TRUE(row.contains(" yes yes ")) << "embedded subset: " << row.toStdString();
    const std::vector<fixtures::ReaderPage> pages = fixtures::page_in_every_reader(pdf, 0, 2);
    for (size_t i = 1; i < pages.size(); ++i) {
      const fixtures::InkComparison c = fixtures::compare_ink(pages[0].image, pages[i].image);
      EXPECT_GT(c.ink_a, 300);
      EXPECT_GE(c.similarity(), 0.98) << pages[i].reader.toStdString();
    }
  }
}

TEST(ScriptsInLayers, OcrWordsOfEveryScriptCopyBackAsRecognised) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("pdffonts");
  QList<OcrWord> words;
  double x = 10;
  for (const QString& word : MIXED.split(' ')) {
    words.append({x, 20, 60, 14, word});
    x += 70;
  }
  const QByteArray layer = ocr_text_layer(words, 500, 100);
  const QString text = fixtures::pdftotext_of(layer);
  for (const QString& word : MIXED.split(' '))
    EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in " << text.toStdString();
  // Characters the default font lacks are in fonts that have them, not its blank glyph.
  EXPECT_GE(font_rows(layer).size(), 3) << font_rows(layer).join('\n').toStdString();
}
