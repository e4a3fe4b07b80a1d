// Page numbers on a 2 000-page document against qpdf --overlay laying a ready-made 2 000-page
// number layer over the same document, in the same run.
//
//   build/bench/bench_page_numbers [INPUT.pdf]
//
// Without an argument 2 000 generated pages with a little text each are used. The layer file
// for qpdf is our own numbering of blank pages of the same sizes, made before the timing.
// Prints both times (best and median of the runs), their ratio (goal <= 2) and the sizes.
#include "core/document/doc_backend.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/paths.h"
#include "core/tools/page_decorations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PAGES = 2000;
constexpr int RUNS = 3;

// PAGES pages of 612 x 792; with `text`, each carries one line in a standard font.
QByteArray generated(bool text) {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFPageDocumentHelper pages(pdf);
  for (int i = 0; i < PAGES; ++i) {
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
    auto resources = QPDFObjectHandle::newDictionary();
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    const std::string content =
        text ? "BT /F1 12 Tf 72 700 Td (Body text of page " + std::to_string(i + 1) + ") Tj ET"
             : "";
    page.replaceKey("/Contents",
                    pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content)));
    pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  auto b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

void write(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) {
    std::fprintf(stderr, "qpdf not found\n");
    return 1;
  }
  // Benchmarks are built into build/bench, one folder below the assets the font catalogue
  // reads.
  if (!QFileInfo::exists(asset_path("fonts")) && QFileInfo::exists(app_dir() + "/../assets"))
    QFile::link(app_dir() + "/../assets", app_dir() + "/assets");
  if (FONTS().empty()) {
    std::fprintf(stderr, "no fonts found under %s\n", qPrintable(asset_path("fonts")));
    return 1;
  }
  QTemporaryDir dir;
  const QString input = dir.filePath("input.pdf");
  QByteArray source;
  if (argc > 1) {
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    source = f.readAll();
  } else {
    source = generated(true);
  }
  write(input, source);
  const QString layer = dir.filePath("layer.pdf");
  write(layer, add_page_numbers(generated(false)));

  std::vector<double> ours, theirs;
  qint64 our_size = 0, their_size = 0;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer t;
    t.start();
    QFile in(input);
    in.open(QIODevice::ReadOnly);
    const QByteArray result = add_page_numbers(in.readAll());
    write_file_atomic(dir.filePath("ours.pdf"), result);
    ours.push_back(t.nsecsElapsed() / 1e9);
    our_size = result.size();

    const QString merged = dir.filePath("theirs.pdf");
    t.restart();
    QProcess p;
    p.start(qpdf, {input, "--overlay", layer, "--", merged});
    p.waitForFinished(-1);
    theirs.push_back(t.nsecsElapsed() / 1e9);
    if (p.exitCode() != 0 && p.exitCode() != 3) {
      std::fprintf(stderr, "qpdf failed: %s\n", p.readAllStandardError().constData());
      return 1;
    }
    their_size = QFile(merged).size();
  }
  const double a = *std::min_element(ours.begin(), ours.end());
  const double b = *std::min_element(theirs.begin(), theirs.end());
  std::printf("page numbers (%d pages):          best %.3f s, median %.3f s (%d runs)\n", PAGES, a,
              median(ours), RUNS);
  std::printf("qpdf --overlay of ready layer:    best %.3f s, median %.3f s (%d runs)\n", b,
              median(theirs), RUNS);
  std::printf("ratio ours / qpdf: %.2f (goal <= 2)\n", a / b);
  std::printf("sizes: input %lld, layer %lld, ours %lld, qpdf %lld\n", (long long)source.size(),
              (long long)QFile(layer).size(), (long long)our_size, (long long)their_size);
  return 0;
}
