// Overlays and decorations show on pages whose content leaves a text object or graphics
// states open (or restores more than it saved): the content is closed before the layer is
// drawn. Checked in poppler's and PDFium's pictures of the output, and with qpdf --check.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;
using fixtures::run_program;

namespace {

// The darkest grey in the rectangle (pixels) of the picture.
int darkest(const QImage& picture, const QRect& area) {
  int out = 255;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      out = std::min(out, qGray(picture.pixel(x, y)));
  return out;
}

// The page at 72 dpi as poppler and as PDFium (morvena-cli render) draw it.
QList<QImage> pictures(const QString& pdf, const QTemporaryDir& dir) {
  const QString prefix = dir.filePath("poppler");
  EXPECT_EQ(run_program("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, prefix}), 0);
  const QString pdfium = dir.filePath("pdfium.png");
  EXPECT_EQ(run_cli({"render", pdf, "--page", "1", "--dpi", "72", "-o", pdfium}).code, 0);
  return {QImage(prefix + ".png"), QImage(pdfium)};
}

} // namespace

TEST(CliOpenContent, LayersShowWhateverTheContentLeftOpen) {
  QTemporaryDir dir;
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "highlight", "rect": [100, 100, 200, 200], )"
                                 R"("color": [0, 0, 0]}]})");
  struct Case {
    const char* name;
    const char* content;
  };
  for (const Case& c : {
           Case{"unclosed text object", "BT /F1 12 Tf 50 350 Td (Open text) Tj\n"},
           Case{"unrestored clip", "q 0 0 1 1 re W n\n"},
           Case{"restores more than it saved", "Q Q 0 0 1 1 re W n\n"},
           Case{"both open", "q 0 0 1 1 re W n BT /F1 12 Tf 50 350 Td (x) Tj\n"},
           // What only looks like operators: in strings, comments, arrays, dictionaries and an
           // inline image's data.
           Case{"text left open behind lookalikes",
                "BT /F1 12 Tf 50 350 Td (Q ET q) Tj [(ET) 5 (Q)] TJ % ET Q\n"
                "/Span << /ET 1 /Q [Q] >> BDC EMC\n"},
           Case{"an inline image of Q and ET bytes",
                "BI /W 4 /H 1 /BPC 8 /CS /G ID QET  EI q 0 0 1 1 re W n\n"},
       }) {
    const QString in = dir.filePath("in.pdf");
    fixtures::write_file(in, fixtures::make_pdf({{300, 400, c.content, {}}}));
    const QString stamped = dir.filePath("stamped.pdf");
    const auto stamp = run_cli({"stamp", in, "--overlays", overlays, "-o", stamped});
    ASSERT_EQ(stamp.code, 0) << c.name << ": " << stamp.err.toStdString();
    EXPECT_EQ(run_program("qpdf", {"--check", stamped}), 0) << c.name;
    for (const QImage& picture : pictures(stamped, dir)) {
      ASSERT_FALSE(picture.isNull()) << c.name;
      EXPECT_LT(darkest(picture, QRect(140, 140, 20, 20)), 200) << c.name << ": stamp";
    }
    const QString decorated = dir.filePath("decorated.pdf");
    const auto decorate = run_cli({"decorate", in, "--header", "MMMMMMMM", "-o", decorated});
    ASSERT_EQ(decorate.code, 0) << c.name << ": " << decorate.err.toStdString();
    EXPECT_EQ(run_program("qpdf", {"--check", decorated}), 0) << c.name;
    for (const QImage& picture : pictures(decorated, dir))
      EXPECT_LT(darkest(picture, QRect(0, 0, 300, 50)), 160) << c.name << ": header";
  }
}

TEST(CliOpenContent, ContentThatDoesNotDecodeIsWarnedAndTheLayerStillShows) {
  QTemporaryDir dir;
  // "BT /F1 12 Tf 50 350 Td (Hello) Tj" in hexadecimal, then a character hex has not.
  const QByteArray hex = "4254202f463120313220546620353020333530205464202848656c6c6f2920546a zz>";
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(
      in, fixtures::pdf_from_objects(
              {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>",
               QStringLiteral("<< /Filter /ASCIIHexDecode /Length %1 >>\nstream\n%2\nendstream")
                   .arg(hex.size())
                   .arg(QString::fromLatin1(hex)),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "highlight", "rect": [100, 100, 200, 200], )"
                                 R"("color": [0, 0, 0]}]})");
  const QString stamped = dir.filePath("stamped.pdf");
  const auto stamp = run_cli({"stamp", in, "--overlays", overlays, "-o", stamped});
  ASSERT_EQ(stamp.code, 0) << stamp.err.toStdString();
  const QJsonArray warnings = QJsonDocument::fromJson(stamp.out).array();
  ASSERT_EQ(warnings.size(), 1) << stamp.out.toStdString();
  EXPECT_TRUE(warnings[0].toString().startsWith("Page 1") ||
              warnings[0].toString().startsWith("Pagina 1"))
      << stamp.out.toStdString();
  for (const QImage& picture : pictures(stamped, dir)) {
    ASSERT_FALSE(picture.isNull());
    EXPECT_LT(darkest(picture, QRect(140, 140, 20, 20)), 200);
  }
}
