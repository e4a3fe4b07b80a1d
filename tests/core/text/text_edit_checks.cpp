/*
 * Builds small PDFs and measures finished ones with readers independent of the code under test.
 * Checks that need pdftotext, qpdf or pdftoppm write the bytes to a temporary directory, run the
 * program on that file and collect its output before the directory is removed. PDFium renders
 * straight from memory instead. Its page index starts at 0, while the poppler helpers pass theirs
 * on as a page number starting at 1. The last two functions compare the results, as images or as
 * word lists.
 */
#include "text_edit_checks.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/render/render_doc.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <stdexcept>

namespace text_edit_checks {
namespace {

QString temp_pdf(QTemporaryDir& dir, const QByteArray& pdf) {
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  QFile f(path);
  // A short write counts as a failure too, so no program is handed a truncated file. Leaving this
  // function closes f, which flushes the data before the program starts.
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
    throw std::runtime_error("cannot write a temporary PDF");
  return path;
}

} // namespace

QByteArray subset_pdf(const QList<Line>& lines, double w, double h) {
  pdfcanvas::Canvas canvas(w, h);
  auto font = pdfcanvas::font_for_file(font_file(DEFAULT_FONT()));
  for (const Line& line : lines) {
    canvas.set_font(font, line.size);
    canvas.draw_text(line.x, line.y, line.text);
  }
  return canvas.to_pdf();
}

QStringList poppler_words(const QByteArray& pdf, int page) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QTemporaryDir dir;
  const QString path = temp_pdf(dir, pdf);
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
           path, QStringLiteral("-")});
  p.waitForFinished(60000);
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  // Skipping empty parts also drops the one left by the form feed that pdftotext puts after a
  // page.
  return QString::fromUtf8(p.readAllStandardOutput()).split(ws, Qt::SkipEmptyParts);
}

int qpdf_check(const QByteArray& pdf) {
  fixtures::expect_program(QStringLiteral("qpdf"));
  QTemporaryDir dir;
  const QString path = temp_pdf(dir, pdf);
  QProcess p;
  p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  p.waitForFinished(60000);
  return p.exitCode();
}

QImage pdfium_page(const QByteArray& pdf, int page) {
  PdfiumRenderDoc doc(pdf);
  return doc.render(page, 1.0).convertToFormat(QImage::Format_RGB888);
}

QImage poppler_page(const QByteArray& pdf, int page) {
  fixtures::expect_program(QStringLiteral("pdftoppm"));
  QTemporaryDir dir;
  const QString path = temp_pdf(dir, pdf);
  QProcess p;
  // At 72 dpi one pixel is one point, the scale of pdfium_page; -singlefile keeps the page number
  // out of the output name, hence page.ppm.
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QString::number(page),
           QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), path,
           dir.filePath(QStringLiteral("page"))});
  p.waitForFinished(60000);
  return QImage(dir.filePath(QStringLiteral("page.ppm"))).convertToFormat(QImage::Format_RGB888);
}

// Both images must be RGB888, since channels are read at byte 3 * x + c.
double differing_outside(const QImage& a, const QImage& b, const QList<QRectF>& excluded) {
  if (a.size() != b.size() || a.isNull())
    return 1.0;
  long counted = 0, differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* ra = a.constScanLine(y);
    const uchar* rb = b.constScanLine(y);
    for (int x = 0; x < a.width(); ++x) {
      bool skip = false;
      // Pixel centres are tested: a rectangle from x = 10 to 20 grows to 8 to 22 and hides pixels
      // 8 to 21.
      for (const QRectF& r : excluded)
        skip = skip || r.adjusted(-2, -2, 2, 2).contains(QPointF(x + 0.5, y + 0.5));
      if (skip)
        continue;
      ++counted;
      // A pixel counts once however many channels differ; a difference of exactly 32 still passes.
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(ra[3 * x + c]) - int(rb[3 * x + c])) > 32) {
          ++differing;
          break;
        }
    }
  }
  return counted ? double(differing) / double(counted) : 0.0;
}

QStringList words_added(const QStringList& before, const QStringList& after) {
  QStringList rest = before;
  QStringList added;
  // Each match uses up one copy: before {a, b} and after {a, a, c} give {a, c}.
  for (const QString& w : after)
    if (!rest.removeOne(w))
      added.append(w);
  return added;
}

} // namespace text_edit_checks
