// Flattening: appearances drawn into the pages (checked by pixels), links kept, hidden
// widgets and the form gone.
#include "../export/bake_test_util.h"
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "core/forms/flatten.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// Counts over the whole file, not only the pages' /Annots, so a widget still referenced from
// elsewhere is found too.
int widget_count(QPDF& pdf) {
  int n = 0;
  // The type is tested before getName, which expects a name object.
  for (QPDFObjectHandle o : pdf.getAllObjects())
    if (o.isDictionary() && o.getKey("/Subtype").isName() &&
        o.getKey("/Subtype").getName() == "/Widget")
      ++n;
  return n;
}

// Page 1 rendered by pdftoppm at 72 dpi; a null image without poppler.
QImage poppler_page(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, pdf);
  QProcess p;
  // At 72 dpi one pixel is one point, so PDF coordinates can be used as pixel positions once y is
  // flipped. With -singlefile the output is exactly page.png, without a page number.
  p.start("pdftoppm",
          {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", in, dir.filePath("page")});
  // waitForFinished also returns false when the program could not be started, which is how a
  // missing poppler ends as a null image.
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return {};
  return QImage(dir.filePath("page.png"));
}

// Compares one filled form before and after flattening: the fields must be gone from the structure
// while the rendered page stays nearly the same.
TEST(Flatten, FilledFormLooksTheSameWithoutItsForm) {
  const QByteArray filled = forms::fill_fields(
      fixtures::sample_form(),
      {{"name", "Mario Rossi"}, {"agree", true}, {"choice", "b"}, {"country", "pl"}});
  QStringList warnings;
  const QByteArray flat = forms::flatten_fields(filled, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {});
  EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
  EXPECT_EQ(widget_count(*pdf), 0);
  EXPECT_TRUE(forms::list_fields(flat).isEmpty());

  const QImage before = poppler_page(filled), after = poppler_page(flat);
  REQUIRE_PROGRAM("pdftoppm");
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(before.size(), after.size());
  // A pixel counts as different when its three channel differences add up to more than 48 out of
  // 765, which lets slight antialiasing changes through. Up to 0.5% of the pixels may differ: 200
  // on a 200 x 200 page.
  qint64 differ = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
              std::abs(a.blue() - b.blue()) >
          48)
        ++differ;
    }
  EXPECT_LE(double(differ), 0.005 * before.width() * before.height()) << differ;
  // The value is now page content.
  EXPECT_TRUE(baketest::page_text(flat).contains("Mario Rossi"));
}

// Objects are numbered in list order: 5 is the visible widget, 6 the hidden one, 7 the link, 8 the
// red appearance shared by both widgets. /F 4 is the print flag; /F 6 adds the hidden flag, 2.
TEST(Flatten, KeepsALinkAndDropsAHiddenWidget) {
  // A page with a link and a visible widget, and a page whose only annotation is a hidden
  // widget.
  const QByteArray src = fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R 5 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (b) /Rect [10 10 60 40] /F 4 "
      "/AP << /N 8 0 R >> /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (h) /Rect [10 10 60 40] /F 6 "
      "/AP << /N 8 0 R >> /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [100 100 150 120] /A << /S /URI /URI "
      "(https://example.org) >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 50 30] /Length 23 >>\nstream\n"
      "1 0 0 rg 0 0 50 30 re f\nendstream",
  });
  const QByteArray flat = forms::flatten_fields(src);
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {});
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
  QPDFObjectHandle annots = pages[0].getObjectHandle().getKey("/Annots");
  ASSERT_TRUE(annots.isArray());
  // Only the widget leaves the first page's array; the link beside it must survive.
  ASSERT_EQ(annots.getArrayNItems(), 1);
  EXPECT_EQ(annots.getArrayItem(0).getKey("/Subtype").unparse(), "/Link");
  // When no annotation is left the key itself goes, rather than staying as an empty array.
  EXPECT_FALSE(pages[1].getObjectHandle().hasKey("/Annots"));
  EXPECT_EQ(widget_count(*pdf), 0);
  EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
  const QImage img = poppler_page(flat);
  REQUIRE_PROGRAM("pdftoppm");
  ASSERT_FALSE(img.isNull());
  // The red appearance lies on its rectangle (x 10..60, y from the top 160..190).
  const QColor c = img.pixelColor(35, 175);
  // The sampled pixel is the middle of the rectangle: x 35 lies between 10 and 60, and row 175 of
  // a 200-point page is y 25, between 10 and 40.
  EXPECT_GT(c.red(), 200);
  EXPECT_LT(c.green(), 60);
}

} // namespace
