// Text on the canvas: embedded subsets that every reader can extract exactly.
#include "canvas_helpers.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/platform/errors.h"

#include <qpdf/QPDF.hh>

#include "support/pdf_fixtures.h"

#include <hb.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

using namespace pdfcanvas;
using namespace canvas_test;

namespace {

// Draws text on canvases, turns them into PDF bytes and reads those bytes back by separate routes:
// the qpdf and poppler tools, PDFium's text and pixels, QPDF's objects and HarfBuzz's glyph data.
// The strings here are both drawn by two_font_page and looked for in the extracted text, so one
// definition serves both sides. Fonts come from a registry shared by the whole process, which is
// why some tests compare font pointers. A canvas needs a font before it draws text, and its render
// mode and scaling affect the draws that follow.
const QString kAccented = QString::fromUtf8("Perché è già così – 10 €");
const QString kCarlito = QString::fromUtf8("Łódź, Ærøskøbing, Straße ½");
const QString kInvisible = QString::fromUtf8("parola invisibile àèìòù");

// Liberation Sans is selected twice, at sizes 14 and 10, around one use of Carlito. The callers
// expect two embedded fonts from these three selections, so size must not create a font of its
// own. The invisible mode and the 140 scaling come last because they would otherwise apply to the
// earlier lines too.
QByteArray two_font_page() {
  Canvas c(400, 300);
  c.set_fill_rgb(0.1, 0.2, 0.6);
  c.set_font(font_for_file(liberation_sans()), 14);
  c.draw_text(20, 250, kAccented);
  c.set_font(font_for_file(carlito()), 12);
  c.draw_text(20, 200, kCarlito);
  c.set_font(font_for_file(liberation_sans()), 10);
  c.set_text_render_mode(TextRenderMode::Invisible);
  c.set_horizontal_scaling(140);
  c.draw_text(20, 150, kInvisible);
  return c.to_pdf();
}

// Every stream of the file that is a /FontFile2, with its decoded bytes.
QList<QByteArray> font_files(const QByteArray& pdf) {
  QPDF q;
  // QPDF reads from this memory without taking a copy, so the bytes must outlive q. The caller's
  // array does.
  q.processMemoryFile("t", pdf.constData(), pdf.size());
  QList<QByteArray> out;
  for (auto& obj : q.getAllObjects()) {
    // The font stream is reached through the dictionary that refers to it, so the result has one
    // entry per referring dictionary.
    if (!obj.isDictionary() || !obj.hasKey("/FontFile2"))
      continue;
    auto data = obj.getKey("/FontFile2").getStreamData();
    // The bytes are copied because the buffer belongs to data, which is released at the end of
    // each turn of the loop.
    out.append(QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                          static_cast<qsizetype>(data->getSize())));
  }
  return out;
}

} // namespace

