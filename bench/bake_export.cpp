// Export of 200 pages carrying 20 overlays each (wrapped text boxes, ink, images, stamps)
// against qpdf --overlay laying a ready-made 200-page layer file over the same document, in
// the same run.
//
//   build/bench/bench_bake_export [INPUT.pdf]
//
// Without an argument the first 200 pages of the shared corpus's largest book are used (or
// 200 generated text pages when the corpus is absent). Prints both times, their ratio and
// the sizes, also per page before and after the export.
#include "core/document/doc_backend.h"
#include "core/document/document.h"
#include "core/export/bake.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PAGES = 200;
constexpr int RUNS = 5;

QVariantList L(std::initializer_list<double> v) {
  QVariantList out;
  for (double d : v)
    out.append(d);
  return out;
}

QByteArray signature_png() {
  QImage img(240, 90, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(10, 20, 120), 4));
  QPainterPath path(QPointF(10, 60));
  for (int i = 0; i < 12; ++i)
    path.cubicTo(20 + i * 18, 10 + (i % 3) * 10, 30 + i * 18, 80, 38 + i * 18, 50);
  p.drawPath(path);
  p.end();
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

// Twenty overlays spread over a page of w x h points.
QVariantList page_records(int page, double w, double h) {
  QVariantList recs;
  const QString text =
      QStringLiteral("Pagina %1: il sottoscritto dichiara di aver letto e compreso le condizioni, "
                     "perché è così che si fa.");
  for (int i = 0; i < 10; ++i) {
    const double y = 20 + i * (h - 60) / 10;
    recs.append(QVariantMap{{"type", "textbox"},
                            {"rect", L({20, y, std::min(220.0, w / 2), y + 40})},
                            {"text", text.arg(page + 1)},
                            {"font", i % 2 ? "Times New Roman" : "Arial"},
                            {"size", 9.0},
                            {"color", L({0, 0, 0.5})}});
  }
  for (int i = 0; i < 6; ++i) {
    QVariantList stroke;
    for (int k = 0; k < 20; ++k)
      stroke.append(QVariant(L({w / 2 + 10 + k * 6, 40 + i * 50 + (k % 4) * 5.0})));
    recs.append(QVariantMap{{"type", "ink"},
                            {"strokes", QVariantList{QVariant(stroke)}},
                            {"color", L({0, 0, 0.55})},
                            {"width", 1.6}});
  }
  for (int i = 0; i < 2; ++i)
    recs.append(
        QVariantMap{{"type", "image"},
                    {"rect", L({w / 2 + 10, h - 150 + i * 60, w / 2 + 130, h - 105 + i * 60})},
                    {"asset", "sig_0a1b2c3d.png"}});
  recs.append(
      QVariantMap{{"type", "stamp"}, {"kind", "check"}, {"rect", L({w - 40, 20, w - 20, 40})}});
  recs.append(QVariantMap{{"type", "highlight"}, {"rect", L({18, 18, 200, 32})}});
  return recs;
}

double run_seconds(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (p.exitCode() != 0 && p.exitCode() != 3) // 3: qpdf succeeded with warnings
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                 p.readAllStandardError().constData());
  return t.nsecsElapsed() / 1e9;
}

