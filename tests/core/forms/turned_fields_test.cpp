// Turned widgets (/MK /R): the filled value is laid out along the field and turned with it,
// so that PDFium, poppler and mupdf draw inside each turned widget what an upright widget of the
// same field shows, turned by the same angle — never a horizontal line clipped by a tall
// widget. Filled directly, after the page itself was turned, and flattened.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/forms/acroform.h"
#include "core/forms/flatten.h"
#include "core/project/asset_map.h"
#include "core/render/render_doc.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"

#include <QTransform>
#include <gtest/gtest.h>

namespace {

constexpr double SCALE = 2; // pixels per point
const QString VALUE = QStringLiteral("Ruotato 42");

// One 400 x 400 page with the text fields r0 (upright, 150 x 24 at 20,350), r90 and r270
// (24 x 150, turned a quarter each way) and r180 (150 x 24, upside down), none filled.
QByteArray turned_form() {
  const QString field =
      QStringLiteral("<< /FT /Tx /T (%1) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [%2] /F 4 "
                     "/DA (/Helv 12 Tf 0 g) /MK << /R %3 >> >>");
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] "
      "/DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] "
      ">>",
      field.arg("r0", "20 26 170 50", "0"),
      field.arg("r90", "250 20 274 170", "90"),
      field.arg("r180", "20 200 170 224", "180"),
      field.arg("r270", "320 200 344 350", "270"),
  });
}

// The document as readers draw it from our appearances alone: with /NeedAppearances true
// they may draw the fields themselves instead.
QByteArray our_appearances(const QByteArray& pdf) {
  auto q = open_qpdf(pdf, {});
  QPDFObjectHandle form = q->getRoot().getKey("/AcroForm");
  if (form.isDictionary())
    form.removeKey("/NeedAppearances");
  return write_qpdf(*q);
}

QImage pdfium_page(const QByteArray& pdf) {
  return fixtures::pdfium_page_image(our_appearances(pdf), 0, SCALE);
}

QImage mupdf_page(const QByteArray& pdf) {
  return fixtures::mupdf_page_image(our_appearances(pdf), 0, SCALE);
}

QImage poppler_page(const QByteArray& pdf) {
  return fixtures::poppler_page_image(our_appearances(pdf), 0, SCALE);
}

// The widget's pixels (a PDF rectangle on a page of height 400), turned back by `turn`
// degrees so that an upright widget's picture compares with it.
QImage widget_upright(const QImage& page, const QVariantList& rect, int turn) {
  const double x0 = std::min(rect[0].toDouble(), rect[2].toDouble());
  const double y1 = std::max(rect[1].toDouble(), rect[3].toDouble());
  const double w = std::abs(rect[2].toDouble() - rect[0].toDouble());
  const double h = std::abs(rect[3].toDouble() - rect[1].toDouble());
  const QImage crop =
      page.copy(QRect(int(std::lround(x0 * SCALE)), int(std::lround((400 - y1) * SCALE)),
                      int(std::lround(w * SCALE)), int(std::lround(h * SCALE))));
  // /R turns counter-clockwise on the page; Qt's rotate turns clockwise on the screen.
  return crop.transformed(QTransform().rotate(turn));
}

// Dark pixels of `a` and `b` (same size), and how many of either have no dark pixel of the
// other within 2 pixels: turned glyphs are rasterized a pixel or so apart, never further.
fixtures::InkComparison compare(const QImage& a, const QImage& b) {
  return fixtures::compare_ink(a, b, 2);
}

QVariantList rect_of(const QVariantList& fields, const QString& name) {
  for (const QVariant& f : fields)
    if (f.toMap().value("name").toString() == name)
      return f.toMap().value("rect").toList();
  return {};
}

