// Text in other scripts and in fallback fonts through the export, read back with poppler.
#include "bake_test_util.h"

#include "core/fonts/font_fallback.h"
#include "support/required_tools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using baketest::list;

namespace {

// An empty result means no font was found for the character. Checking this first makes a machine
// without the fonts fail with a message naming the packages, not with a puzzling text mismatch.
bool some_font_has(char32_t cp, const QString& language) {
  return !fallback_font_for("Arial", language, cp).isEmpty();
}

} // namespace

TEST(BakeScripts, ShapedTextExtractsInLogicalOrderFromEmbeddedFallbacks) {
  REQUIRE_PROGRAM("pdftotext");
  if (!some_font_has(0x0645, "ar") || !some_font_has(0x2603, QString()))
    FAIL() << fixtures::missing_message("a font with Arabic or the snowman",
                                        "fonts-noto-core and fonts-dejavu-core")
                  .toStdString();
  // Both strings are stored in logical order, though they are drawn right to left. The extracted
  // text must contain them unchanged, so output that extracts in visual order fails.
  const QString hebrew = QStringLiteral("שלום עולם");
  const QString arabic = QStringLiteral("مرحبا بالعالم");
  auto doc = baketest::blank_doc(1, 400, 300);
  // The snowman sits between Latin words, so the font has to change within a line and change back.
  // The ffi of the last word can be drawn as one ligature glyph, yet must extract as separate
  // letters.
  doc->set_page_items(
      0, {baketest::textbox(list({10, 10, 390, 30}), hebrew),
          baketest::textbox(list({10, 40, 390, 60}), arabic),
          baketest::textbox(list({10, 70, 390, 90}), QStringLiteral("neve ☃ neve")),
          baketest::textbox(list({10, 100, 390, 120}), QStringLiteral("ufficio"), 12, "Calibri")});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();

  const QString text = baketest::run_on("pdftotext", {"-enc", "UTF-8", "{}", "-"}, out).out;
  for (const QString& expected :
       {hebrew, arabic, QStringLiteral("neve ☃ neve"), QStringLiteral("ufficio")})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n" << text.toStdString();

  // Every font is an embedded subset; the fallbacks are fonts of their own.
  const baketest::Tool fonts = baketest::run_on("pdffonts", {"{}"}, out);
  QSet<QString> subsets;
  // pdffonts prints a heading and a ruler line first; mid(2) drops them.
  for (const QString& row : fonts.out.split('\n', Qt::SkipEmptyParts).mid(2)) {
    // Matches only the bare name followed by a space; a subset name carries a prefix such as
    // ABCDEF+ and is still checked.
    if (row.startsWith("Helvetica "))
      continue;
    const QStringList cols = row.simplified().split(' ');
    ASSERT_GE(cols.size(), 7) << row.toStdString();
    // Columns are counted from the end because a font type may contain spaces. In "ABCDEF+Arial
    // CID TrueType Identity-H yes yes yes 12 0" there are 9 parts, so embedded is index 4 and
    // subset index 5; the object ID takes the last two.
    EXPECT_EQ(cols[cols.size() - 5], "yes") << "embedded: " << row.toStdString();
    EXPECT_EQ(cols[cols.size() - 4], "yes") << "subset: " << row.toStdString();
    subsets.insert(cols[0]);
  }
  // Arial's and Calibri's files, and at least one fallback for the snowman and Arabic.
  EXPECT_GE(subsets.size(), 3) << fonts.out.toStdString();
  const baketest::Tool check = baketest::run_on("qpdf", {"--check", "{}"}, out);
  EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

TEST(BakeScripts, CombCellsDrawWhatTheFontLacksInAFallback) {
  REQUIRE_PROGRAM("pdftotext");
  if (!some_font_has(0x2603, QString()))
    FAIL()
        << fixtures::missing_message("a font with the snowman", "fonts-dejavu-core").toStdString();
  auto doc = baketest::blank_doc(1, 300, 200);
  // The rect is 70 wide, which at a pitch of 14 is five cells for three characters. The snowman
  // stands between two letters, so the fallback is needed for a middle cell only.
  doc->set_page_items(0, {QVariantMap{{"type", "combtext"},
                                      {"rect", list({10, 10, 80, 30})},
                                      {"text", QStringLiteral("A☃B")},
                                      {"font", "Courier New"},
                                      {"size", 12.0},
                                      {"pitch", 14.0}}});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  const QString fonts = baketest::run_on("pdffonts", {"{}"}, out).out;
  // Asks for the fallback with the same font and character, so no particular installed font is
  // assumed. Hyphens are removed from the file's base name before it is sought in the pdffonts
  // listing: a file Name-Bold.ttf is sought as NameBold.
  const QString fallback =
      QFileInfo(fallback_font_for("Courier New", QString(), 0x2603)).baseName();
  EXPECT_TRUE(fonts.contains(QString(fallback).remove('-'))) << fonts.toStdString();
  EXPECT_TRUE(baketest::page_text(out).contains(QStringLiteral("☃")));
}

TEST(BakeScripts, CharacterNoFontHasIsReportedOncePerPage) {
  // This private-use code point lies beyond 16 bits, so the QString holds it as a surrogate pair.
  // A warning raised per UTF-16 unit would break the exact comparison below.
  const char32_t nobody = 0x10FFFD;
  const QString c = QString::fromUcs4(&nobody, 1);
  auto doc = baketest::blank_doc(2, 300, 200);
  // The first page has the character four times: twice in a row, then once on each of two lines in
  // another box. Repeats must collapse across both boxes.
  doc->set_page_items(0, {baketest::textbox(list({10, 10, 290, 30}), "a" + c + c),
                          baketest::textbox(list({10, 40, 290, 60}), c + "\n" + c)});
  doc->set_page_items(1, {baketest::textbox(list({10, 10, 290, 30}), c)});
  QStringList warnings;
  bake_bytes(*doc, {}, true, &warnings);
  // The second page reports the same character again, so duplicates are dropped per page, not per
  // document. Messages count pages from 1, while set_page_items counts from 0.
  EXPECT_EQ(warnings, (QStringList{QStringLiteral("Pagina 1: carattere non disponibile: ") + c,
                                   QStringLiteral("Pagina 2: carattere non disponibile: ") + c}));
}
