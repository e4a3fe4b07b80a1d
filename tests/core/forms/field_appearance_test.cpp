// The appearance writer: layout (alignment, comb, automatic size, wrapping), the /DA reader,
// and what poppler draws from the regenerated appearances.
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "core/forms/field_appearance.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every character 0.5 em wide: easy arithmetic.
double half_em(const QString& t) { return 0.5 * t.toUcs4().size(); }

// Four characters at size 10 are 4 × 0.5 × 10 = 20 points wide, and a 1-point margin on both sides
// leaves 198 of the 200. The text therefore starts at 1 on the left, 90 when centred and 179 on
// the right.
TEST(FieldAppearance, AlignmentFollowsQ) {
  struct Case {
    int q;
    double x;
  } cases[] = {{0, 1}, {1, 1 + (198 - 20) / 2.0}, {2, 200 - 1 - 20}};
  for (const Case& c : cases) {
    forms::AppearanceStyle st;
    st.size = 10;
    st.quadding = c.q;
    const forms::TextLayout l = forms::layout_text("abcd", st, 200, 20, half_em);
    ASSERT_EQ(l.runs.size(), 1u);
    EXPECT_DOUBLE_EQ(l.runs[0].x, c.x) << "Q " << c.q;
  }
}

TEST(FieldAppearance, CombDrawsOneCharacterPerCell) {
  forms::AppearanceStyle st;
  st.size = 10;
  st.comb_cells = 5;
  // Cells are 100 / 5 = 20 wide and a character 5, so the runs start at 7.5, 27.5, 47.5 and so on;
  // "6" and "7" have no cell and are dropped.
  const forms::TextLayout l = forms::layout_text("1234567", st, 100, 20, half_em);
  ASSERT_EQ(l.runs.size(), 5u); // cut at /MaxLen
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(l.runs[size_t(i)].text, QString::number(i + 1));
    EXPECT_DOUBLE_EQ(l.runs[size_t(i)].x, i * 20 + (20 - 5) / 2.0);
  }
}

TEST(FieldAppearance, AutomaticSizeShrinksASingleLineToItsWidthDownToFourPoints) {
  forms::AppearanceStyle st; // size 0: automatic
  // At 12 points the text is only 12 wide, so the width does not limit it.
  EXPECT_DOUBLE_EQ(forms::layout_text("ab", st, 200, 20, half_em).font_size, 12);
  // 40 characters are 20 em, and 198 / 20 gives a size of 9.9.
  const forms::TextLayout fit = forms::layout_text(QString(40, 'x'), st, 200, 20, half_em);
  EXPECT_NEAR(fit.font_size * 20, 198, 1e-9); // 40 × 0.5 em fills the 198 points inside
  // Fitting 200 em into 198 points would need 0.99, so the lower limit of 4 applies and the text
  // overflows.
  EXPECT_DOUBLE_EQ(forms::layout_text(QString(400, 'x'), st, 200, 20, half_em).font_size, 4);
  st.size = 9; // a fixed size is kept
  // The same text overflows here too, but a size set by the form is not reduced.
  EXPECT_DOUBLE_EQ(forms::layout_text(QString(400, 'x'), st, 200, 20, half_em).font_size, 9);
}

TEST(FieldAppearance, MultiLineWrapsAtWordsInsideTheWidth) {
  forms::AppearanceStyle st;
  st.multiline = true;
  st.size = 10; // 5 points a character; 98 points inside: 19 characters a line
  const forms::TextLayout l =
      forms::layout_text("alpha beta gamma delta epsilon\nzeta", st, 100, 100, half_em);
  QStringList lines;
  for (const auto& r : l.runs) {
    lines << r.text;
    EXPECT_LE(half_em(r.text) * 10, 98);
  }
  // "alpha beta gamma" has 16 characters, and adding " delta" would make 22, over the 19 that fit.
  // The newline starts "zeta" on its own line although it would fit after "epsilon".
  EXPECT_EQ(lines, QStringList({"alpha beta gamma", "delta epsilon", "zeta"}));
  // y grows upwards from the bottom of the box: the first baseline is at 89, one margin and one
  // font size below the top.
  EXPECT_DOUBLE_EQ(l.runs[0].y, 100 - 1 - 10);
  EXPECT_DOUBLE_EQ(l.runs[0].y - l.runs[1].y, 11.6);
}