TEST(PdfCanvasText, TwoFontsEmbeddedAsSmallSubsetsAndTextExtractsExactly) {
  const QByteArray pdf = two_font_page();

  // run_tool puts the path of a temporary copy in place of "{}". If the tool is missing it has
  // already failed the test, so the condition below only avoids judging an empty result.
  const ToolRun check = run_tool("qpdf", {"--check", "{}"}, pdf);
  if (check.found) {
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_FALSE(check.err.contains("WARNING")) << check.err.toStdString();
  }

  const ToolRun fonts = run_tool("pdffonts", {"{}"}, pdf);
  if (fonts.found) {
    ASSERT_EQ(fonts.code, 0) << fonts.err.toStdString();
    // pdffonts prints a line of column names and a line of dashes first; mid(2) drops both and
    // leaves one line per font.
    const QStringList lines = fonts.out.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 2) << fonts.out.toStdString(); // one object per font
    // A row starts with the subset tag, six capitals and a plus as in "ABCDEF+Carlito", and the
    // name after it is captured. The three "yes" columns say embedded, subset and with a Unicode
    // map; without the last, exact extraction could not be relied on.
    const QRegularExpression row(
        R"(^[A-Z]{6}\+(\S+)\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s)");
    QStringList names;
    for (const QString& line : lines) {
      const auto m = row.match(line);
      ASSERT_TRUE(m.hasMatch()) << line.toStdString();
      names << m.captured(1);
    }
    // Sorting makes the comparison independent of the order in which the fonts are listed.
    names.sort();
    EXPECT_EQ(names, QStringList({"Carlito", "LiberationSans"}));
  }

  const ToolRun text = run_tool("pdftotext", {"-enc", "UTF-8", "{}", "-"}, pdf);
  if (text.found) {
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // contains() on a list compares whole lines, so a stray space or a split line fails, not just
    // a wrong letter.
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(kAccented)) << text.out.toStdString();
    EXPECT_TRUE(lines.contains(kCarlito)) << text.out.toStdString();
    EXPECT_TRUE(lines.contains(kInvisible)) << text.out.toStdString();
  }

  // PDFium returns the page as one string, so here each text is looked for as a substring.
  const QString seen_by_pdfium = pdfium_text(pdf);
  for (const QString& t : {kAccented, kCarlito, kInvisible})
    EXPECT_TRUE(seen_by_pdfium.contains(t)) << seen_by_pdfium.toStdString();

  // A few dozen glyphs: each subset stays a few kilobytes, the page small.
  const QList<QByteArray> files = font_files(pdf);
  ASSERT_EQ(files.size(), 2);
  // font_files returns decoded bytes, so this limit measures the subset itself and not how well it
  // was compressed.
  for (const QByteArray& f : files)
    EXPECT_LT(f.size(), 16 * 1024);
  EXPECT_LT(pdf.size(), 40 * 1024);
}

TEST(PdfCanvasText, InvisibleTextLeavesNoPixelAndVisibleTextDoes) {
  Canvas c(200, 100);
  c.set_font(font_for_file(liberation_sans()), 40);
  c.set_fill_rgb(0, 0, 0);
  c.draw_text(10, 60, "HH");
  c.set_text_render_mode(TextRenderMode::Invisible);
  c.draw_text(10, 10, "HH");
  const QImage img = render_page(c.to_pdf());
  // The page is 100 points high and drawn at scale 1. Baseline 60 falls near row 40 from the top
  // and baseline 10 near row 90. Letters of size 40 are less than 40 rows tall, so row 50
  // separates the two lines.
  int dark_top = 0, dark_bottom = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).lightness() < 128)
        (y < 50 ? dark_top : dark_bottom)++;
  // This also guards the next check: an empty image from a failed page load would give zero dark
  // pixels in both halves.
  EXPECT_GT(dark_top, 100);
  EXPECT_EQ(dark_bottom, 0);
}

// Readers place glyphs by the /W widths: the extracted word boxes must end exactly where
// text_width says, with and without horizontal scaling, including a glyph the font lacks.
TEST(PdfCanvasText, WidthsMatchTheFontAdvances) {
  struct Case {
    QString text;
    double scaling;
  };
  const QList<Case> cases = {{"Wavy", 100}, {"Wavy", 55}, {QString::fromUtf8("A中B"), 100}};
  for (const Case& k : cases) {
    Canvas c(300, 100);
    c.set_font(font_for_file(liberation_sans()), 20);
    c.set_horizontal_scaling(k.scaling);
    c.draw_text(30, 40, k.text);
    // The width is asked for while the same font, size and scaling are still set, since it depends
    // on all three.
    const double expected = c.text_width(k.text);
    // The run is required here, because every later check of the case reads its output.
    const ToolRun bbox = run_tool("pdftotext", {"-bbox", "-enc", "UTF-8", "{}", "-"}, c.to_pdf());
    ASSERT_TRUE(bbox.found);
    // Captures the left edge, the right edge and the text of the first word. That is enough
    // because no case contains a space.
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re"
                                  R"re([^>]*>([^<]*)</word>)re");
    const auto m = word.match(bbox.out);
    ASSERT_TRUE(m.hasMatch()) << bbox.out.toStdString();
    EXPECT_EQ(m.captured(3), k.text); // the missing glyph still reads back as its character
    EXPECT_NEAR(m.captured(1).toDouble(), 30, 0.01);
    EXPECT_NEAR(m.captured(2).toDouble() - m.captured(1).toDouble(), expected, 0.02)
        << k.text.toStdString() << " at " << k.scaling;
  }
}

