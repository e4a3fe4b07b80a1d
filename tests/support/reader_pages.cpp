/*
 * Renders a PDF page with three readers, measures how far two renderings agree, and reads form
 * values and text back out of a file. PDFium is reached through PdfiumRenderDoc, while the other
 * readers are separate programs that run_on_file starts on a copy of the PDF in a temporary
 * folder. A program that is missing or fails adds a failure to the running test and yields an
 * empty or null result, so a helper still returns and the caller goes on.
 */
#include "support/reader_pages.h"

#include "core/render/render_doc.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace fixtures {
namespace {

// Runs a program on the PDF written to a temporary folder; "{in}" and "{dir}" in the
// arguments become the file and the folder. The standard output, or empty after adding a
// failure to the running test.
QByteArray run_on_file(const QString& program, QStringList args, const QByteArray& pdf,
                       QTemporaryDir& dir) {
  if (!expect_program(program))
    return {};
  write_file(dir.filePath("in.pdf"), pdf);
  // The arguments were taken by value, so the placeholders are filled in on this copy.
  for (QString& a : args)
    a.replace("{in}", dir.filePath("in.pdf")).replace("{dir}", dir.path());
  QProcess p;
  p.start(program, args);
  // A program that ends with a non-zero code counts as failed even if it wrote output, and its
  // error text goes into the test's message.
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// A null image stays null here, which is how a reader's failure reaches the caller.
QImage grey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

} // namespace

QImage pdfium_page_image(const QByteArray& pdf, int index, double scale) {
  PdfiumRenderDoc doc(pdf);
  return grey(doc.render(index, scale));
}

QImage poppler_page_image(const QByteArray& pdf, int index, double scale) {
  QTemporaryDir dir;
  // pdftoppm counts pages from 1, so index 0 asks for page "1".
  const QString page = QString::number(index + 1);
  // A PDF point is 1/72 inch, so scale 2 means 144 dpi. With -singlefile the output is named
  // page.png with no page number added, the name loaded below.
  run_on_file("pdftoppm",
              {"-r", QString::number(72 * scale), "-f", page, "-l", page, "-png", "-singlefile",
               "{in}", "{dir}/page"},
              pdf, dir);
  return grey(QImage(dir.filePath("page.png")));
}

QImage mupdf_page_image(const QByteArray& pdf, int index, double scale) {
  QTemporaryDir dir;
  run_on_file("mutool",
              {"draw", "-q", "-r", QString::number(72 * scale), "-o", "{dir}/page.png", "{in}",
               QString::number(index + 1)},
              pdf, dir);
  return grey(QImage(dir.filePath("page.png")));
}

std::vector<ReaderPage> page_in_every_reader(const QByteArray& pdf, int index, double scale) {
  return {{"PDFium", pdfium_page_image(pdf, index, scale)},
          {"poppler", poppler_page_image(pdf, index, scale)},
          {"mupdf", mupdf_page_image(pdf, index, scale)}};
}

// Takes the corners in either order and flips y, since image rows count down from the top. QRect's
// second corner is inclusive, hence the -1: [72 700 172 720] on a 792 point page at scale 2 gives
// x 144 to 343 and y 144 to 183, which is 200 by 40 pixels.
QRect pixel_rect(const QVariantList& r, double page_height, double scale) {
  const double x0 = std::min(r[0].toDouble(), r[2].toDouble());
  const double x1 = std::max(r[0].toDouble(), r[2].toDouble());
  const double y0 = std::min(r[1].toDouble(), r[3].toDouble());
  const double y1 = std::max(r[1].toDouble(), r[3].toDouble());
  return QRect(
      QPoint(int(std::lround(x0 * scale)), int(std::lround((page_height - y1) * scale))),
      QPoint(int(std::lround(x1 * scale)) - 1, int(std::lround((page_height - y0) * scale)) - 1));
}

InkComparison compare_ink(const QImage& a, const QImage& b, int tolerance) {
  InkComparison c;
  // Only the area both pictures share, from the top-left corner, is compared; dark() answers false
  // outside it, so near() may probe past the edges.
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  auto dark = [&](const QImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && qGray(img.pixel(x, y)) < 128;
  };
  auto near = [&](const QImage& img, int x, int y) {
    for (int dy = -tolerance; dy <= tolerance; ++dy)
      for (int dx = -tolerance; dx <= tolerance; ++dx)
        if (dark(img, x + dx, y + dy))
          return true;
    return false;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool da = dark(a, x, y), db = dark(b, x, y);
      c.ink_a += da;
      c.ink_b += db;
      // Both directions count: with 100 dark pixels in a, 90 in b and 19 of them without a
      // partner, similarity() is 1 - 19/190 = 0.9.
      c.unmatched += (da && !near(b, x, y)) + (db && !near(a, x, y));
    }
  return c;
}

QJsonObject pypdf_field_values(const QByteArray& pdf) {
  if (!missing_python_module("pypdf").isEmpty()) {
    ADD_FAILURE() << missing_python_module("pypdf").toStdString();
    return {};
  }
  QTemporaryDir dir;
  // A file without a form gives an empty object, and a field without /V comes back as the text
  // "None".
  const QByteArray out = run_on_file(
      "/usr/bin/python3",
      {"-c",
       "import sys, json\nfrom pypdf import PdfReader\n"
       "f = PdfReader(sys.argv[1]).get_fields() or {}\n"
       "print(json.dumps({k: str(v.get('/V')) for k, v in f.items()}, ensure_ascii=False))\n",
       "{in}"},
      pdf, dir);
  return QJsonDocument::fromJson(out).object();
}

QString pdftotext_of(const QByteArray& pdf) {
  QTemporaryDir dir;
  return QString::fromUtf8(run_on_file("pdftotext", {"-enc", "UTF-8", "{in}", "-"}, pdf, dir));
}

} // namespace fixtures
