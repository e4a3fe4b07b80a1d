// The /DA font of a form's field chooses the catalogue font its value is drawn in: a field
// set in Courier or Times shows its value in Courier New or Times New Roman (embedded), the
// same in PDFium, poppler and mupdf.
#include "core/forms/acroform.h"
#include "core/forms/form_font.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/reader_pages.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Maps the resource name and /BaseFont of a form's font to a catalogue key. An empty key is the
// expected result for plain Helvetica and Arial, for symbol fonts and for names that are not
// recognised.
TEST(FormFont, TheDefaultAppearancesFontNamesItsCatalogueFace) {
  // Either name may decide: "Cour" is enough with no base font, while "F1" says nothing and relies
  // on "Courier". A subset prefix does not get in the way: "ABCDEF+Arial-BoldMT" still gives the
  // bold Arial.
  const struct {
    const char* resource;
    const char* base_font;
    const char* key;
  } cases[] = {
      {"Helv", "", ""},
      {"Helv", "Helvetica", ""},
      {"HeBo", "", "Arial Grassetto"},
      {"Cour", "", "Courier New"},
      {"F1", "Courier", "Courier New"},
      {"CoBo", "Courier-Bold", "Courier New Grassetto"},
      {"TiRo", "", "Times New Roman"},
      {"Ti", "", "Times New Roman"},
      {"F3", "TimesNewRomanPSMT", "Times New Roman"},
      {"F4", "Times-BoldItalic", "Times New Roman Grassetto"}, // no bold italic Times
      {"F5", "ABCDEF+Arial-BoldMT", "Arial Grassetto"},
      {"HelveticaNeueLTStd-Bd", "HelveticaNeueLTStd-Bd", "Arial Grassetto"},
      {"ArialMT", "ArialMT", ""},
      {"F2", "", ""},
      {"MyriadPro-Regular", "MyriadPro-Regular", ""},
      {"ZaDb", "ZapfDingbats", ""},
      {"Symb", "Symbol", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms::catalogue_key_of_form_font(c.resource, c.base_font), c.key)
        << c.resource << " / " << c.base_font;
}

TEST(FormFont, ACourierFieldShowsItsValueInCourierNewInEveryReader) {
  REQUIRE_PROGRAM("pdffonts");
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  // Two equal fields in 12 point Courier that differ only in name and height on the page, so their
  // values can be measured against each other.
  const QByteArray form = fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Cour 6 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Annots [4 0 R 5 0 R] >>",
      "<< /FT /Tx /T (narrow) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 60 290 84] /F 4 "
      "/DA (/Cour 12 Tf 0 g) >>",
      "<< /FT /Tx /T (wide) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 20 290 44] /F 4 "
      "/DA (/Cour 12 Tf 0 g) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
  });
  const QByteArray filled = forms::fill_fields(form, {{"narrow", "iiiiii"}, {"wide", "WWWWWW"}});
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("f.pdf"), filled);
  QProcess p;
  p.start("pdffonts", {dir.filePath("f.pdf")});
  p.waitForFinished(60000);
  const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
  // LiberationMono is the font name that appears in the file for the Courier New face.
  EXPECT_TRUE(fonts.contains("LiberationMono")) << fonts.toStdString();

  // The last argument is the scale: 3 pixels per point, which the pixel arithmetic below depends
  // on.
  const std::vector<fixtures::ReaderPage> pages = fixtures::page_in_every_reader(filled, 0, 3);
  for (const fixtures::ReaderPage& page : pages) {
    SCOPED_TRACE(page.reader.toStdString());
    // Monospaced: six narrow letters span as far as six wide ones.
    auto right_end = [&](double y_top) {
      // Stays -1 when the band has no dark pixel, so an undrawn value fails the check that narrow
      // is above 0.
      int right = -1;
      // The band is the 24-point height of a field. The scan from 30 to 870 is x 10 to 290 times
      // 3, the field's width.
      for (int y = int(y_top * 3); y < int((y_top + 24) * 3); ++y)
        for (int x = 30; x < 870; ++x)
          if (qGray(page.image.pixel(x, y)) < 128)
            right = std::max(right, x);
      return right;
    };
    // Distances from the top of the 100-point page: the rectangles' upper edges at 84 and 44 give
    // 16 and 56.
    const int narrow = right_end(16), wide = right_end(56);
    EXPECT_GT(narrow, 0);
    // The ends are not identical because an "i" fills less of its cell than a "W". The allowed 12
    // pixels are 4 points, a little over half of a 7.2-point Courier cell at size 12; in a
    // proportional font the two words would end much further apart.
    EXPECT_NEAR(narrow, wide, 12) << narrow << " / " << wide;
  }
  // The first reader's page is the reference for the others, so one differing renderer is named in
  // the failure.
  for (size_t i = 1; i < pages.size(); ++i)
    EXPECT_GE(fixtures::compare_ink(pages[0].image, pages[i].image).similarity(), 0.98)
        << pages[i].reader.toStdString();
}
