// The visual comparison of two long documents with a handful of changed pages, against
// poppler's `pdftoppm -r 108 -png` of both files (the same 1.5 pixels per point) followed by
// ImageMagick's `compare -metric AE` on every page pair, the peers run on every core.
//
//   bench_compare [PAGES]     (default 500)
//
// Prints both times, the ratio (goal ≤ 0.5) and the peak resident memory of the comparison,
// which stays flat with the page count because one pair of pages is alive at a time.
#include "core/tools/compare.h"
#include "bench_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// An A4 document of `pages` pages of 45 text lines; pages in `changed` get one other word.
QByteArray text_document(int pages, const QList<int>& changed) {
  return bench::text_pdf(pages, [&](int p) {
    std::string content = "BT /F1 10 Tf 12 TL 56 790 Td\n";
    for (int line = 0; line < 45; ++line)
      content += "(Page " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                 (changed.contains(p) && line == 20 ? ": a different sentence sits here."
                                                    : ": the sample text runs to the margin.") +
                 ") '\n";
    return content + "ET\n";
  });
}

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit;
}

// pdftoppm of both files (each split into one page range per core), then compare per page
// on every core. Answers the milliseconds, or -1 when a peer is missing.
double bench_peers(const QString& a, const QString& b, int pages, const QString& dir) {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
      QStandardPaths::findExecutable("compare").isEmpty())
    return -1;
  const int cores = std::max(1, QThread::idealThreadCount());
  QElapsedTimer t;
  t.start();
  std::vector<std::thread> workers;
  std::atomic<int> next{0};
  // Render: ranges of pages per worker, for each file.
  const int chunk = (pages + cores - 1) / cores;
  for (int c = 0; c < cores; ++c) {
    workers.emplace_back([&, c] {
      const int first = c * chunk + 1, last = std::min(pages, (c + 1) * chunk);
      if (first > last)
        return;
      for (const auto& [in, prefix] : {std::pair{a, QStringLiteral("a")}, {b, "b"}})
        run("pdftoppm", {"-r", "108", "-png", "-f", QString::number(first), "-l",
                         QString::number(last), in, dir + "/" + prefix});
    });
  }
  for (std::thread& w : workers)
    w.join();
  workers.clear();
  const QStringList a_files = QDir(dir).entryList({"a-*.png"}, QDir::Files, QDir::Name);
  const QStringList b_files = QDir(dir).entryList({"b-*.png"}, QDir::Files, QDir::Name);
  for (int c = 0; c < cores; ++c) {
    workers.emplace_back([&] {
      for (int i = next++; i < std::min(a_files.size(), b_files.size()); i = next++) {
        QProcess p;
        p.start("compare",
                {"-metric", "AE", dir + "/" + a_files[i], dir + "/" + b_files[i], "null:"});
        p.waitForFinished(-1);
      }
    });
  }
  for (std::thread& w : workers)
    w.join();
  return double(t.elapsed());
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
  const QList<int> changed{3, 77, 150, 311, pages - 1};
  const QByteArray a = text_document(pages, {}), b = text_document(pages, changed);
  QTemporaryDir dir;
  const QString path_a = dir.filePath("a.pdf"), path_b = dir.filePath("b.pdf");
  QFile fa(path_a), fb(path_b);
  if (!fa.open(QIODevice::WriteOnly) || !fb.open(QIODevice::WriteOnly))
    return 1;
  fa.write(a);
  fb.write(b);
  fa.close();
  fb.close();

  QElapsedTimer t;
  t.start();
  const QVariantMap result = compare::compare_pdfs({a, {}, "a.pdf"}, {b, {}, "b.pdf"});
  const double ours = double(t.elapsed());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const int found = compare::changed_pages(result.value("pages").toList()).size();

  const double peers = bench_peers(path_a, path_b, pages, dir.path());
  std::printf("pages: %d, changed pages found: %d of %d\n", pages, found, int(changed.size()));
  std::printf("morvena compare:              %8.0f ms\n", ours);
  if (peers < 0) {
    std::printf("pdftoppm + compare -metric AE: not installed\n");
  } else {
    std::printf("pdftoppm + compare -metric AE: %8.0f ms (%d cores)\n", peers,
                QThread::idealThreadCount());
    std::printf("ratio: %.2f (goal <= 0.5)\n", ours / peers);
  }
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
