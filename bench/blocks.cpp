// Paragraph blocks: the blocks of every page of a long word-processor document against
// `pdftotext -bbox-layout` on the same file in the same run (goal <= 2 x), and one rewrite of a
// 20-line paragraph, reported as a ratio to one blocks call on its page.
//
//   bench_blocks [FILE.pdf]   (default: the corpus's 55-page word-processor file, found through
//                             MORVENA_CORPUS or ../shared/corpus from the working folder)
#include "bench_pdf.h"
#include "core/document/document.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_edit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median_ms(int runs, const std::function<void()>& work,
                 const std::function<void()>& prepare = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (prepare)
      prepare();
    QElapsedTimer t;
    t.start();
    work();
    times.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

QString default_document() {
  const QString name = QStringLiteral("text/pdkids-writer-55p.pdf");
  QStringList roots{QStringLiteral("../shared/corpus"), QStringLiteral("../../shared/corpus")};
  if (!qEnvironmentVariableIsEmpty("MORVENA_CORPUS"))
    roots.prepend(qEnvironmentVariable("MORVENA_CORPUS"));
  for (const QString& root : roots)
    if (QFile::exists(QDir(root).filePath(name)))
      return QDir(root).filePath(name);
  return {};
}

// One A4 page with a paragraph of 20 lines of Helvetica 10 at a pitch of 12 points.
QByteArray paragraph_page() {
  return bench::text_pdf(1, [](int) {
    std::string content;
    for (int line = 0; line < 20; ++line)
      content += "BT /F1 10 Tf 56 " + std::to_string(780 - 12 * line) + " Td (Riga " +
                 std::to_string(line + 1) +
                 " del paragrafo di prova, che scorre fino al margine destro della) Tj ET\n";
    content += "BT /F1 10 Tf 56 400 Td (Un altro paragrafo sotto.) Tj ET\n";
    return content;
  });
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : default_document();
  if (path.isEmpty() || !QFile::exists(path)) {
    std::fprintf(stderr, "no document (give one, or set MORVENA_CORPUS)\n");
    return 2;
  }
  PdfDocument doc;
  doc.open_pdf(path);
  QTemporaryDir dir;

  qsizetype blocks = 0;
  // The working copy serialized once, as every lookup of the editor does, then every page.
  const double ours = median_ms(3, [&] {
    blocks = 0;
    for (const QVariantList& page : text_edit::document_block_records(doc.tobytes()))
      blocks += page.size();
  });
  const double theirs = median_ms(3, [&] {
    QProcess peer;
    peer.start("pdftotext", {"-bbox-layout", path, dir.filePath("peer.html")});
    peer.waitForFinished(-1);
  });
  std::printf("blocks of %d pages (%lld blocks): %.0f ms; pdftotext -bbox-layout: %.0f ms; "
              "ratio %.2f (goal <= 2)\n",
              doc.page_count(), static_cast<long long>(blocks), ours, theirs, ours / theirs);

  // One rewrite of a 20-line paragraph (a word inserted, the paragraph reflowed), each on a
  // fresh copy of the page, against one blocks call on the same page.
  const QByteArray page = paragraph_page();
  PdfDocument one;
  one.open_bytes(page);
  const double blocks_ms = median_ms(5, [&] { text_edit::page_blocks(one, 0); });
  const auto block = text_edit::find_block_at(one, 0, 60, 60);
  if (!block || block->value("lines").toList().size() != 20) {
    std::fprintf(stderr, "the paragraph was not found as one block of 20 lines\n");
    return 1;
  }
  QString text = block->value("edit_text").toString();
  text.replace(QStringLiteral("Riga 10 del"), QStringLiteral("Riga 10, più lunga, del"));
  PdfDocument edit;
  const double rewrite_ms = median_ms(
      5,
      [&] {
        const auto found = text_edit::find_block_at(edit, 0, 60, 60);
        text_edit::apply_block_edit(edit, 0, *found, text);
      },
      [&] { edit.open_bytes(page); });
  std::printf("rewrite of a 20-line paragraph (lookup included): %.1f ms = %.2f x one blocks "
              "call (%.1f ms)\n",
              rewrite_ms, rewrite_ms / blocks_ms, blocks_ms);
  return 0;
}
