// morvena-cli compress re-encodes the images of a scan on all cores: every page keeps its own
// picture, resampled to the preset's resolution, as poppler reads the result.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

using fixtures::run_cli;

namespace {

constexpr int PAGES = 9;

// Page k's picture: a colour of its own, with a gradient and a band that moves down the
// page from one page to the next.
QImage picture(int k, int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  const int r = 40 + 23 * k, g = 220 - 19 * k, b = (90 * k) % 256;
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    const bool band = std::abs(y - h * (k + 1) / (PAGES + 2)) < h / 30;
    for (int x = 0; x < w; ++x) {
      const int shade = x * 40 / w;
      row[3 * x] = uchar(band ? 0 : std::min(255, r + shade));
      row[3 * x + 1] = uchar(band ? 0 : std::min(255, g + shade));
      row[3 * x + 2] = uchar(band ? 0 : std::min(255, b + shade));
    }
  }
  return image;
}

// PAGES pages of 3 × 4 inches, each one JPEG of 300 dpi over the whole page.
QByteArray scan() {
  QPDF pdf;
  pdf.emptyPDF();
  for (int k = 0; k < PAGES; ++k) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture(k, 900, 1200).save(&buffer, "JPEG", 92);
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, jpeg.toStdString());
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(900));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1200));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    image.replaceStreamData(jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                            QPDFObjectHandle::newNull());
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 216 288] /Resources << /XObject << >> >> >>");
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    page.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(&pdf, "q 216 0 0 288 0 0 cm /Im0 Do Q"));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto out = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(out->getBuffer()),
                    static_cast<qsizetype>(out->getSize()));
}

// Page `page` (1-based) of `path` as poppler draws it at 24 dpi.
QImage poppler_page(const QString& path, int page, const QString& dir) {
  const QString base = QStringLiteral("%1/p%2-%3").arg(dir).arg(page).arg(qHash(path));
  QProcess p;
  p.start("pdftoppm", {"-r", "24", "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", "-png", path, base});
  p.waitForFinished(60000);
  return QImage(base + ".png").convertToFormat(QImage::Format_RGB888);
}

double difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull())
    return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 3; ++x)
      sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
  return sum / (double(a.width()) * a.height() * 3);
}

} // namespace

TEST(CompressCli, EveryPageOfAScanKeepsItsOwnPictureResampled) {
  ASSERT_TRUE(fixtures::expect_program("pdftoppm"));
  ASSERT_TRUE(fixtures::expect_program("pdfimages"));
  QTemporaryDir dir;
  const QString in = dir.filePath("scan.pdf"), out = dir.filePath("small.pdf");
  fixtures::write_file(in, scan());
  const fixtures::CliRun r = run_cli({"compress", in, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  // Every image now 150 dpi: 450 × 600 pixels on its 3 × 4 inch page.
  QProcess list;
  list.start("pdfimages", {"-list", out});
  list.waitForFinished(60000);
  const QList<QByteArray> rows = list.readAllStandardOutput().split('\n').mid(2);
  int images = 0;
  for (const QByteArray& row : rows) {
    const QList<QByteArray> cells = row.simplified().split(' ');
    if (cells.size() < 5)
      continue;
    ++images;
    EXPECT_EQ(cells.at(0).toInt(), images); // one image a page, in page order
    EXPECT_EQ(cells.at(3), "450") << row.toStdString();
    EXPECT_EQ(cells.at(4), "600") << row.toStdString();
  }
  EXPECT_EQ(images, PAGES);

  // Each page shows its own picture, not a neighbour's.
  for (int k = 1; k <= PAGES; ++k) {
    SCOPED_TRACE(k);
    const QImage before = poppler_page(in, k, dir.path());
    const QImage after = poppler_page(out, k, dir.path());
    EXPECT_LT(difference(before, after), 3.0);
    const int other = k == PAGES ? 1 : k + 1;
    EXPECT_GT(difference(poppler_page(in, other, dir.path()), after), 10.0);
  }
}
