// Existing text: the spans of every page of a long text document against
// `pdftotext -bbox-layout` on the same file, and 100 successive replacements on one page
// (each reported as its median, as a ratio to one spans call and to the peer's time for one
// page).
//
//   bench_text_edit [FILE.pdf]     (default: a generated 500-page text document)
#include "core/text/text_edit.h"
#include "bench_pdf.h"
#include "core/document/document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

namespace {

// An A4 document of `pages` pages, each with 45 lines of Helvetica text, one text object each.
QByteArray text_document(int pages) {
  return bench::text_pdf(pages, [](int p) {
    std::string content;
    for (int line = 0; line < 45; ++line)
      content += "BT /F1 10 Tf 56 " + std::to_string(790 - 12 * line) + " Td (Pagina " +
                 std::to_string(p + 1) + ", riga " + std::to_string(line + 1) +
                 ": il testo di prova scorre fino al margine destro.) Tj ET\n";
    return content;
  });
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  QString path = dir.filePath("doc.pdf");
  if (argc > 1) {
    path = QString::fromLocal8Bit(argv[1]);
  } else {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text_document(500)) < 0)
      return 1;
  }
  PdfDocument doc;
  doc.open_pdf(path);

  QElapsedTimer t;
  t.start();
  qsizetype spans = 0;
  for (int p = 0; p < doc.page_count(); ++p)
    spans += text_edit::page_spans(doc, p).size();
  const double ours = t.elapsed() / 1000.0;

  t.restart();
  QProcess peer;
  peer.start("pdftotext", {"-bbox-layout", path, dir.filePath("peer.html")});
  peer.waitForFinished(-1);
  const double theirs = t.elapsed() / 1000.0;
  std::printf("spans of %d pages (%lld spans): %.2f s; pdftotext -bbox-layout: %.2f s; "
              "ratio %.2f (goal <= 1)\n",
              doc.page_count(), static_cast<long long>(spans), ours, theirs, ours / theirs);

  // 100 successive replacements on page 1, each found again by its point.
  t.restart();
  text_edit::page_spans(doc, 0);
  const double one_spans_ms = double(t.nsecsElapsed()) / 1e6;
  std::vector<double> times;
  for (int i = 0; i < 100; ++i) {
    const double y = 52 + 12 * (i % 45);
    t.restart();
    const auto span = text_edit::find_span_at(doc, 0, 60, y - 4);
    if (span)
      text_edit::apply_span_edit(doc, 0, *span, QStringLiteral("Riga sostituita %1").arg(i));
    times.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const double peer_page_ms = theirs * 1000 / doc.page_count();
  std::printf("replacement median %.1f ms (goal < 50 ms) = %.2f x one spans call (%.1f ms) "
              "= %.2f x pdftotext -bbox-layout per page (%.1f ms)\n",
              median, median / one_spans_ms, one_spans_ms, median / peer_page_ms, peer_page_ms);
  return 0;
}
