// Compression against Ghostscript's `gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook` on the
// scanned files of the shared corpus, both run in the same process run.
//
//   bench_compress [CORPUS_DIR]   (default: the shared corpus beside the worktree of build/bench)
//
// For each file: input size, our "Equilibrata" and "Massima compressione" sizes and
// Ghostscript's, each as a ratio of the input, with the quality figure beside it: the mean
// absolute difference per channel against the original rendered at 100 dpi (lower is
// better). Goal: smaller than Ghostscript at equal or better quality for "Equilibrata".
#include "core/render/render_doc.h"
#include "core/tools/pdf_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

QImage render(const QByteArray& bytes) {
  PdfiumRenderDoc doc(bytes, {});
  return doc.render(0, 100.0 / 72.0).convertToFormat(QImage::Format_RGB888);
}

double difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return NAN;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x)
      sum += std::abs(int(pa[x]) - int(pb[x]));
  }
  return sum / (double(a.width()) * a.height() * 3);
}

QByteArray ghostscript(const QString& gs, const QString& in) {
  QTemporaryDir dir;
  const QString out = dir.filePath("gs.pdf");
  QProcess p;
  p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
               "-sOutputFile=" + out, in});
  p.waitForFinished(600000);
  QFile f(out);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void report(const char* who, const QByteArray& src, const QByteArray& out, const QImage& base) {
  if (out.isEmpty()) {
    std::printf("    %-22s failed\n", who);
    return;
  }
  double mad = NAN;
  try {
    mad = difference(base, render(out));
  } catch (...) {
  }
  std::printf("    %-22s %9lld bytes  ratio %.3f  MAD@100dpi %.2f\n", who,
              static_cast<long long>(out.size()), double(out.size()) / src.size(), mad);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString corpus =
      argc > 1 ? QString::fromLocal8Bit(argv[1])
               : QCoreApplication::applicationDirPath() + QStringLiteral("/../../../shared/corpus");
  const QDir dir(corpus + "/scanned");
  if (!dir.exists()) {
    std::fprintf(stderr, "corpus not found: %s\n", qPrintable(corpus));
    return 1;
  }
  const QString gs = QStandardPaths::findExecutable("gs");
  for (const QString& name : dir.entryList({"*.pdf"}, QDir::Files)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const QByteArray src = f.readAll();
    std::printf("%s (%lld bytes)\n", qPrintable(name), static_cast<long long>(src.size()));
    QImage base;
    try {
      base = render(src);
    } catch (...) {
      std::printf("    not renderable\n");
      continue;
    }
    for (const char* preset : {"Equilibrata", "Massima compressione"}) {
      QByteArray out;
      try {
        out = compress_pdf(src, QString::fromUtf8(preset));
      } catch (...) {
      }
      report(preset, src, out, base);
    }
    if (gs.isEmpty())
      std::printf("    gs /ebook              (gs not installed)\n");
    else
      report("gs /ebook", src, ghostscript(gs, dir.filePath(name)), base);
  }
  return 0;
}
