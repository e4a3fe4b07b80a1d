// The editor's continuous column on a long document, with the real widget, document model and
// render service (offscreen):
//   - time from opening the file to the first page drawn in the editor;
//   - frames while scrolling: paint events of the view per second while it is scrolled by the
//     wheel through the first pages, the event loop running between notches as it does for a
//     user (each page's picture asked for and drawn as it comes into view);
//   - memory: resident memory above the opened document, after the first page and after the
//     whole column was scrolled through a screen at a time (goal: under 300 MB).
// Peer: the organizer's thumbnail benchmark (bench_organizer) on the same page count, whose
// first screen of thumbnails and memory rows bench/run.sh prints beside these.
//
// Usage: bench_continuous_editor [pages]   (default 1000)
#include "bench/bench_pdf.h"
#include "bench/bench_process.h"
#include "core/document/document.h"
#include "core/render/render_service.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWheelEvent>
#include <cstdio>

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return QObject::eventFilter(watched, event);
  }
};

std::string page_content(int page) {
  std::string s = "BT /F1 36 Tf 72 760 Td (Pagina " + std::to_string(page + 1) + ") Tj ET\n";
  for (int line = 0; line < 40; ++line)
    s += "BT /F1 10 Tf 72 " + std::to_string(700 - line * 15) + " Td (Riga " +
         std::to_string(line + 1) + " del testo di prova, abcdefghijklmnopqrstuvwxyz) Tj ET\n";
  return s;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.pdf"));
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bench::text_pdf(pages, page_content));
  }
  const double rss_start = bench::resident_mib();
  RenderService render;
  PdfDocument doc;
  QUndoStack stack;
  AssetMap assets;
  EditorWidget editor(&doc, &render, &stack, &assets);
  editor.resize(1000, 800);
  editor.set_continuous(true);
  editor.show();

  bool first_drawn = false;
  QObject::connect(
      &render, &RenderService::imageReady, &editor,
      [&](const QString&, int, int index, const QImage& image, const QString& purpose) {
        if (purpose == QLatin1String("page") && index == 0 && !image.isNull())
          first_drawn = true;
      });
  QElapsedTimer t;
  t.start();
  doc.open_pdf(path);
  const double rss_open = bench::resident_mib();
  editor.goto_page(0);
  editor.fit_width();
  const bool drawn = bench::wait_until([&] { return first_drawn; }, 60000);
  QCoreApplication::processEvents(); // the picture reaches the editor and is painted
  const double t_first = t.elapsed() / 1000.0;
  const double rss_first = bench::resident_mib();

  // Frames while scrolling: a wheel notch at a time, the event loop running between them.
  PaintCounter counter;
  editor.viewport()->installEventFilter(&counter);
  const QPointF at = editor.viewport()->rect().center();
  QElapsedTimer scroll;
  scroll.start();
  int notches = 0;
  while (scroll.elapsed() < 5000 && editor.current_index() < pages - 1) {
    QWheelEvent wheel(at, editor.viewport()->mapToGlobal(at), QPoint(),
                      QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &wheel);
    ++notches;
    editor.viewport()->repaint(); // what the screen's next frame does
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const double t_scroll = scroll.elapsed() / 1000.0;
  const int page_reached = editor.current_index() + 1;
  const double fps = counter.paints / std::max(t_scroll, 1e-3);

  // The whole column, a screen at a time; the memory at its highest.
  double rss_peak = rss_first;
  QScrollBar* bar = editor.verticalScrollBar();
  QElapsedTimer through;
  through.start();
  editor.goto_page(0);
  int screens = 0;
  while (editor.current_index() < pages - 1 && screens < pages * 4) {
    bar->setValue(bar->value() + bar->pageStep());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ++screens;
    if (screens % 50 == 0)
      rss_peak = std::max(rss_peak, bench::resident_mib());
  }
  const double t_through = through.elapsed() / 1000.0;
  bench::wait_until([] { return false; }, 500); // the last pictures arrive
  const double rss_end = bench::resident_mib();
  rss_peak = std::max(rss_peak, rss_end);

  printf("continuous editor benchmark, %d pages of 595x842 pt, view 1000x800, fit width\n", pages);
  printf("  first page drawn (open + render):        %8.3f s%s\n", t_first,
         drawn ? "" : "   (not drawn in 60 s)");
  printf("  frames while scrolling by the wheel:     %8.1f paint events/s (%d notches in %.2f s, "
         "to page %d)\n",
         fps, notches, t_scroll, page_reached);
  printf("  scrolled through, %5d screens:          %8.3f s, last page %d\n", screens, t_through,
         editor.current_index() + 1);
  printf("  resident before opening %.0f MB, with the document open %.0f MB\n", rss_start,
         rss_open);
  printf("  editor memory above the document, first page:   %6.0f MB\n", rss_first - rss_open);
  printf("  editor memory above the document, peak scrolling: %4.0f MB   goal < 300 MB\n",
         rss_peak - rss_open);
  printf("  pictures held around the shown page at the end: %d\n",
         int(editor.neighbour_pages().size()));
  return 0;
}
