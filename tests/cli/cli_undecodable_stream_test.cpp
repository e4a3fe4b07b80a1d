// A stream whose hex data is broken cannot be decoded, so it cannot be rewritten: the page
// copiers (extract, split, merge) carry it as it is stored, raw and with its filter, and say so
// in one line, instead of failing. Readers then see the copied page as they see the source's:
// poppler and PDFium draw it alike, and the stored bytes are the source's own.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

// "0 0 1 rg 20 20 100 100 re f" in hex with two characters that are no hex digits inside.
QByteArray broken_hex() {
  QByteArray hex = QByteArray("0 0 1 rg 20 20 100 100 re f").toHex();
  hex.insert(20, "zz");
  return hex + '>';
}

// Page 1: a blue square in a broken hex content stream, and an image of broken hex it does
// not draw; page 2: a red square, plain.
QByteArray hex_pdf() {
  const QByteArray bad = broken_hex();
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /XObject << /X 7 0 R >> >> >>",
      QStringLiteral("<< /Length %1 /Filter /ASCIIHexDecode >>\nstream\n%2\nendstream")
          .arg(bad.size())
          .arg(QString::fromLatin1(bad)),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
      "<< /Length 27 >>\nstream\n1 0 0 rg 20 20 100 100 re f\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 6 >>\nstream\n00qqff\nendstream",
  });
}

int qpdf_walk_count(const QString& path) {
  QProcess p;
  p.start("qpdf", {"--json", "--json-key=pages", path});
  p.waitForFinished(60000);
  return static_cast<int>(
      QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("pages").toArray().size());
}

QImage poppler_page(const QString& path, int page) {
  QTemporaryDir dir;
  const QString stem = dir.filePath("p");
  QProcess::execute("pdftoppm", {"-r", "36", "-singlefile", "-f", QString::number(page), "-l",
                                 QString::number(page), "-png", path, stem});
  return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

QImage pdfium_page(const QString& path, int page) {
  QTemporaryDir dir;
  const QString png = dir.filePath("p.png");
  run_cli({"render", path, "--page", QString::number(page), "--dpi", "36", "-o", png});
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(CliUndecodableStream, PageCopiersCarryTheStreamAsStoredAndWarn) {
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_PROGRAM("pdftoppm");
  QTemporaryDir dir;
  const QString in = dir.filePath("hex.pdf");
  fixtures::write_file(in, hex_pdf());
  const QImage source_poppler = poppler_page(in, 1);
  const QImage source_pdfium = pdfium_page(in, 1);
  ASSERT_FALSE(source_poppler.isNull());
  ASSERT_FALSE(source_pdfium.isNull());
  // PDFium draws the square despite the two stray characters.
  ASSERT_EQ(source_pdfium.pixel(source_pdfium.width() / 3, source_pdfium.height() * 2 / 3),
            qRgb(0, 0, 255));

  const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
  struct Case {
    const char* name;
    QStringList args;
    QString output;      // the file holding the copied page 1
    int page;            // where page 1 went in it
    int pages;           // the pages of that file
    QString warns_about; // the file the warning names
  };
  const QList<Case> cases = {
      {"extract", {"extract", in, "--pages", "2,1", "-o", a}, a, 2, 2, a},
      {"split", {"split", in, "--before", "2", "-o", a, b}, a, 1, 1, in},
      {"merge", {"merge", in, in, "-o", a}, a, 3, 4, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(a);
    QFile::remove(b);
    const auto r = run_cli(c.args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(c.warns_about + ": ")) << err.toStdString();
    EXPECT_EQ(qpdf_walk_count(c.output), c.pages);
    // Stored as the source stores it, filter and all.
    const QByteArray written = fixtures::read_file(c.output);
    EXPECT_TRUE(written.contains(broken_hex())) << c.name;
    EXPECT_TRUE(written.contains("00qqff")) << c.name;
    // Both readers draw the copied page as they draw the source's.
    EXPECT_EQ(poppler_page(c.output, c.page), source_poppler);
    EXPECT_EQ(pdfium_page(c.output, c.page), source_pdfium);
    if (QFile::exists(b)) {
      // The other part of the split is whole and plain: the red page.
      const QImage red = poppler_page(b, 1);
      ASSERT_FALSE(red.isNull());
      EXPECT_EQ(red.pixel(red.width() / 3, red.height() * 2 / 3), qRgb(255, 0, 0));
    }
  }
}
