// Thumbnails 300 px wide for every page of a long text document, requested from the GUI
// thread through RenderService with the document model (as the organizer does: the first
// request serializes the working copy), against `pdftoppm -scale-to 300 -png` on the same
// file.
//
//   bench_render_thumbs [FILE.pdf]     (default: a generated 500-page text document)
//
// Prints the time to the first thumbnail and the total for both, and the ratio.
#include "bench_pdf.h"
#include "core/document/document.h"
#include "core/render/render_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

constexpr int THUMB_WIDTH = 300;

// An A4 document of `pages` pages, each with 45 lines of Helvetica text.
QByteArray text_document(int pages) {
  return bench::text_pdf(pages, [](int p) {
    std::string content = "BT /F1 10 Tf 12 TL 56 790 Td\n";
    for (int line = 0; line < 45; ++line)
      content += "(Pagina " + std::to_string(p + 1) + ", riga " + std::to_string(line + 1) +
                 ": il testo di prova scorre fino al margine destro della pagina.) '\n";
    return content + "ET\n";
  });
}

struct Timing {
  double first_ms = -1;
  double total_ms = -1;
  int images = 0;
};

// The worker on its QThread, fed from this (GUI) thread, images delivered back here
// through a queued connection, as the organizer receives them.
Timing bench_worker(const QByteArray& bytes, const QList<double>& widths) {
  Timing t;
  auto* worker = new RenderWorker();
  QThread thread;
  worker->moveToThread(&thread);
  QObject::connect(&thread, &QThread::started, worker, &RenderWorker::run);
  QEventLoop loop;
  QElapsedTimer clock;
  QObject receiver;
  const int n = static_cast<int>(widths.size());
  QObject::connect(
      worker, &RenderWorker::imageReady, &receiver,
      [&](const QString&, int, int, const QImage& img, const QString&) {
        if (img.isNull())
          return;
        if (++t.images == 1)
          t.first_ms = clock.nsecsElapsed() / 1e6;
        if (t.images == n) {
          t.total_ms = clock.nsecsElapsed() / 1e6;
          loop.quit();
        }
      },
      Qt::QueuedConnection);
  thread.start();
  clock.start();
  worker->update_document(bytes, 1);
  for (int i = 0; i < n; ++i)
    worker->submit(RenderJob::thumb(1, i, THUMB_WIDTH / std::max(widths[i], 1.0)));
  loop.exec();
  worker->stop();
  thread.quit();
  thread.wait();
  delete worker;
  return t;
}

// `same_width`: -scale-to-x 300 -scale-to-y -1, the same 300-px width as ours; otherwise
// -scale-to 300, which fits the page's longer side in 300 px (smaller images on portrait
// pages).
Timing bench_pdftoppm(const QString& path, const QString& out_dir, bool same_width) {
  Timing t;
  QElapsedTimer clock;
  clock.start();
  QProcess p;
  QStringList args;
  if (same_width)
    args << "-scale-to-x" << QString::number(THUMB_WIDTH) << "-scale-to-y"
         << "-1";
  else
    args << "-scale-to" << QString::number(THUMB_WIDTH);
  p.start(QStringLiteral("pdftoppm"), args << "-png" << path << out_dir + "/p");
  if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitCode() != 0)
    return t;
  t.total_ms = clock.nsecsElapsed() / 1e6;
  t.images = static_cast<int>(QDir(out_dir).entryList({"*.png"}, QDir::Files).size());
  return t;
}

// The organizer's path: the model opened from the file, thumbnails asked of the service,
// images received on this thread. The clock starts before the first request, so the
// serialization of the working copy counts towards the first thumbnail.
Timing bench_service(const QString& path) {
  Timing t;
  PdfDocument doc;
  doc.open_pdf(path);
  RenderService svc;
  svc.sync_document(&doc);
  QEventLoop loop;
  QElapsedTimer clock;
  const int n = doc.page_count();
  QObject::connect(&svc, &RenderService::imageReady, &svc,
                   [&](const QString&, int generation, int, const QImage& img, const QString&) {
                     if (img.isNull() || generation != doc.generation())
                       return;
                     if (++t.images == 1)
                       t.first_ms = clock.nsecsElapsed() / 1e6;
                     if (t.images == n) {
                       t.total_ms = clock.nsecsElapsed() / 1e6;
                       loop.quit();
                     }
                   });
  clock.start();
  for (int i = 0; i < n; ++i)
    svc.request_thumb(doc.generation(), i, THUMB_WIDTH, doc.page(i).width);
  loop.exec();
  svc.shutdown();
  return t;
}

QList<double> page_widths(const QByteArray& bytes) {
  PdfiumRenderDoc doc(bytes);
  QList<double> widths;
  for (int i = 0; i < doc.page_count(); ++i)
    widths.append(doc.page_size(i).width());
  return widths;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  QString path;
  QByteArray bytes;
  if (argc > 1) {
    path = QString::fromLocal8Bit(argv[1]);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    bytes = f.readAll();
  } else {
    bytes = text_document(500);
    path = tmp.filePath("text-500.pdf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      return 1;
  }
  const QList<double> widths = page_widths(bytes);
  std::printf("file: %s (%d pages, %.1f MB), thumbnails %d px wide\n",
              qPrintable(QFileInfo(path).fileName()), int(widths.size()), bytes.size() / 1e6,
              THUMB_WIDTH);

  // Two rounds each, best kept, alternating so neither side alone enjoys a warm cache.
  Timing ours, service, peer_fit, peer_width;
  auto keep_best = [](Timing& best, const Timing& t) {
    if (t.total_ms >= 0 && (best.total_ms < 0 || t.total_ms < best.total_ms))
      best = t;
  };
  for (int round = 0; round < 2; ++round) {
    QTemporaryDir out_fit, out_width;
    keep_best(peer_fit, bench_pdftoppm(path, out_fit.path(), false));
    keep_best(service, bench_service(path));
    keep_best(ours, bench_worker(bytes, widths));
    keep_best(peer_width, bench_pdftoppm(path, out_width.path(), true));
  }
  std::printf("morvena RenderService + PdfDocument : %4d images, first %7.1f ms, total %8.1f ms\n",
              service.images, service.first_ms, service.total_ms);
  std::printf("morvena RenderWorker alone          : %4d images, first %7.1f ms, total %8.1f ms\n",
              ours.images, ours.first_ms, ours.total_ms);
  if (peer_fit.total_ms < 0 || peer_width.total_ms < 0) {
    std::printf("pdftoppm: not available or failed\n");
    return 0;
  }
  std::printf("pdftoppm -scale-to 300 -png          : %4d PNG files,              total %8.1f ms\n",
              peer_fit.images, peer_fit.total_ms);
  std::printf("pdftoppm -scale-to-x 300 -scale-to-y -1 -png: %4d PNG files,       total %8.1f ms\n",
              peer_width.images, peer_width.total_ms);
  std::printf("ratio RenderService/pdftoppm: %.2f (-scale-to 300), %.2f (same width); "
              "goal <= 1.00\n",
              service.total_ms / peer_fit.total_ms, service.total_ms / peer_width.total_ms);
  std::printf("first thumbnail through RenderService: %.1f ms (goal < 100 ms)\n", service.first_ms);
  return 0;
}