// A font chosen outside a save/restore but first used inside it must be selected again
// after the restore, or the second text would have no font.
TEST(PdfCanvasText, FontSelectionSurvivesSaveAndRestore) {
  Canvas c(300, 200);
  c.set_font(font_for_file(liberation_sans()), 12);
  c.save_state();
  c.draw_text(10, 150, "dentro");
  c.set_font(font_for_file(carlito()), 30);
  c.draw_text(10, 100, "Carlito");
  c.restore_state();
  c.draw_text(10, 50, "fuori");
  const QByteArray content = c.content();
  // The three selections are Liberation Sans for "dentro", Carlito, and Liberation Sans again for
  // "fuori". A count of two would mean the canvas still trusted a selection that the restore had
  // undone.
  EXPECT_EQ(content.count(" Tf"), 3) << content.toStdString();
  const ToolRun text = run_tool("pdftotext", {"-enc", "UTF-8", "{}", "-"}, c.to_pdf());
  if (text.found) {
    EXPECT_TRUE(text.out.contains("dentro"));
    EXPECT_TRUE(text.out.contains("fuori"));
  }
  const ToolRun check = run_tool("qpdf", {"--check", "{}"}, c.to_pdf());
  if (check.found)
    EXPECT_EQ(check.code, 0);
}

TEST(PdfCanvasText, OneTextObjectForManyWordsAndMisuseThrows) {
  Canvas c(300, 200);
  EXPECT_THROW(c.draw_text(0, 0, "x"), ArgumentError); // no font yet
  c.set_font(font_for_file(liberation_sans()), 12);
  // From here to end_text the draws share one text object, and the render mode may still change
  // inside it.
  c.begin_text();
  c.set_text_render_mode(TextRenderMode::Invisible);
  for (int i = 0; i < 5; ++i)
    c.draw_text(10 + 40 * i, 100, QStringLiteral("w%1").arg(i));
  // PDF does not allow path building, state saving or images inside a text object, so the canvas
  // must refuse them instead of writing an invalid page.
  EXPECT_THROW(c.line_to(1, 1), ArgumentError);
  EXPECT_THROW(c.save_state(), ArgumentError);
  EXPECT_THROW(c.draw_image(QImage(2, 2, QImage::Format_RGB32), 0, 0, 1, 1), ArgumentError);
  c.end_text();
  EXPECT_THROW(c.end_text(), ArgumentError);
  const QByteArray content = c.content();
  // Five words give five show operators but a single text object and a single font selection.
  EXPECT_EQ(content.count("BT"), 1);
  EXPECT_EQ(content.count("Tj"), 5);
  EXPECT_EQ(content.count(" Tf"), 1);
}

