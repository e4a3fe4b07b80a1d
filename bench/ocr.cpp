// Input for bench/ocr.sh: scanned pages made by rasterising text pages at 300 dpi, and the
// text drawn on them (the ground truth the OCR outputs are scored against).
//   bench_ocr generate OUT.pdf TRUTH.txt [PAGES]
#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/paths.h"
#include "core/render/render_doc.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

const QStringList VOCABULARY = {
    "document", "scanner", "archive",  "invoice", "letter",  "contract", "meeting", "report",
    "garden",   "river",   "mountain", "window",  "kitchen", "station",  "morning", "evening",
    "quickly",  "slowly",  "between",  "through", "without", "because",  "number",  "people",
    "history",  "village", "market",   "harbour", "teacher", "student",  "library", "weather"};

// A page of A4 text: 30 lines of pseudo-random words from the vocabulary.
QByteArray text_page(int index, QStringList& truth) {
  pdfcanvas::Canvas canvas(595, 842);
  canvas.set_fill_rgb(0, 0, 0);
  canvas.set_font(rl_font(DEFAULT_FONT()), 12);
  unsigned seed = 7919u * (index + 1);
  for (int line = 0; line < 30; ++line) {
    QStringList words;
    for (int w = 0; w < 8; ++w) {
      seed = seed * 1103515245u + 12345u;
      words << VOCABULARY[(seed >> 16) % VOCABULARY.size()];
    }
    canvas.draw_text(60, 780 - line * 24, words.join(' '));
    truth << words.join(' ');
  }
  return canvas.to_pdf();
}

int generate(const QString& out, const QString& truth_path, int pages) {
  QPDF doc;
  doc.emptyPDF();
  std::vector<QByteArray> singles;
  std::vector<std::unique_ptr<QPDF>> sources;
  QStringList truth;
  for (int i = 0; i < pages; ++i) {
    QImage picture;
    {
      PdfiumRenderDoc render(text_page(i, truth));
      picture = render.render(0, 300.0 / 72.0).convertToFormat(QImage::Format_Grayscale8);
    }
    pdfcanvas::Canvas scan(595, 842);
    scan.draw_image(picture, 0, 0, 595, 842);
    singles.push_back(scan.to_pdf());
  }
  for (const QByteArray& one : singles) {
    sources.push_back(open_qpdf(one, {}));
    for (auto& page : QPDFPageDocumentHelper(*sources.back()).getAllPages())
      QPDFPageDocumentHelper(doc).addPage(page, false);
  }
  QFile f(out), t(truth_path);
  if (!f.open(QIODevice::WriteOnly) || !t.open(QIODevice::WriteOnly))
    return 1;
  f.write(write_qpdf(doc));
  t.write(truth.join('\n').toUtf8());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Benchmarks are built into build/bench, one folder below the assets the font catalogue
  // reads; a link makes them visible here.
  if (!QFileInfo::exists(asset_path("fonts")) && QFileInfo::exists(app_dir() + "/../assets"))
    QFile::link(app_dir() + "/../assets", app_dir() + "/assets");
  const QStringList args = app.arguments();
  if (args.size() < 4 || args[1] != "generate") {
    std::fprintf(stderr, "usage: bench_ocr generate OUT.pdf TRUTH.txt [PAGES]\n");
    return 2;
  }
  return generate(args[2], args[3], args.size() > 4 ? args[4].toInt() : 20);
}
