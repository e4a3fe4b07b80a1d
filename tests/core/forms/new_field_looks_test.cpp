// New fields look alike in every reader: radio buttons are round with a dot, check boxes
// carry a drawn mark, text is written at the editor's fixed size, lists show their chosen
// entry and captions in any script show as typed. PDFium, poppler and mupdf draw them;
// pypdf and pdftotext read them back.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/forms/flatten.h"
#include "core/forms/new_fields.h"
#include "core/project/asset_map.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double SCALE = 3;
constexpr double PAGE_H = 200;

// A field made as the editor makes it: its defaults, then `extra`.
QVariantMap editor_field(const QString& ft, const QString& name, QVariantList rect,
                         const QVariantMap& extra = {}) {
  QVariantMap props = forms::new_field_defaults(ft);
  props.insert(extra);
  return fixtures::field(ft, name, std::move(rect), props);
}

QByteArray exported(const QVariantList& records) {
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(300, PAGE_H));
  doc.set_page_items(0, records);
  QStringList warnings;
  const QByteArray out = bake_bytes(doc, AssetMap(), true, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  return out;
}

// The widget's pixels: `rect` is a record's rectangle (top-down page points).
QImage widget_pixels(const QImage& page, const QVariantList& rect) {
  return page.copy(QRect(int(rect[0].toDouble() * SCALE), int(rect[1].toDouble() * SCALE),
                         int((rect[2].toDouble() - rect[0].toDouble()) * SCALE),
                         int((rect[3].toDouble() - rect[1].toDouble()) * SCALE)));
}

} // namespace

TEST(NewFieldLooks, RadioButtonsAreRoundAndMarksShowAlikeInEveryReader) {
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  const QVariantList on = {20.0, 20.0, 40.0, 40.0}, off = {50.0, 20.0, 70.0, 40.0},
                     check = {80.0, 20.0, 100.0, 40.0};
  const QByteArray pdf = exported(
      {editor_field("radio", "r", on,
                    {{"export", "a"}, {"value", "a"}, {"border", QVariantList{0, 0, 0}}}),
       editor_field("radio", "r", off, {{"export", "b"}, {"border", QVariantList{0, 0, 0}}}),
       editor_field("check", "k", check, {{"value", true}, {"border", QVariantList{0, 0, 0}}})});

  // Readers that draw a field anew are told the same shapes: ZapfDingbats' dot and check.
  auto q = open_qpdf(pdf, {});
  QPDFObjectHandle form = q->getRoot().getKey("/AcroForm");
  EXPECT_FALSE(form.hasKey("/NeedAppearances"));
  int radios = 0;
  QPDFObjectHandle page = q->getAllPages().at(0);
  for (QPDFObjectHandle annot : page.getKey("/Annots").aitems()) {
    QPDFObjectHandle parent = annot.getKey("/Parent");
    const bool radio = parent.isDictionary();
    EXPECT_EQ(annot.getKey("/MK").getKey("/CA").getUTF8Value(), radio ? "l" : "4");
    radios += radio;
  }
  EXPECT_EQ(radios, 2);

  const std::vector<fixtures::ReaderPage> pages = fixtures::page_in_every_reader(pdf, 0, SCALE);
  for (const fixtures::ReaderPage& page : pages) {
    SCOPED_TRACE(page.reader.toStdString());
    ASSERT_FALSE(page.image.isNull());
    for (const QVariantList& rect : {on, off}) {
      const QImage w = widget_pixels(page.image, rect);
      // Round: the corners of the box lie outside the circle and stay as light as the page.
      for (const QPoint corner : {QPoint(1, 1), QPoint(w.width() - 2, 1), QPoint(1, w.height() - 2),
                                  QPoint(w.width() - 2, w.height() - 2)})
        EXPECT_GT(qGray(w.pixel(corner)), 200) << corner.x() << "," << corner.y();
      // The circle's edge is drawn at the middle of each side.
      EXPECT_LT(qGray(w.pixel(w.width() / 2, 1)), 128);
      EXPECT_LT(qGray(w.pixel(1, w.height() / 2)), 128);
    }
    // The chosen button has its dot, the other none.
    const QImage chosen = widget_pixels(page.image, on), other = widget_pixels(page.image, off);
    EXPECT_LT(qGray(chosen.pixel(chosen.width() / 2, chosen.height() / 2)), 64);
    EXPECT_GT(qGray(other.pixel(other.width() / 2, other.height() / 2)), 200);
  }
  for (const QVariantList& rect : {on, off, check})
    for (size_t i = 1; i < pages.size(); ++i) {
      const fixtures::InkComparison c = fixtures::compare_ink(widget_pixels(pages[0].image, rect),
                                                              widget_pixels(pages[i].image, rect));
      EXPECT_GE(c.similarity(), 0.98) << pages[i].reader.toStdString();
    }
  // The check mark is drawn: much more ink than the empty frame of the unchosen radio.
  const fixtures::InkComparison mark = fixtures::compare_ink(widget_pixels(pages[0].image, check),
                                                             widget_pixels(pages[0].image, off));
  EXPECT_GT(mark.ink_a, mark.ink_b * 1.5);
}