TEST(FieldAppearance, DefaultAppearanceReaderSkipsGarbage) {
  struct Case {
    // Operators with bad or too few operands are passed over and leave the style as it was. "9Tf"
    // without a space is not a size followed by an operator. When Tf occurs twice the last one
    // wins, and the colour set between them stays.
    const char* da;
    double size;
    std::array<double, 3> color;
  } cases[] = {
      {"/Helv 12 Tf 0 0 1 rg", 12, {0, 0, 1}}, {"/Helv 0 Tf 0.5 g", 0, {0.5, 0.5, 0.5}},
      {"/F1 x Tf 1 2 rg", 0, {0, 0, 0}},       {"Tf rg g ((", 0, {0, 0, 0}},
      {"/Helv 9Tf 0 0 0 1 k", 0, {0, 0, 0}},   {"/Helv 8 Tf 1 0 0 rg /Helv 11 Tf", 11, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh style for each case, so the expected 0 and black are the defaults, not leftovers
    // from the case before.
    forms::AppearanceStyle st;
    forms::read_default_appearance(c.da, st);
    EXPECT_DOUBLE_EQ(st.size, c.size) << c.da;
    EXPECT_EQ(st.color, c.color) << c.da;
  }
}

// Dark pixels of the page drawn by pdftoppm at 72 dpi inside a PDF-space rectangle.
int dark_pixels(const QByteArray& pdf, const QVariantList& rect, int page_height) {
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("in.pdf"), pdf);
  QProcess p;
  // -singlefile leaves the page number out of the output name, so the image is exactly out.png.
  p.start("pdftoppm",
          {"-r", "72", "-png", "-singlefile", dir.filePath("in.pdf"), dir.filePath("out")});
  p.waitForFinished(60000);
  QImage img(dir.filePath("out.png"));
  int n = 0;
  const int x0 = int(rect[0].toDouble()), x1 = int(rect[2].toDouble());
  // Flips y, as image rows count from the top: on a page 792 high, 700 to 720 becomes rows 72 to
  // 91.
  const int y0 = page_height - int(rect[3].toDouble()), y1 = page_height - int(rect[1].toDouble());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) < 128)
        ++n;
  return n;
}

// The bytes with /NeedAppearances off, so that poppler draws our appearances as they are.
QByteArray without_need_appearances(const QByteArray& pdf) {
  auto q = open_qpdf(pdf, {});
  // The document must have an /AcroForm dictionary, as there is no check for one here.
  q->getRoot().getKey("/AcroForm").replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(false));
  return write_qpdf(*q);
}

TEST(FieldAppearance, NonWinAnsiTextIsDrawnWithAnEmbeddedFontInsideTheWidget) {
  const QByteArray filled = without_need_appearances(
      forms::fill_fields(fixtures::sample_form(), {{"name", QStringLiteral("Łódź Ελλάδα Жук")}}));
  const QVariantList rect = {100.0, 700.0, 300.0, 720.0};
  // The sample's text colour is pure blue, which qGray weighs at about 39, well under the limit of
  // 128, so it counts as dark.
  EXPECT_GT(dark_pixels(filled, rect, 792), 40);
  // The unfilled widget draws nothing dark, so the pixels counted above come from the value alone.
  EXPECT_EQ(dark_pixels(without_need_appearances(fixtures::sample_form()), rect, 792), 0);
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("f.pdf"), filled);
  QProcess fonts;
  fonts.start("pdffonts", {dir.filePath("f.pdf")});
  fonts.waitForFinished(60000);
  const QByteArray listing = fonts.readAllStandardOutput();
  EXPECT_TRUE(listing.contains("CID TrueType")) << listing.toStdString();
  // The text the embedded font draws reads back exactly.
  QProcess text;
  // -raw keeps the order of the content stream, and "-" sends the text to standard output.
  text.start("pdftotext", {"-raw", dir.filePath("f.pdf"), "-"});
  text.waitForFinished(60000);
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Łódź Ελλάδα Жук"));
}

