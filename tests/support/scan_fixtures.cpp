/*
 * Produces the same pages either as real text or as pictures of that text. Each page is first
 * drawn on its own canvas as a one-page PDF. For a scan, that PDF is rendered and the image placed
 * on a new canvas of equal size. Both routes end by joining the single pages in order.
 */
#include "support/scan_fixtures.h"

#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/fonts/font_catalogue.h"
#include "core/render/render_doc.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace fixtures {

namespace {

// Joins one-page PDFs into one document.
QByteArray join(const QList<QByteArray>& singles) {
  QPDF out;
  out.emptyPDF();
  // The sources stay open until the result is written, because qpdf may fetch the copied pages'
  // stream data from them only then.
  std::vector<std::unique_ptr<QPDF>> sources;
  for (const QByteArray& one : singles) {
    sources.push_back(open_qpdf(one, {}));
    for (auto& page : QPDFPageDocumentHelper(*sources.back()).getAllPages())
      QPDFPageDocumentHelper(out).addPage(page, false);
  }
  return write_qpdf(out);
}

QByteArray text_page(const ScanPage& spec) {
  pdfcanvas::Canvas canvas(spec.width, spec.height);
  canvas.set_fill_rgb(1, 1, 1);
  canvas.rect(0, 0, spec.width, spec.height);
  canvas.fill();
  canvas.set_fill_rgb(0, 0, 0);
  canvas.set_font(rl_font(DEFAULT_FONT()), spec.font_size);
  // PDF y runs upwards: with the defaults the first baseline is 300 - 30 - 16 = 254, the next
  // 228.4.
  double baseline = spec.height - 30 - spec.font_size;
  for (const QString& line : spec.lines) {
    canvas.draw_text(30, baseline, line);
    baseline -= spec.font_size * 1.6;
  }
  return canvas.to_pdf();
}

} // namespace

QByteArray text_pages_pdf(const QList<ScanPage>& pages) {
  QList<QByteArray> singles;
  for (const ScanPage& p : pages)
    singles << text_page(p);
  return join(singles);
}

QByteArray scanned_pdf(const QList<ScanPage>& pages) {
  QList<QByteArray> singles;
  for (const ScanPage& p : pages) {
    QImage picture;
    {
      PdfiumRenderDoc doc(text_page(p));
      // PDF units are 1/72 inch, so 420 x 300 points come to 1750 x 1250 pixels.
      picture = doc.render(0, 300.0 / 72.0);
    }
    pdfcanvas::Canvas canvas(p.width, p.height);
    canvas.draw_image(picture, 0, 0, p.width, p.height);
    singles << canvas.to_pdf();
  }
  return join(singles);
}

} // namespace fixtures
