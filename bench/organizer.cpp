// Organizer benchmark on a 1000-page document, with the real widget, document model and
// render service (offscreen):
//   - time from opening the file to the first screen of thumbnails;
//   - the window's memory: resident memory above what the document model holds once the
//     file is open (the working copy), after the first screen and at its highest while the
//     grid is scrolled through from the first card to the last, a screen at a time, each
//     screen's thumbnails waited for (goal: under 400 MB);
//   - one drag-and-drop reorder (press, drag, drop, realignment through the undo command),
//     which must neither serialize the document nor render anything.
// Peer: pdftoppm rendering the same thumbnails (first screen) in this run.
//
// Usage: bench_organizer [pages]   (default 1000)
#include "ui/organizer/organizer.h"
#include "bench_process.h"
#include "core/document/document.h"
#include "core/render/render_service.h"
#include "ui/organizer/organizer_test_access.h"
#include "ui/organizer/page_list.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// A document whose pages carry some text and shapes, so that rendering does real work.
QByteArray make_document(int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper dh(pdf);
  // Made indirect once so that the pages all refer to the same font object instead of each
  // carrying its own copy.
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  for (int i = 0; i < pages; ++i) {
    QString content = QStringLiteral("BT /F1 36 Tf 72 720 Td (Pagina %1) Tj ET\n").arg(i + 1);
    // Baselines step down 15 points from 680 to 680 - 39 * 15 = 95, so the 40 lines stay inside
    // the 842-point page.
    for (int line = 0; line < 40; ++line)
      content += QStringLiteral("BT /F1 10 Tf 72 %1 Td (Riga %2 del testo di prova della "
                                "pagina %3, abcdefghijklmnopqrstuvwxyz) Tj ET\n")
                     .arg(680 - line * 15)
                     .arg(line + 1)
                     .arg(i + 1);
    // The width cycles through 40, 50 ... 130 points, so neighbouring pages differ and the right
    // edge stays at 530 or less on a 595-point page.
    content += QStringLiteral("0.2 0.4 0.8 rg 400 60 %1 80 re f\n").arg(40 + (i % 10) * 10);
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    res.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
    dh.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf);
  // Memory output has to be chosen before write(), and the buffer can be fetched only after it.
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.write();
  auto buf = w.getBufferSharedPointer();
  // This constructor copies the bytes, so the result stays valid once the writer and its buffer
  // are gone.
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// Forwards to the render service and counts what the organizer asks for.
class CountingThumbs : public ThumbRenderer {
public:
  // The service is borrowed, not owned, and has to outlive this object.
  explicit CountingThumbs(RenderService* s) : service(s) {}
  void sync_document(PdfDocument* doc) override { service->sync_document(doc); }
  // Counts requests as they are made, before forwarding, whatever the service then does with them.
  void request_thumb(int g, int i, int w, double pw) override {
    ++requests;
    service->request_thumb(g, i, w, pw);
  }
  RenderService* service;
  int requests = 0;
};

// Answers the wall time in seconds, process start and PNG writing included, or -1 when pdftoppm is
// not installed. Pages are 1-based and inclusive. The width is fixed at 300 pixels and -1 lets the
// height follow the page's proportions.
double run_pdftoppm(const QString& pdf, int first, int last, const QString& out_dir) {
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (exe.isEmpty())
    return -1;
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(exe, {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                QString::number(last), QStringLiteral("-scale-to-x"), QStringLiteral("300"),
                QStringLiteral("-scale-to-y"), QStringLiteral("-1"), QStringLiteral("-png"), pdf,
                out_dir + QStringLiteral("/t")});
  p.waitForFinished(600000);
  return t.elapsed() / 1000.0;
}

// One drag of the card in `row` to the left half of the card of `target_row` (grid rows
// before the drag), played as the platform would deliver it.
void drag_and_drop(PageList* list, int row, const QString& target_id) {
  // The runner stands in for the platform's drag loop: it takes the QDrag with the list's own mime
  // data and delivers enter, move and drop synchronously. It captures by value, so it does not
  // depend on this function's locals.
  PageListTestAccess::set_drag_runner(*list, [list, target_id](QDrag* drag) {
    // The position is looked up when the drag runs, by id and not by row; the id must belong to a
    // card in the list.
    QPoint at;
    for (int r = 0; r < list->count(); ++r)
      if (PageList::page_id(list->item(r)) == target_id)
        at = list->visualItemRect(list->item(r)).center() - QPoint(25, 0);
    QWidget* vp = list->viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    return Qt::MoveAction;
  });
  // visualItemRect gives viewport coordinates, which is why the mouse events go to the viewport
  // too.
  const QPoint start = list->visualItemRect(list->item(row)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
  // The move covers 30 + 10 = 40 pixels of Manhattan length, well beyond Qt's default drag
  // threshold of 10.
  QTest::mouseMove(list->viewport(), start + QPoint(30, 10));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, start + QPoint(30, 10));
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.pdf"));
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(make_document(pages));
  }

  PdfDocument doc;
  RenderService service;
  CountingThumbs thumbs(&service);
  QUndoStack stack;
  OrganizerView view(&doc, &thumbs, &stack);
  QObject::connect(&service, &RenderService::imageReady, &view, &OrganizerView::on_image_ready);
  view.resize(1280, 800);
  view.show();
  QTest::qWaitForWindowExposed(&view);

  const double rss_start = bench::resident_mib();
  QElapsedTimer t;
  t.start();
  doc.open_pdf(path);
  const double rss_open = bench::resident_mib(); // the working copy and the page models
  view.clear_cache();
  view.refresh();
  const double t_grid = t.elapsed() / 1000.0;
  QCoreApplication::processEvents();
  QStringList first_screen;
  PageList* grid = OrganizerViewTestAccess::page_list(view);
  const QRect shown = grid->viewport()->rect();
  for (int r = 0; r < grid->count(); ++r)
    if (grid->visualItemRect(grid->item(r)).intersects(shown))
      first_screen.append(PageList::page_id(grid->item(r)));
  const auto all_cached = [&](const QStringList& ids) {
    return [&view, ids] {
      return std::all_of(ids.begin(), ids.end(),
                         [&](const QString& id) { return view.has_cached_thumb(id); });
    };
  };
  bench::wait_until(all_cached(first_screen), 120000);
  const double t_first = t.elapsed() / 1000.0;
  const double rss_first = bench::resident_mib();

  // Through the whole grid a screen at a time, each screen's thumbnails waited for.
  const auto cards_on_screen = [&] {
    QStringList ids;
    const QRect vp = grid->viewport()->rect();
    for (int r = 0; r < grid->count(); ++r)
      if (grid->visualItemRect(grid->item(r)).intersects(vp))
        ids.append(PageList::page_id(grid->item(r)));
    return ids;
  };
  QScrollBar* bar = grid->verticalScrollBar();
  double rss_peak = rss_first;
  int screens = 0;
  QElapsedTimer scroll;
  scroll.start();
  for (int value = 0;; value = std::min(value + grid->viewport()->height(), bar->maximum())) {
    bar->setValue(value);
    QCoreApplication::processEvents();
    bench::wait_until(all_cached(cards_on_screen()), 60000);
    rss_peak = std::max(rss_peak, bench::resident_mib());
    ++screens;
    if (value == bar->maximum())
      break;
  }
  const double t_scroll = scroll.elapsed() / 1000.0;
  bar->setValue(0);
  QCoreApplication::processEvents();
  bench::wait_until(all_cached(cards_on_screen()), 60000);
  const double rss_end = bench::resident_mib();

  // Reorders: page 3 to between pages 5 and 6, repeated, each its own undo step.
  QList<double> reorders;
  const int requests_before = thumbs.requests;
  const int generation_before = doc.generation();
  for (int k = 0; k < 7; ++k) {
    const int steps = stack.count();
    const QString target = doc.page(5).id;
    QElapsedTimer r;
    r.start();
    drag_and_drop(grid, 2, target);
    bench::wait_until([&] { return stack.count() == steps + 1; }, 10000);
    reorders.append(r.nsecsElapsed() / 1e6);
  }
  std::sort(reorders.begin(), reorders.end());
  // The share of the grid rebuild in a reorder (the command rebuilds the grid once).
  QList<double> rebuilds;
  for (int k = 0; k < 5; ++k) {
    QElapsedTimer r;
    r.start();
    view.refresh(view.selected_ids());
    QCoreApplication::processEvents();
    rebuilds.append(r.nsecsElapsed() / 1e6);
  }
  std::sort(rebuilds.begin(), rebuilds.end());
  const int new_requests = thumbs.requests - requests_before;

  printf("organizer benchmark, %d pages of 595x842 pt, thumbnails %dx%d px (2x %d)\n", pages,
         2 * view.thumb_width(), 2 * view.thumb_h(), view.thumb_width());
  printf("  grid built (open + refresh):            %8.3f s\n", t_grid);
  printf("  first screen of thumbnails (%3d cards): %8.3f s   goal < 1 s\n",
         int(first_screen.size()), t_first);
  printf("  scrolled through, %4d screens:          %8.3f s\n", screens, t_scroll);
  printf("  resident before opening %.0f MB, with the working copy open %.0f MB\n", rss_start,
         rss_open);
  printf("  window memory above the working copy, first screen:   %6.0f MB   goal < 400 MB\n",
         rss_first - rss_open);
  printf("  window memory above the working copy, peak scrolling: %6.0f MB   goal < 400 MB\n",
         rss_peak - rss_open);
  printf("  window memory above the working copy, back at the top: %5.0f MB\n", rss_end - rss_open);
  printf("  thumbnails cached: %d, %.0f MB (budget %.0f MB)\n", view.cached_thumb_count(),
         view.thumb_cache_bytes() / 1048576.0, view.thumb_budget() / 1048576.0);
  printf("  drag-and-drop reorder, median of %d:     %8.3f ms  goal < 50 ms (min %.3f, max "
         "%.3f)\n",
         int(reorders.size()), reorders[reorders.size() / 2], reorders.first(), reorders.last());
  printf("  of which one grid rebuild, median:      %8.3f ms\n", rebuilds[rebuilds.size() / 2]);
  printf("  thumbnail requests during reorders:     %8d     (0: nothing serialized or "
         "rendered)\n",
         new_requests);
  printf("  generation %d -> %d, undo steps %d\n", generation_before, doc.generation(),
         int(stack.count()));

  QDir(dir.path()).mkdir(QStringLiteral("ppm"));
  const double p_first = run_pdftoppm(path, 1, first_screen.size(), dir.filePath("ppm"));
  if (p_first < 0)
    printf("  pdftoppm not found: no peer timing\n");
  else
    printf("  peer pdftoppm, same first screen:       %8.3f s\n", p_first);
  service.shutdown();
  return 0;
}