// Every turned widget shows the upright widget's picture, turned, in both readers.
// `fields` gives the widgets' rectangles (a flattened page has no form left to list).
void expect_upright_in_every_reader(const QByteArray& filled, const QVariantList& fields,
                                    const QString& what) {
  ASSERT_EQ(fields.size(), 4);
  for (const auto& [reader, page] : {std::pair(QStringLiteral("PDFium"), pdfium_page(filled)),
                                     std::pair(QStringLiteral("poppler"), poppler_page(filled)),
                                     std::pair(QStringLiteral("mupdf"), mupdf_page(filled))}) {
    ASSERT_FALSE(page.isNull());
    const QImage upright = widget_upright(page, rect_of(fields, "r0"), 0);
    for (const auto& [name, turn] :
         {std::pair(QStringLiteral("r90"), 90), std::pair(QStringLiteral("r180"), 180),
          std::pair(QStringLiteral("r270"), 270)}) {
      SCOPED_TRACE((what + " / " + reader + " / " + name).toStdString());
      const QVariantList rect = rect_of(fields, name);
      ASSERT_EQ(rect.size(), 4);
      const QImage turned = widget_upright(page, rect, turn);
      ASSERT_EQ(turned.size(), upright.size());
      const fixtures::InkComparison c = compare(upright, turned);
      // The whole value shows: as much ink as in the upright widget, in the same places.
      EXPECT_GT(c.ink_a, 150);
      EXPECT_NEAR(c.ink_b, c.ink_a, c.ink_a * 0.25);
      EXPECT_LT(c.unmatched, c.ink_a * 0.05) << c.unmatched << " of " << c.ink_a;
    }
  }
}

QVariantMap all_values(const QString& value = VALUE) {
  return {{"r0", value}, {"r90", value}, {"r180", value}, {"r270", value}};
}

} // namespace

TEST(TurnedFields, FilledValuesShowUprightAlongTheirWidgets) {
  const QByteArray filled = forms::fill_fields(turned_form(), all_values());
  const QVariantList fields = forms::list_fields(filled);
  expect_upright_in_every_reader(filled, fields, "fill");
  // Flattened, the same pictures are burnt into the page.
  expect_upright_in_every_reader(forms::flatten_fields(filled), fields, "flatten");
}

TEST(TurnedFields, ShapedValuesInOtherScriptsTurnWithTheirWidgets) {
  // Drawn in embedded fallback fonts rather than the form's Helvetica: turned all the same.
  for (const QString& value : {QStringLiteral("中文 한국어"), QStringLiteral("עברית Ελλάδα")}) {
    const QByteArray filled = forms::fill_fields(turned_form(), all_values(value));
    const QVariantList fields = forms::list_fields(filled);
    expect_upright_in_every_reader(filled, fields, value);
    expect_upright_in_every_reader(forms::flatten_fields(filled), fields, value + " flatten");
  }
}

TEST(TurnedFields, AfterThePageIsTurnedTheValuesStillShowUpright) {
  // The page is turned a quarter and then filled: every widget turns with the page (its /R
  // grows by the turn), and each still shows what an upright widget of its own shows.
  for (int degrees : {90, 270}) {
    SCOPED_TRACE(degrees);
    PdfDocument doc;
    doc.open_bytes(turned_form());
    doc.rotate_page(0, degrees);
    const QByteArray filled = forms::fill_fields(doc.tobytes(), all_values());
    const QVariantList fields = forms::list_fields(filled);
    ASSERT_EQ(fields.size(), 4);
    // On the page turned clockwise by `degrees`, r0 reads turned by -degrees: turned back by
    // that, it matches r0 of the upright page, filled and drawn by the same reader.
    const QByteArray upright = forms::fill_fields(turned_form(), all_values());
    const QVariantList upright_rect = rect_of(forms::list_fields(upright), "r0");
    using Render = QImage (*)(const QByteArray&);
    for (const auto& [reader, render] : {std::pair(QStringLiteral("PDFium"), Render(pdfium_page)),
                                         std::pair(QStringLiteral("poppler"), Render(poppler_page)),
                                         std::pair(QStringLiteral("mupdf"), Render(mupdf_page))}) {
      SCOPED_TRACE(reader.toStdString());
      const QImage img = render(filled);
      const QImage reference = widget_upright(render(upright), upright_rect, 0);
      const QImage r0 = widget_upright(img, rect_of(fields, "r0"), (360 - degrees) % 360);
      ASSERT_EQ(r0.size(), reference.size());
      const fixtures::InkComparison c = compare(reference, r0);
      EXPECT_GT(c.ink_a, 150);
      EXPECT_LT(c.unmatched, c.ink_a * 0.05) << c.unmatched << " of " << c.ink_a;
    }
  }
}