TEST(FieldAppearance, WinAnsiTextUsesTheFormsHelveticaAndItsColour) {
  // qpdf reads from the bytes as long as the document lives: they must outlive it.
  const QByteArray filled = forms::fill_fields(fixtures::sample_form(), {{"name", "Café €5"}});
  auto q = open_qpdf(filled, {});
  for (QPDFObjectHandle o : q->getAllObjects())
    if (o.isDictionary() && o.getKey("/T").isString() && o.getKey("/T").getUTF8Value() == "name") {
      QPDFObjectHandle n = o.getKey("/AP").getKey("/N");
      // The font must be named in the appearance's own resources, since the stream selects it by
      // that name.
      ASSERT_TRUE(n.getDict().getKey("/Resources").getKey("/Font").hasKey("/Helv"))
          << n.getDict().unparse();
      auto data = n.getStreamData(qpdf_dl_all);
      const std::string c(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      EXPECT_NE(c.find("/Helv 12 Tf"), std::string::npos) << c;
      EXPECT_NE(c.find("0 0 1 rg"), std::string::npos) << c;
      // In WinAnsi é is the byte E9 and € is 80. The literal is split before the 5 because a hex
      // escape takes in all hex digits that follow and would read \x805.
      EXPECT_NE(c.find("(Caf\xe9 \x80"
                       "5) Tj"),
                std::string::npos)
          << c;
      // Stops at the first match, so the failure below is reached only when no object has this
      // name.
      return;
    }
  FAIL() << "field not found";
}

// A very long value: the appearance holds only the lines the widget shows (the last one may
// show in part), wrapped as before; the value itself is kept whole, as pypdf reads it.
TEST(FieldAppearance, LongMultiLineValueDrawsOnlyTheLinesThatFitAndKeepsTheValue) {
  QString value;
  for (int i = 0; value.size() < 200000; ++i)
    value += QStringLiteral("parola%1 ").arg(i % 1000);
  value.truncate(200000);
  forms::AppearanceStyle st;
  st.multiline = true;
  st.size = 10; // 98 points of height inside: 98 / 11.6 = 8.4, so 9 lines start inside
  const forms::TextLayout l = forms::layout_text(value, st, 200, 100, half_em);
  ASSERT_EQ(l.runs.size(), 9u);
  QString drawn;
  for (const auto& r : l.runs) {
    EXPECT_LE(half_em(r.text) * 10, 198);
    drawn += r.text + ' ';
  }
  EXPECT_TRUE(value.startsWith(drawn.trimmed())) << drawn.toStdString();
  // A word longer than a whole line is still broken between its characters.
  const forms::TextLayout word = forms::layout_text(QString(100000, 'x'), st, 200, 100, half_em);
  ASSERT_EQ(word.runs.size(), 9u);
  for (const auto& r : word.runs)
    EXPECT_EQ(r.text, QString(39, 'x'));

  // "notes" is a 200 x 100 multi-line field whose /DA leaves the size automatic (10 points).
  const QByteArray filled = forms::fill_fields(fixtures::sample_form(), {{"notes", value}});
  for (const QVariant& f : forms::list_fields(filled))
    if (f.toMap().value("name") == "notes")
      EXPECT_EQ(f.toMap().value("value").toString(), value);
  auto q = open_qpdf(filled, {});
  int tj = -1;
  for (QPDFObjectHandle o : q->getAllObjects())
    if (o.isDictionary() && o.getKey("/Parent").isDictionary() &&
        o.getKey("/Parent").getKey("/T").isString() &&
        o.getKey("/Parent").getKey("/T").getUTF8Value() == "notes") {
      auto data = o.getKey("/AP").getKey("/N").getStreamData(qpdf_dl_all);
      const QByteArray c(reinterpret_cast<const char*>(data->getBuffer()),
                         qsizetype(data->getSize()));
      tj = int(c.count(" Tj\n"));
    }
  EXPECT_EQ(tj, 9);
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("f.pdf"), filled);
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import sys, pypdf\n"
                                "f = pypdf.PdfReader(sys.argv[1]).get_fields()['notes']\n"
                                "print(len(f['/V']), f['/V'][:12])\n",
                                dir.filePath("f.pdf")});
  py.waitForFinished(120000);
  EXPECT_EQ(py.exitCode(), 0) << "python3-pypdf (tools/deps.txt) is needed: "
                              << py.readAllStandardError().constData();
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "200000 parola0 paro");
}

// A single line far wider than its widget: only its beginning is laid out, up to a few
// characters past the clip, at the smallest automatic size; one that fits is laid whole.
TEST(FieldAppearance, LongSingleLineLaysOutOnlyWhatShows) {
  const QString value = QStringLiteral("中文한국어עבר").repeated(20000);
  forms::AppearanceStyle st; // automatic size
  const forms::TextLayout l = forms::layout_text(value, st, 200, 20, half_em);
  ASSERT_EQ(l.runs.size(), 1u);
  EXPECT_EQ(l.font_size, 4.0);
  EXPECT_TRUE(value.startsWith(l.runs[0].text));
  // 196 points inside at 4 points, half an em a character: 98 characters and a few more.
  EXPECT_GE(l.runs[0].text.size(), 98);
  EXPECT_LE(l.runs[0].text.size(), 110);
  st.size = 10;
  const forms::TextLayout fixed = forms::layout_text(value, st, 200, 20, half_em);
  EXPECT_EQ(fixed.font_size, 10.0);
  EXPECT_LE(fixed.runs[0].text.size(), 50);
  // A long line that fits keeps all of itself: 3 000 characters at 1 point are 1 500 wide.
  const QString fits = QString(3000, 'x');
  st.size = 1;
  const forms::TextLayout small = forms::layout_text(fits, st, 1600, 20, half_em);
  EXPECT_EQ(small.runs[0].text, fits);
}

} // namespace