TEST(NewFieldLooks, TextHasTheEditorsSizeListsShowTheirEntryCaptionsAnyScript) {
  REQUIRE_PYTHON_MODULE("pypdf");
  REQUIRE_PROGRAM("pdftotext");
  EXPECT_EQ(forms::new_field_defaults("text").value("size").toDouble(), forms::NEW_FIELD_TEXT_SIZE);
  EXPECT_EQ(forms::new_field_defaults("choice").value("value").toString(), "Prima voce");
  const QByteArray pdf =
      exported({editor_field("text", "t", {20.0, 20.0, 190.0, 42.0}, {{"value", "Mario"}}),
                editor_field("choice", "c", {20.0, 60.0, 190.0, 82.0}),
                editor_field("button", "b", {20.0, 100.0, 120.0, 126.0},
                             {{"caption", QStringLiteral("送信 שלח")}})});
  auto q = open_qpdf(pdf, {});
  QPDFObjectHandle page = q->getAllPages().at(0);
  for (QPDFObjectHandle annot : page.getKey("/Annots").aitems()) {
    const std::string name = annot.getKey("/T").getUTF8Value();
    SCOPED_TRACE(name);
    // A fixed size, the same in /DA (for readers that draw anew) and in the appearance.
    EXPECT_NE(annot.getKey("/DA").getUTF8Value().find("/Helv 10 Tf"), std::string::npos);
    if (name == "t") {
      const auto data = annot.getKey("/AP").getKey("/N").getStreamData();
      const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      EXPECT_NE(content.find("/Helv 10 Tf"), std::string::npos) << content;
    }
  }
  const QJsonObject values = fixtures::pypdf_field_values(pdf);
  EXPECT_EQ(values.value("c").toString(), "Prima voce");
  QString text = fixtures::pdftotext_of(forms::flatten_fields(pdf));
  // pdftotext marks a right-to-left run inside a left-to-right line with embedding marks.
  text.remove(QRegularExpression(QStringLiteral("[\u202A-\u202E]")));
  for (const QString& shown :
       {QStringLiteral("Mario"), QStringLiteral("Prima voce"), QStringLiteral("送信 שלח")})
    EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in " << text.toStdString();
}

TEST(NewFieldLooks, OverlaysAndFieldValuesShareOneSubsetPerFont) {
  REQUIRE_PROGRAM("pdffonts");
  REQUIRE_PROGRAM("pdftotext");
  const QString value = QStringLiteral("中文 Ελλάδα");
  const QByteArray pdf =
      exported({QVariantMap{{"type", "textbox"},
                            {"rect", QVariantList{20.0, 20.0, 280.0, 40.0}},
                            {"text", QStringLiteral("文字 ") + value},
                            {"size", 12.0}},
                editor_field("text", "t", {20.0, 60.0, 280.0, 82.0}, {{"value", value}})});
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("f.pdf"), pdf);
  QProcess p;
  p.start("pdffonts", {dir.filePath("f.pdf")});
  p.waitForFinished(60000);
  const QStringList rows =
      QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
  QStringList names;
  for (const QString& row : rows)
    names << row.section(' ', 0, 0).section('+', 1);
  EXPECT_EQ(names.count("WenQuanYiMicroHei"), 1) << rows.join('\n').toStdString();
  EXPECT_EQ(names.count("LiberationSans"), 1) << rows.join('\n').toStdString();
  const QString text = fixtures::pdftotext_of(pdf);
  EXPECT_EQ(text.count(value), 2) << text.toStdString();
}

TEST(NewFieldLooks, APasswordIsNeverDrawnInClear) {
  REQUIRE_PROGRAM("pdftotext");
  const QByteArray pdf = exported({editor_field("text", "pw", {20.0, 20.0, 190.0, 42.0},
                                                {{"value", "segreto"}, {"password", true}})});
  const QString text = fixtures::pdftotext_of(forms::flatten_fields(pdf));
  EXPECT_FALSE(text.contains("segreto")) << text.toStdString();
  EXPECT_TRUE(text.contains("*******")) << text.toStdString();
}

// The fillable export and the flat one show a new field's value alike in every reader (no
// reader is asked to draw the fields anew, at a size of its own).
TEST(NewFieldLooks, FillableAndFlatExportsShowTheSame) {
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  const QVariantList rect = {20.0, 20.0, 250.0, 44.0};
  const QByteArray fillable =
      exported({editor_field("text", "t", rect, {{"value", QStringLiteral("Mario Rossi 中文")}}),
                editor_field("choice", "c", {20.0, 60.0, 200.0, 82.0})});
  const QByteArray flat = forms::flatten_fields(fillable);
  const std::vector<fixtures::ReaderPage> a = fixtures::page_in_every_reader(fillable, 0, SCALE);
  const std::vector<fixtures::ReaderPage> b = fixtures::page_in_every_reader(flat, 0, SCALE);
  for (size_t i = 0; i < a.size(); ++i)
    for (const QVariantList& r : {rect, QVariantList{20.0, 60.0, 200.0, 82.0}}) {
      SCOPED_TRACE(a[i].reader.toStdString());
      const fixtures::InkComparison c =
          fixtures::compare_ink(widget_pixels(a[i].image, r), widget_pixels(b[i].image, r));
      EXPECT_GT(c.ink_a, 300);
      EXPECT_GE(c.similarity(), 0.98) << c.unmatched << " of " << c.ink_a + c.ink_b;
    }
}
