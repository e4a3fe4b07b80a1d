// Rewriting a page's own text on a long document whose text is set in an embedded font (500
// A4 pages of 45 lines, a serif TrueType subset shared by every page): the latency of one
// replace-text edit (the span found by its point and rewritten in the page's own font), of
// one rewrite-block edit (a paragraph reflowed), and of a replacement the page's font cannot
// draw (a catalogue subset added), each as the median of 30 edits on different pages, with
// the bytes each edit adds to the saved document. The peer is pdftotext -bbox on one page of
// the same file, run in the same process tree.
//
//   bench_own_font_edit
#include "core/document/document.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/text/text_edit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

namespace {

constexpr int PAGES = 500;
constexpr int EDITS = 30;

QString line_text(int line) {
  return QStringLiteral("Riga %1: il testo di prova scorre fino al margine destro della pagina")
      .arg(line + 1);
}

// One page drawn by our canvas, then repeated: every page shares its font and content.
QByteArray serif_document() {
  pdfcanvas::Canvas canvas(595.276, 841.89);
  canvas.set_font(pdfcanvas::font_for_file(font_file(QStringLiteral("Times New Roman"))), 10);
  for (int line = 0; line < 45; ++line)
    canvas.draw_text(56, 790 - 12 * line, line_text(line));
  const QByteArray one = canvas.to_pdf();
  QPDF pdf;
  pdf.processMemoryFile("one", one.constData(), size_t(one.size()));
  QPDFPageDocumentHelper pages(pdf);
  QPDFPageObjectHelper first = pages.getAllPages().front();
  for (int p = 1; p < PAGES; ++p)
    pages.addPage(
        QPDFPageObjectHelper(pdf.makeIndirectObject(first.getObjectHandle().shallowCopy())), false);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Row {
  double median_ms = 0;
  double bytes_per_edit = 0;
  int own_font = 0;
};

// `edits` edits by `edit(i)`, each timed; the saved size before and after.
Row measure(PdfDocument& doc, const std::function<bool(int)>& edit) {
  const qsizetype before = doc.output_bytes().size();
  std::vector<double> times;
  QElapsedTimer t;
  Row row;
  for (int i = 0; i < EDITS; ++i) {
    t.restart();
    row.own_font += edit(i) ? 1 : 0;
    times.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  row.median_ms = median(times);
  row.bytes_per_edit = double(doc.output_bytes().size() - before) / EDITS;
  return row;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("doc.pdf"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(serif_document()) < 0)
      return 1;
  }
  PdfDocument doc;
  doc.open_pdf(path);

  // The peer: one page's words with their boxes.
  std::vector<double> peer;
  QElapsedTimer t;
  for (int i = 0; i < 5; ++i) {
    t.restart();
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(1 + i),
             QStringLiteral("-l"), QString::number(1 + i), path, dir.filePath("peer.html")});
    p.waitForFinished(-1);
    peer.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  const double peer_ms = median(peer);

  // One word of a line, in the page's own font.
  const Row span = measure(doc, [&](int i) {
    const int page = (i * 16) % PAGES, line = i % 45;
    const auto found = text_edit::find_span_at(doc, page, 60, 841.89 - (790 - 12 * line) - 3);
    if (!found)
      return false;
    QString text = found->value(QStringLiteral("text")).toString();
    text.replace(QStringLiteral("prova"), QStringLiteral("verde"));
    return text_edit::apply_span_edit(doc, page, *found, text).used_original;
  });
  // A paragraph (the page's 45 lines are one block) with a word added.
  const Row block = measure(doc, [&](int i) {
    const int page = (i * 16 + 7) % PAGES;
    const auto found = text_edit::find_block_at(doc, page, 60, 841.89 - 790 - 3);
    if (!found)
      return false;
    QString text = found->value(QStringLiteral("edit_text")).toString();
    // A word of letters the page's subset has, on the first line.
    text.replace(text.indexOf(QStringLiteral("di prova")), 8, QStringLiteral("di vera prova"));
    const text_edit::BlockEditResult done = text_edit::apply_block_edit(doc, page, *found, text);
    return done.used_original;
  });
  // Characters the subset lacks: a catalogue subset goes in.
  const Row fallback = measure(doc, [&](int i) {
    const int page = (i * 16 + 11) % PAGES, line = i % 45;
    const auto found = text_edit::find_span_at(doc, page, 60, 841.89 - (790 - 12 * line) - 3);
    if (!found)
      return false;
    return text_edit::apply_span_edit(doc, page, *found,
                                      QStringLiteral("Quiz: jazz & ΩΨ %1").arg(i))
        .used_original;
  });

  std::printf("peer pdftotext -bbox, one page: %.1f ms\n", peer_ms);
  std::printf("replace-text, own font: median %.1f ms (goal <= 50 ms) = %.2f x peer; %+.0f bytes "
              "per edit; %d/%d in the page's font\n",
              span.median_ms, span.median_ms / peer_ms, span.bytes_per_edit, span.own_font, EDITS);
  std::printf("rewrite-block (45-line paragraph): median %.1f ms (goal <= 50 ms) = %.2f x peer; "
              "%+.0f bytes per edit; %d/%d in the page's font\n",
              block.median_ms, block.median_ms / peer_ms, block.bytes_per_edit, block.own_font,
              EDITS);
  std::printf(
      "replace-text, catalogue subset: median %.1f ms = %.2f x peer; %+.0f bytes per edit\n",
      fallback.median_ms, fallback.median_ms / peer_ms, fallback.bytes_per_edit);
  return 0;
}