TEST(TurnedFields, NewFieldsTurnWithTheirPage) {
  // A new text field with a value, and a check box, exported as they are and after their
  // page was turned a quarter either way: the turned export shows the same pictures turned.
  const QVariantList records = {
      QVariantMap{{"type", "field"},
                  {"ft", "text"},
                  {"name", "t"},
                  {"value", VALUE},
                  {"size", 12.0},
                  {"rect", QVariantList{20.0, 100.0, 170.0, 124.0}}},
  };
  auto exported = [&](int degrees) {
    PdfDocument doc;
    doc.open_bytes(fixtures::blank_pdf(400, 400, 1));
    doc.set_page_items(0, records);
    if (degrees)
      doc.rotate_page(0, degrees);
    return bake_bytes(doc, AssetMap(), true);
  };
  const QByteArray upright = exported(0);
  const QVariantList upright_rect = rect_of(forms::list_fields(upright), "t");
  ASSERT_EQ(upright_rect.size(), 4);
  for (int degrees : {90, 270}) {
    SCOPED_TRACE(degrees);
    const QByteArray turned = exported(degrees);
    const QVariantList rect = rect_of(forms::list_fields(turned), "t");
    ASSERT_EQ(rect.size(), 4);
    using Render = QImage (*)(const QByteArray&);
    for (const auto& [reader, render] : {std::pair(QStringLiteral("PDFium"), Render(pdfium_page)),
                                         std::pair(QStringLiteral("poppler"), Render(poppler_page)),
                                         std::pair(QStringLiteral("mupdf"), Render(mupdf_page))}) {
      SCOPED_TRACE(reader.toStdString());
      const QImage reference = widget_upright(render(upright), upright_rect, 0);
      const QImage back = widget_upright(render(turned), rect, (360 - degrees) % 360);
      ASSERT_EQ(back.size(), reference.size());
      const fixtures::InkComparison c = compare(reference, back);
      EXPECT_GT(c.ink_a, 150);
      EXPECT_LT(c.unmatched, c.ink_a * 0.05) << c.unmatched << " of " << c.ink_a;
    }
  }
}

// The corpus form whose tall field is turned by its appearance's /Matrix alone (no /MK /R):
// the whole value shows along the field, not its first letter across it.
TEST(TurnedFields, CorpusFieldTurnedByItsMatrixShowsTheWholeValue) {
  const QString dir = fixtures::corpus_dir();
  if (dir.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QByteArray src = fixtures::read_file(dir + "/rotate-boxes/annots-fields-rotate90.pdf");
  const QByteArray filled = forms::fill_fields(src, {{"Text Box 1", QStringLiteral("Ruotato")}});
  const QVariantList rect = rect_of(forms::list_fields(filled), "Text Box 1");
  ASSERT_EQ(rect.size(), 4);
  const double page_h = 612; // the page is 792 x 612
  using Render = QImage (*)(const QByteArray&);
  for (const auto& [reader, render] : {std::pair(QStringLiteral("PDFium"), Render(pdfium_page)),
                                       std::pair(QStringLiteral("poppler"), Render(poppler_page)),
                                       std::pair(QStringLiteral("mupdf"), Render(mupdf_page))}) {
    SCOPED_TRACE(reader.toStdString());
    const QImage page = render(filled);
    const int x0 = int(std::lround(rect[0].toDouble() * SCALE)) + 3;
    const int x1 = int(std::lround(rect[2].toDouble() * SCALE)) - 3;
    const int y0 = int(std::lround((page_h - rect[3].toDouble()) * SCALE)) + 3;
    const int y1 = int(std::lround((page_h - rect[1].toDouble()) * SCALE)) - 3;
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(page.pixel(x, y)) < 100) {
          if (top < 0)
            top = y;
          bottom = y;
        }
    // "Ruotato" at the automatic size of a 14-point-wide field is about 30 points long; its
    // first letter alone, across the field, would be under 10.
    EXPECT_GT((bottom - top) / SCALE, 24) << top << ".." << bottom;
  }
}