TEST(PdfCanvasText, RegistryParsesEachFileOnceAndNamesKeys) {
  // One name per file: the base name's letters and digits and a hash of the whole path.
  const QString sans = font_registration_name(liberation_sans());
  // The hyphen of "LiberationSans-Regular" is dropped from the name, and the hash follows the last
  // underscore.
  EXPECT_TRUE(sans.startsWith("F_LiberationSansRegular_")) << sans.toStdString();
  EXPECT_EQ(
      font_registration_name(liberation_sans() + "/../" + QFileInfo(liberation_sans()).fileName()),
      sans);
  // Same base name in different folders: only the hash of the path keeps the two names apart.
  EXPECT_NE(font_registration_name("/a/LiberationSans-Regular.ttf"),
            font_registration_name("/b/LiberationSans-Regular.ttf"));
  EXPECT_NE(font_registration_name(carlito()), sans);
  EXPECT_EQ(font_for_file(liberation_sans()).get(), font_for_file(liberation_sans()).get());
  // A chosen name for a file already loaded becomes a second key to the same font object, as the
  // pointer comparison below shows.
  EXPECT_EQ(register_font("F_Arial", liberation_sans()), "F_Arial");
  EXPECT_TRUE(is_font_registered("F_Arial"));
  EXPECT_EQ(registered_font("F_Arial").get(), font_for_file(liberation_sans()).get());
  EXPECT_THROW(registered_font("F_Nessuno"), ArgumentError);
  EXPECT_THROW(register_font("F_Rotto", "/nonexistent/font.ttf"), MorvenaError);
  // A failed registration must leave no key behind, or later lookups would find a font that never
  // loaded.
  EXPECT_FALSE(is_font_registered("F_Rotto"));
  // A file that is not a font.
  EXPECT_THROW(font_for_file(QStringLiteral(MORVENA_SOURCE_DIR "/CMakeLists.txt")), MorvenaError);

  Canvas c(100, 100);
  // Selects by registered name, so it depends on "F_Arial" having been registered above.
  c.set_font("F_Arial", 10);
  c.draw_text(5, 5, "ok");
  EXPECT_TRUE(c.has_marks());
}

// Each CID must reach, through /CIDToGIDMap and the renumbered subset, the glyph its code
// point has in the original font: same outline box, same advance.
TEST(PdfCanvasText, SubsetGlyphsMatchTheOriginalGlyphs) {
  Canvas c(400, 100);
  const QString text = QString::fromUtf8("Perché è già così – 10 € zqxW");
  c.set_font(font_for_file(carlito()), 12);
  c.draw_text(10, 50, text);
  const QByteArray pdf = c.to_pdf();

  QPDF q;
  q.processMemoryFile("t", pdf.constData(), pdf.size());
  QPDFObjectHandle cid_font;
  for (auto& obj : q.getAllObjects())
    if (obj.isDictionary() && obj.getKey("/Subtype").isNameAndEquals("/CIDFontType2"))
      cid_font = obj;
  // The handle stays null if no CID font was found. The text uses one font, so a single match is
  // expected.
  ASSERT_TRUE(cid_font.isDictionary());
  auto map_data = cid_font.getKey("/CIDToGIDMap").getStreamData();
  auto file_data = cid_font.getKey("/FontDescriptor").getKey("/FontFile2").getStreamData();
  // Points into map_data, which has to stay alive until the loop below has finished.
  const auto* map = map_data->getBuffer();

  auto face_of = [](const char* data, size_t size) {
    // Duplicate mode gives HarfBuzz its own copy, so the font does not depend on the caller's
    // buffer. The destroy calls only drop local references: the font keeps its face and the face
    // its blob, until the caller destroys the font.
    hb_blob_t* blob = hb_blob_create(data, static_cast<unsigned>(size), HB_MEMORY_MODE_DUPLICATE,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    return font;
  };
  const QByteArray original = fixtures::read_file(carlito());
  hb_font_t* orig = face_of(original.constData(), original.size());
  hb_font_t* sub =
      face_of(reinterpret_cast<const char*>(file_data->getBuffer()), file_data->getSize());
  // The text has 22 distinct characters, 23 glyphs with .notdef. The limit leaves room for parts
  // from which accented letters may be composed.
  EXPECT_LT(hb_face_get_glyph_count(hb_font_get_face(sub)), 40u);

  // CIDs are given in order of first appearance, from 1.
  QList<uint> seen;
  for (uint cp : text.toUcs4())
    if (!seen.contains(cp))
      seen << cp;
  // Two bytes per CID, counting CID 0 as well: 22 characters give 2 * 23 = 46 bytes.
  ASSERT_EQ(map_data->getSize(), size_t(2 * (seen.size() + 1)));
  for (int i = 0; i < seen.size(); ++i) {
    const int cid = i + 1;
    // Entries are big-endian: CID 3 is read from bytes 6 and 7, and the bytes 1 and 2 would mean
    // glyph 258.
    const unsigned new_gid = map[2 * cid] << 8 | map[2 * cid + 1];
    hb_codepoint_t old_gid = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(orig, seen[i], &old_gid));
    hb_glyph_extents_t a{}, b{};
    hb_font_get_glyph_extents(orig, old_gid, &a);
    hb_font_get_glyph_extents(sub, new_gid, &b);
    EXPECT_EQ(a.x_bearing, b.x_bearing) << "U+" << std::hex << seen[i];
    EXPECT_EQ(a.width, b.width) << "U+" << std::hex << seen[i];
    EXPECT_EQ(a.height, b.height) << "U+" << std::hex << seen[i];
    // HarfBuzz scales a new font to its units per em, so these are raw font units and the subset
    // must keep the original's em size.
    EXPECT_EQ(hb_font_get_glyph_h_advance(orig, old_gid),
              hb_font_get_glyph_h_advance(sub, new_gid));
  }
  hb_font_destroy(orig);
  hb_font_destroy(sub);
}

