// Field values in every script the program writes, drawn by our appearance writer and read
// by others: PDFium, poppler and mupdf draw the same glyphs inside each widget, pypdf reads
// each value back, and the flattened page gives the text back in logical order.
#include "core/document/document.h"
#include "core/export/bake.h"
#include "core/forms/acroform.h"
#include "core/forms/field_appearance.h"
#include "core/forms/flatten.h"
#include "core/project/asset_map.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"
#include "support/required_tools.h"

#include <gtest/gtest.h>

namespace {

constexpr double SCALE = 2; // pixels per point
constexpr double PAGE_H = 320;

struct Script {
  const char* name;
  QString value;
};

const std::vector<Script>& scripts() {
  static const std::vector<Script> all = {
      {"Latin", QStringLiteral("Modulo compilato 42")},
      {"Polish", QStringLiteral("Zażółć gęślą jaźń")},
      {"Greek", QStringLiteral("Ελληνικά γράμματα")},
      {"Chinese", QStringLiteral("中文表格字段")},
      {"Korean", QStringLiteral("한국어 양식 필드")},
      {"Hebrew", QStringLiteral("טופס בעברית")},
      {"Arabic", QStringLiteral("نموذج عربي")},
  };
  return all;
}

// A 400 x 320 page whose own form has a text field "t", a multi-line text field "m" and a
// drop-down list "c" (which also takes entries of its own), none filled.
QByteArray own_form() {
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] "
      "/DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 320] /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /FT /Tx /T (t) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [20 280 380 304] /F 4 "
      "/DA (/Helv 12 Tf 0 g) >>",
      "<< /FT /Tx /T (m) /Ff 4096 /Type /Annot /Subtype /Widget /P 3 0 R /Rect [20 200 380 "
      "270] /F 4 /DA (/Helv 11 Tf 0 0 0.5 rg) /MK << /BC [0 0 0] >> >>",
      "<< /FT /Ch /T (c) /Ff 393216 /Opt [(uno) (due)] /Type /Annot /Subtype /Widget /P 3 0 R "
      "/Rect [20 160 200 184] /F 4 /DA (/Helv 10 Tf 0 g) >>",
  });
}

// The form with new fields of the editor beside it ("nt" a text field, "nc" a list whose
// chosen entry is the value), exported, then its own fields filled with the value.
QByteArray filled_with(const QString& value) {
  PdfDocument doc;
  doc.open_bytes(own_form());
  doc.set_page_items(
      0, {fixtures::field("text", "nt", {20.0, 180.0, 380.0, 204.0},
                          {{"value", value}, {"size", 12.0}, {"border", QVariantList{0, 0, 0}}}),
          fixtures::field("choice", "nc", {20.0, 220.0, 200.0, 244.0},
                          {{"value", value},
                           {"options", QVariantList{value, "altro"}},
                           {"size", 10.0},
                           {"bg", QVariantList{0.9, 0.95, 1.0}}})});
  const QByteArray exported = bake_bytes(doc, AssetMap(), true);
  return forms::fill_fields(exported, {{"t", value}, {"m", value + "\n" + value}, {"c", value}});
}

QVariantList rect_of(const QVariantList& fields, const QString& name) {
  for (const QVariant& f : fields)
    if (f.toMap().value("name").toString() == name)
      return f.toMap().value("rect").toList();
  return {};
}

} // namespace

TEST(FormScripts, EveryReaderDrawsTheSameGlyphsInEveryKindOfField) {
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PYTHON_MODULE("pypdf");
  const QStringList kinds = {"t", "m", "c", "nt", "nc"};
  for (const Script& script : scripts()) {
    SCOPED_TRACE(script.name);
    ASSERT_TRUE(forms::undrawable_value_message(script.value).isEmpty())
        << fixtures::missing_message(QStringLiteral("a font for ") + script.name,
                                     "fonts-noto-core, fonts-wqy-microhei and fonts-nanum")
               .toStdString();
    const QByteArray filled = filled_with(script.value);
    const QVariantList fields = forms::list_fields(filled);

    // Every reader shows what we drew: none is asked to draw the fields anew.
    const QJsonObject values = fixtures::pypdf_field_values(filled);
    for (const QString& kind : kinds) {
      const QString expected = kind == "m" ? script.value + "\n" + script.value : script.value;
      EXPECT_EQ(values.value(kind).toString(), expected) << kind.toStdString();
    }

    const std::vector<fixtures::ReaderPage> pages =
        fixtures::page_in_every_reader(filled, 0, SCALE);
    for (const fixtures::ReaderPage& page : pages)
      ASSERT_FALSE(page.image.isNull()) << page.reader.toStdString();
    for (const QString& kind : kinds) {
      SCOPED_TRACE(kind.toStdString());
      const QVariantList rect = rect_of(fields, kind);
      ASSERT_EQ(rect.size(), 4);
      // Inside the border: the glyphs alone are compared.
      const QRect pixels = fixtures::pixel_rect(rect, PAGE_H, SCALE).adjusted(6, 6, -6, -6);
      const QImage reference = pages[0].image.copy(pixels);
      for (size_t i = 1; i < pages.size(); ++i) {
        const fixtures::InkComparison c =
            fixtures::compare_ink(reference, pages[i].image.copy(pixels));
        SCOPED_TRACE(("PDFium against " + pages[i].reader).toStdString());
        // The value is drawn (a glyph of 10 points at this scale is some 60 dark pixels)...
        EXPECT_GT(c.ink_a, 150);
        // ... and the other reader draws the same.
        EXPECT_GE(c.similarity(), 0.98) << c.unmatched << " of " << c.ink_a + c.ink_b;
      }
    }

    // Flattened, the page gives the text back in logical order, once per field.
    const QString text = fixtures::pdftotext_of(forms::flatten_fields(filled));
    EXPECT_GE(text.count(script.value), 6) << text.toStdString();
  }
}

TEST(FormScripts, AValueNoInstalledFontDrawsIsRefusedAndTheFieldKeepsItsValue) {
  REQUIRE_PYTHON_MODULE("pypdf");
  // A character of the last private-use plane: no font of the system has it.
  const QString undrawable = QStringLiteral("abc ") + QString::fromUcs4(U"\U0010FFFD");
  const QString message = forms::undrawable_value_message(undrawable);
  EXPECT_TRUE(message.contains("U+10FFFD")) << message.toStdString();
  const QByteArray first = forms::fill_fields(own_form(), {{"t", "prima"}});
  const QByteArray second =
      forms::fill_fields(first, {{"t", undrawable}, {"m", QStringLiteral("中文 ok")}});
  const QJsonObject values = fixtures::pypdf_field_values(second);
  EXPECT_EQ(values.value("t").toString(), "prima"); // refused: what it held stays
  EXPECT_EQ(values.value("m").toString(), QStringLiteral("中文 ok"));

  // A new field with such a value is not made, and the warning names it.
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(300, 200));
  doc.set_page_items(
      0, {fixtures::field("text", "x", {10.0, 10.0, 200.0, 30.0}, {{"value", undrawable}}),
          fixtures::field("text", "y", {10.0, 40.0, 200.0, 60.0},
                          {{"value", QStringLiteral("한국어")}})});
  QStringList warnings;
  const QByteArray out = bake_bytes(doc, AssetMap(), true, &warnings);
  ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings[0].contains("'x'") && warnings[0].contains("U+10FFFD"))
      << warnings[0].toStdString();
  const QJsonObject made = fixtures::pypdf_field_values(out);
  EXPECT_FALSE(made.contains("x"));
  EXPECT_EQ(made.value("y").toString(), QStringLiteral("한국어"));
}