qint64 size_of(const QString& path) { return QFileInfo(path).size(); }

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Benchmarks are built into build/bench, one folder below the assets the font catalogue
  // looks for beside the executable.
  if (!QFileInfo::exists(asset_path("fonts")) && QFileInfo::exists(app_dir() + "/../assets"))
    QFile::link(app_dir() + "/../assets", app_dir() + "/assets");
  if (FONTS().empty()) {
    std::fprintf(stderr, "no fonts found under %s\n", qPrintable(asset_path("fonts")));
    return 1;
  }
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) {
    std::fprintf(stderr, "qpdf not found\n");
    return 1;
  }
  QTemporaryDir dir;
  QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (source.isEmpty())
    source = QStringLiteral("/work/shared/corpus/large/freeculture-352p.pdf");
  const QString cut = dir.filePath("in.pdf");
  if (QFile::exists(source)) {
    run_seconds(qpdf, {"--empty", "--pages", source, QStringLiteral("1-%1").arg(PAGES), "--", cut});
  } else {
    std::fprintf(stderr, "no input (%s): give a PDF of at least %d pages\n", qPrintable(source),
                 PAGES);
    return 1;
  }

  // The document as the program holds it (pages normalized), written once: both contenders
  // start from this same file.
  PdfDocument doc;
  doc.open_pdf(cut);
  const int n = std::min(PAGES, doc.page_count());
  const QString input = dir.filePath("working.pdf");
  write_file_atomic(input, doc.tobytes());
  doc.open_pdf(input);
  const AssetMap assets{{"sig_0a1b2c3d.png", signature_png()}};
  for (int i = 0; i < n; ++i)
    doc.set_page_items(i, page_records(i, doc.page(i).width, doc.page(i).height));

  // The ready-made layer file: the same overlays drawn on blank pages of the same sizes.
  PdfDocument blank;
  {
    const QString blank_path = dir.filePath("blank.pdf");
    // A minimal blank page, repeated by qpdf.
    QString one = dir.filePath("one.pdf");
    QFile f(one);
    f.open(QIODevice::WriteOnly);
    f.write("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 "
            "R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
            QByteArray::number(doc.page(0).width) + " " + QByteArray::number(doc.page(0).height) +
            "]>>endobj\ntrailer<</Root 1 0 R/Size 4>>\n%%EOF\n");
    f.close();
    QStringList args{"--empty", "--pages"};
    for (int i = 0; i < n; ++i)
      args << one;
    args << "--" << blank_path;
    run_seconds(qpdf, args);
    blank.open_pdf(blank_path);
    for (int i = 0; i < n; ++i)
      blank.set_page_items(i, doc.page(i).items);
  }
  // Our runs come first: the first of them is the one a single export pays (the shapes of
  // words and the layouts of text boxes are kept for the rest of the process, and baking
  // the layer file below would have laid out the same texts already).
  std::vector<double> ours, theirs;
  const QString out = dir.filePath("export.pdf");
  QStringList warnings;
  for (int r = 0; r < RUNS; ++r) {
    QElapsedTimer t;
    t.start();
    warnings = bake_pdf(doc, out, assets);
    ours.push_back(t.nsecsElapsed() / 1e9);
  }
  const double cold = ours[0];
  const QString layer = dir.filePath("layer.pdf");
  bake_pdf(blank, layer, assets);
  const QString merged = dir.filePath("overlay.pdf");
  for (int r = 0; r < RUNS; ++r)
    theirs.push_back(run_seconds(qpdf, {input, "--overlay", layer, "--", merged}));
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  // The machine may be shared: the best run of each shows the cost, the median the spread.
  const double a = ours[0], b = theirs[0];
  if (!warnings.isEmpty())
    std::printf("first warning: %s\n", qPrintable(warnings.first()));
  std::printf("pages %d, overlays per page %d, warnings %lld\n", n, int(doc.page(0).items.size()),
              (long long)warnings.size());
  std::printf("export (bake_pdf, whole):       best %.3f s, median %.3f s (%d runs)\n", a,
              ours[RUNS / 2], RUNS);
  std::printf("qpdf --overlay of ready layer:  best %.3f s, median %.3f s (%d runs)\n", b,
              theirs[RUNS / 2], RUNS);
  std::printf("ratio export / overlay:         best %.2f, median %.2f, first run %.2f "
              "(goal <= 1.5)\n",
              a / b, ours[RUNS / 2] / theirs[RUNS / 2], cold / theirs[RUNS / 2]);
  const qint64 in = size_of(input), lay = size_of(layer), o = size_of(out), m = size_of(merged);
  std::printf("sizes: input %lld, layer file %lld, export %lld, qpdf overlay %lld\n", (long long)in,
              (long long)lay, (long long)o, (long long)m);
  std::printf("export / (1.2 x input + layer): %.2f (goal <= 1)\n", double(o) / (1.2 * in + lay));
  // Before the bake and after it, per page: what the overlays (and their shared font subsets
  // and images) add to each page.
  std::printf("bytes per page: before %.0f, after %.0f (+%.0f); qpdf overlay %.0f (+%.0f)\n",
              double(in) / n, double(o) / n, double(o - in) / n, double(m) / n, double(m - in) / n);
  return 0;
}