// Canvases on several threads share the parsed fonts.
TEST(PdfCanvasText, CanvasesOnSeveralThreadsShareFonts) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes only its own element and the vectors never
  // move, so no lock is needed.
  std::vector<QByteArray> results(6);
  std::vector<const TrueTypeFont*> fonts(6);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &results, &fonts] {
      auto font = font_for_file(t % 2 ? carlito() : liberation_sans());
      fonts[t] = font.get();
      Canvas c(200, 100);
      c.set_font(font, 11);
      c.draw_text(10, 50, QStringLiteral("filo %1 · àé€").arg(t));
      results[t] = c.to_pdf();
    });
  for (auto& th : threads)
    th.join();
  for (int t = 0; t < 6; ++t) {
    EXPECT_TRUE(results[t].startsWith("%PDF-"));
    // Even threads use Liberation Sans and odd ones Carlito, so each pointer must equal that of
    // thread 0 or 1. The pointers are compared, never followed.
    EXPECT_EQ(fonts[t], fonts[t % 2]);
  }
}

// "W." gets CIDs 1 and 2 while the subset numbers the glyphs the other way round ('.' comes
// before 'W' in the font): only a renderer that follows /CIDToGIDMap draws the W first.
TEST(PdfCanvasText, RenderedGlyphsFollowTheCidMap) {
  Canvas c(130, 100);
  c.set_font(font_for_file(liberation_sans()), 80);
  c.draw_text(10, 20, "W.");
  const QImage img = render_page(c.to_pdf());
  // Counts dark pixels in a box whose upper bounds are excluded. At scale 1 a point is a pixel,
  // and y is flipped because image rows run downwards.
  auto dark_in = [&img](int x0, int x1, int y0, int y1) { // PDF coordinates
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        n += img.pixelColor(x, img.height() - 1 - y).lightness() < 128;
    return n;
  };
  // At size 80 the W is about 75 points wide and the dot's advance about 22. The W therefore spans
  // roughly 10 to 85 with the dot after it; swapped glyphs would put the W at about 32 to 107 and
  // darken the next box.
  EXPECT_GT(dark_in(12, 40, 40, 70), 50);  // the W's first strokes
  EXPECT_EQ(dark_in(90, 120, 35, 95), 0);  // nothing tall after the W: just the dot
  EXPECT_GT(dark_in(88, 105, 20, 30), 20); // the dot on the baseline
}
