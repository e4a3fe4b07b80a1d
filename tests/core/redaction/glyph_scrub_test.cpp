// The glyph programs of characters whose every use was redacted are emptied in the embedded
// TrueType subset, checked by reading the font's loca with Python (through pypdf): the
// characters still shown anywhere keep their outlines, the file stays sound for qpdf, and
// poppler still draws and extracts the words left.
#include "core/content/content_instructions.h"
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/redaction/glyph_scrub.h"
#include "core/redaction/search_marks.h"
#include "redaction_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// For every embedded TrueType program of the page's Type0 fonts: how many glyphs have an
// outline (a non-empty glyf entry).
const char* const COUNT_GLYPHS = R"(
import json, struct, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
out = []
fonts = r.pages[0]['/Resources']['/Font']
for name in sorted(fonts):
    f = fonts[name].get_object()
    if f.get('/Subtype') != '/Type0':
        continue
    d = f['/DescendantFonts'][0].get_object()['/FontDescriptor'].get_object()
    data = d['/FontFile2'].get_object().get_data()
    n = struct.unpack('>H', data[4:6])[0]
    tables = {}
    for i in range(n):
        tag, _, off, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag] = data[off:off + length]
    long_loca = struct.unpack('>h', tables[b'head'][50:52])[0] == 1
    glyphs = struct.unpack('>H', tables[b'maxp'][4:6])[0]
    loca = tables[b'loca']
    if long_loca:
        offs = struct.unpack('>%dI' % (glyphs + 1), loca[:4 * (glyphs + 1)])
    else:
        offs = [2 * o for o in struct.unpack('>%dH' % (glyphs + 1), loca[:2 * (glyphs + 1)])]
    out.append(sum(1 for g in range(glyphs) if offs[g + 1] > offs[g]))
print(json.dumps(out))
)";

QJsonArray outlines(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("/usr/bin/python3", {"-c", COUNT_GLYPHS, path});
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
      << p.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
      << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(GlyphScrub, CharactersShownNowhereLoseTheirOutlinesInTheSubset) {
  REQUIRE_PYTHON_MODULE("pypdf");
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("qpdf");
  // "4", "7" and "K" appear only in the marked word; "1" also in the second line.
  const QByteArray pdf =
      redact_fixtures::embedded_font_page({"Il codice 4471K segreto", "altra riga 1"});
  const QJsonArray before = outlines(pdf);
  ASSERT_EQ(before.size(), 1);

  const QList<redaction::Mark> marks =
      redaction::marks_of(redaction::search_hits(pdf, {{redaction::SearchRule::Term, "4471K"}}));
  ASSERT_EQ(marks.size(), 1);
  const redaction::Result r = redaction::apply(pdf, marks);
  EXPECT_EQ(r.document.value("font_glyphs").toInt(), 3);
  const QJsonArray after = outlines(r.bytes);
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after[0].toInt(), before[0].toInt() - 3);

  QTemporaryDir dir;
  const QString path = dir.filePath("out.pdf");
  fixtures::write_file(path, r.bytes);
  run("qpdf", {"--check", path});
  const QString text = run("pdftotext", {path, "-"});
  for (const char* kept : {"codice", "segreto", "altra", "riga 1"})
    EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept << " in " << text.toStdString();
  EXPECT_FALSE(text.contains("4471")) << text.toStdString();
  // The words left are still drawn with their outlines: the page is not blank where they are.
  const QImage page = redact_fixtures::poppler_render(path, 1);
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 792 - 735; y < 792 - 690; ++y)
    for (int x = 72; x < 200; ++x)
      dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(dark, 100);
}

TEST(GlyphScrub, WhatIsNoReadableFontIsLeftAsItWas) {
  for (const std::string& bytes : {std::string(), std::string("not a font"),
                                   std::string("\0\1\0\0\0\5", 6) + std::string(40, 'x')})
    EXPECT_EQ(redaction::empty_glyphs(bytes, {true}), bytes);
}

// A program serving two fonts: the second font draws every glyph on a page not redacted,
// so nothing of the program may be emptied.
TEST(GlyphScrub, AProgramAnotherFontStillDrawsKeepsItsGlyphs) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray one = redact_fixtures::embedded_font_page({"Il codice 4471K segreto"});
  std::unique_ptr<QPDF> pdf = open_qpdf(one, QString());
  QPDFPageDocumentHelper pages(*pdf);
  QPDFPageObjectHelper first = pages.getAllPages().at(0);
  QPDFObjectHandle fonts = first.getAttribute("/Resources", false).getKey("/Font");
  ASSERT_TRUE(fonts.isDictionary());
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle twin_fonts = QPDFObjectHandle::newDictionary();
  for (const std::string& key : fonts.getKeys())
    twin_fonts.replaceKey(key, pdf->makeIndirectObject(fonts.getKey(key).shallowCopy()));
  resources.replaceKey("/Font", twin_fonts);
  QPDFObjectHandle second = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
  second.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  second.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 612 792]"));
  second.replaceKey("/Resources", resources);
  second.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(pdf.get(), content::page_content_bytes(first)));
  pages.addPage(QPDFPageObjectHelper(second), false);
  const QByteArray pdf_bytes = write_qpdf(*pdf);

  const QJsonArray before = outlines(pdf_bytes);
  const QList<redaction::Mark> marks = redaction::marks_of(
      redaction::search_hits(pdf_bytes, {{redaction::SearchRule::Term, "4471K"}}));
  ASSERT_EQ(marks.size(), 2);
  const redaction::Result r = redaction::apply(pdf_bytes, {marks[0]}); // page 1 only
  EXPECT_FALSE(r.document.contains("font_glyphs"));
  EXPECT_EQ(outlines(r.bytes), before);
}

// Corpus pages whose fonts are TrueType subsets (composite, some sharing one program between
// fonts): after a word is redacted, poppler draws the page outside the mark as before.
TEST(GlyphScrub, CorpusPagesAreDrawnAsBeforeOutsideTheMark) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("pdftotext");
  int emptied = 0;
  for (const char* file : {"text/word2010-tables.pdf", "forms/fr-cerfa-14411.pdf",
                           "text/chinese-traditional.pdf", "text/arabic-cid-truetype.pdf"}) {
    SCOPED_TRACE(file);
    PdfDocument doc;
    doc.open_pdf(corpus + QLatin1Char('/') + QString::fromLatin1(file));
    QTemporaryDir dir;
    const QString before = dir.filePath("before.pdf"), after = dir.filePath("after.pdf");
    const QByteArray bytes = doc.tobytes();
    fixtures::write_file(before, bytes);
    const QList<redact_fixtures::ReaderWord> words = redact_fixtures::poppler_words(before, 1);
    ASSERT_GT(words.size(), 3);
    const QRectF mark = words.at(words.size() / 3).box;
    const redaction::Result r = redaction::apply(bytes, {{0, mark}});
    emptied += r.document.value("font_glyphs").toInt();
    fixtures::write_file(after, r.bytes);
    const QImage a = redact_fixtures::poppler_render(before, 1),
                 b = redact_fixtures::poppler_render(after, 1);
    ASSERT_EQ(a.size(), b.size());
    const QRectF spared = mark.adjusted(-3, -3, 3, 3);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (!spared.contains(x + 0.5, y + 0.5) &&
            std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60)
          ++differing;
    EXPECT_LE(differing, 20);
  }
  EXPECT_GT(emptied, 0); // some of these subsets lost the outlines of the characters marked
}
