/*
 * Turns page images into recognised words and writes those words back as hidden text. The calling
 * thread counts the characters of each page, queues the sparse ones in a shared Run and starts a
 * pool of workers. A worker renders a page to a PNG, runs Tesseract on it, builds a one-page PDF
 * layer and pushes the result into a queue guarded by a mutex. The calling thread drains that
 * queue, reports progress and keeps the layers by page. Only after the workers are joined are the
 * layers merged into the document, in a single write.
 */
#include "core/tools/ocr.h"

#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/shaped_text.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_shaping.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/render/render_doc.h"
#include "core/tools/tesseract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// What a worker hands back for one page.
struct PageResult {
  int page = 0;
  OcrPageOutcome outcome = OcrPageOutcome::Failed;
  bool cancelled = false;
  int word_count = 0;
  QByteArray layer; // one-page PDF when Done
};

// The state the workers share with the calling thread.
struct Run {
  const OcrOptions* options = nullptr;
  QString exe;
  QString work_dir;
  std::unique_ptr<RenderDoc> render;
  std::vector<int> todo;
  std::atomic<size_t> next{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<PageResult> results; // guarded by mutex
  int running = 0;                // workers still working, guarded by mutex
};

// With the default options and no data folder the list is: image path, stdout, -l, ita+eng, --dpi,
// 300, tsv. The dpi must be the one the image was rendered at, because tsv_words is given the same
// value.
QStringList recognise_arguments(const Run& run, const QString& png, bool single_block) {
  QStringList args = {png, QStringLiteral("stdout")};
  if (run.options->data_dir)
    args << QStringLiteral("--tessdata-dir") << *run.options->data_dir;
  args << QStringLiteral("-l") << run.options->languages << QStringLiteral("--dpi")
       << QString::number(run.options->dpi);
  // Page segmentation mode 6 makes Tesseract take the image as one uniform block of text instead
  // of analysing the layout first.
  if (single_block)
    args << QStringLiteral("--psm") << QStringLiteral("6");
  args << QStringLiteral("tsv");
  return args;
}

// Runs on a worker thread. Tesseract errors end as a Failed or cancelled result; errors from
// rendering, saving or building the layer are thrown and caught in worker.
PageResult process_page(Run& run, int page) {
  PageResult result;
  result.page = page;
  const double dpi = run.options->dpi;
  QImage image;
  QSizeF size;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    size = run.render->page_size(page);
    // Page sizes are in points, 72 to the inch, so the scale is dpi / 72: at 300 dpi a page 612
    // points wide becomes 2550 pixels.
    image = run.render->render(page, dpi / 72.0);
  }
  const QString png = QDir(run.work_dir).filePath(QStringLiteral("p%1.png").arg(page));
  // Light compression: the file is read once by Tesseract and then removed.
  if (!image.save(png, "PNG", 90))
    throw MorvenaError(tr("impossibile scrivere l'immagine della pagina"));
  // Frees the bitmap before the slow recognition, otherwise each worker would hold one for as long
  // as Tesseract runs.
  image = QImage();

  QList<OcrWord> words;
  try {
    words =
        tsv_words(run_tesseract(run.exe, recognise_arguments(run, png, false), &run.cancel), dpi);
  } catch (const TesseractCancelled&) {
    result.cancelled = true;
  } catch (const std::exception& e) {
    warn(QStringLiteral("tesseract fallito sulla pagina %1: %2")
             .arg(page + 1)
             .arg(QString::fromUtf8(e.what())));
    QFile::remove(png);
    return result;
  }
  // Only a first pass that succeeded without finding a word leads here; a failed one has already
  // returned, so Tesseract runs at most twice for a page.
  if (!result.cancelled && words.isEmpty()) {
    try {
      words =
          tsv_words(run_tesseract(run.exe, recognise_arguments(run, png, true), &run.cancel), dpi);
      if (!words.isEmpty())
        warn(QStringLiteral(
                 "pagina %1: impaginazione non riconosciuta (foglio storto?), letta come blocco "
                 "unico")
                 .arg(page + 1));
    } catch (const TesseractCancelled&) {
      result.cancelled = true;
    } catch (const std::exception&) {
      // A failed second pass counts as a page without words.
    }
  }
  QFile::remove(png);
  if (result.cancelled)
    return result;
  if (words.isEmpty()) {
    result.outcome = OcrPageOutcome::NoWords;
    return result;
  }
  result.layer = ocr_text_layer(words, size.width(), size.height());
  result.word_count = static_cast<int>(words.size());
  result.outcome = OcrPageOutcome::Done;
  return result;
}

void worker(Run& run) {
  for (;;) {
    if (run.cancel.load())
      break;
    // fetch_add gives each worker a different index. At the end of the list every worker takes one
    // index past it and leaves.
    const size_t k = run.next.fetch_add(1);
    if (k >= run.todo.size())
      break;
    PageResult result;
    try {
      result = process_page(run, run.todo[k]);
    } catch (...) {
      warn(QStringLiteral("tesseract fallito sulla pagina %1: %2")
               .arg(run.todo[k] + 1)
               .arg(exception_message(std::current_exception())));
      // The exception came before the assignment, so result still holds its defaults and needs its
      // page number. Letting the exception out of the thread function would end the process.
      result.page = run.todo[k];
      result.outcome = OcrPageOutcome::Failed;
    }
    std::lock_guard lock(run.mutex);
    run.results.push_back(std::move(result));
    run.changed.notify_all();
  }
  std::lock_guard lock(run.mutex);
  // Done under the mutex and after this worker's last push, so an empty queue with running at 0
  // means that no more results can come.
  --run.running;
  run.changed.notify_all();
}

// Starts the workers and joins them on destruction, cancelling first, so that no path out
// of ocr_document leaves a thread running on its stack.
class WorkerPool {
public:
  WorkerPool(Run& run, int count) : run_(run) {
    // Set before the first thread starts; otherwise a quick worker could decrement the count
    // before it was filled in.
    run_.running = count;
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back(QThread::create([this] { worker(run_); }));
      threads_.back()->start();
    }
  }
  ~WorkerPool() {
    // After a normal run the workers have already finished and this changes nothing. When an
    // exception unwinds ocr_document it makes them stop early, so the wait is short.
    run_.cancel = true;
    for (auto& t : threads_)
      t->wait();
  }

private:
  Run& run_;
  std::vector<std::unique_ptr<QThread>> threads_;
};

// The number of characters of each page's text, as PDFium counts them.
std::vector<int> text_counts(const QByteArray& bytes) {
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(bytes);
  const int n = FPDF_GetPageCount(doc.get());
  std::vector<int> counts;
  for (int i = 0; i < n; ++i) {
    PageHandle page(FPDF_LoadPage(doc.get(), i));
    if (!page)
      throw PdfiumError(fill(tr("pagina {} non leggibile"), {QString::number(i + 1)}));
    TextPageHandle text(FPDFText_LoadPage(page.get()));
    // PDFium answers -1 on an error. That becomes 0, as does a text page that will not load, so
    // such a page goes to OCR.
    counts.push_back(text ? std::max(0, FPDFText_CountChars(text.get())) : 0);
  }
  return counts;
}

} // namespace

QString tesseract_not_found_text() {
#ifdef Q_OS_WIN
  return QStringLiteral(
      "Tesseract OCR non trovato: il componente incluso nel programma non è raggiungibile.\n"
      "Reinstalla Morvena, oppure installa Tesseract da solo con:\n"
      "winget install UB-Mannheim.TesseractOCR");
#else
  return QStringLiteral(
      "Tesseract OCR non trovato. Installalo con:\nsudo apt install tesseract-ocr "
      "tesseract-ocr-ita");
#endif
}

QByteArray ocr_text_layer(const QList<OcrWord>& words, double width, double height) {
  const QString key = DEFAULT_FONT();
  rl_font(key);
  pdfcanvas::Canvas canvas(width, height);
  canvas.begin_text();
  canvas.set_text_render_mode(pdfcanvas::TextRenderMode::Invisible);
  for (const OcrWord& w : words) {
    // The font of each character is chosen as for any text the program writes (the
    // fallback that has it), so the word copies back as recognised and spans its box.
    const double size = std::max(w.height, 1.0);
    const ShapedLine line = shape_line(w.text, key, size, paragraph_is_rtl(w.text));
    // A box 50 points wide around text that measures 40 gives 1.25, a scaling of 125 %. The floor
    // of 0.001 avoids a division by zero for text without width.
    const double stretch = std::clamp(w.width / std::max(line.width, 0.001), 0.1, 4.0);
    canvas.set_horizontal_scaling(100.0 * stretch);
    // Word boxes are measured from the top of the page and PDF from the bottom. On a page 842
    // high, a box at y 100 and 10 high has its baseline at 842 - 100 - 8.5 = 733.5.
    pdfcanvas::draw_shaped_line(canvas, line, w.x, height - w.y - 0.85 * w.height, size, stretch);
  }
  canvas.end_text();
  return canvas.to_pdf();
}

OcrResult ocr_document(const QByteArray& bytes, const OcrOptions& options) {
  Run run;
  run.options = &options;
  run.exe = options.tesseract;
  if (run.exe.isEmpty())
    run.exe = find_tesseract().value_or(QString());
  if (run.exe.isEmpty())
    throw MorvenaError(tesseract_not_found_text());
  if (language_codes(options.languages).isEmpty())
    throw ArgumentError(tr("nessuna lingua indicata"));
  if (options.dpi < 36 || options.dpi > 1200)
    throw ArgumentError(fill(tr("risoluzione non valida: {}"), {QString::number(options.dpi)}));
  // A font error raised here reaches the caller. Raised in a worker, it would only mark page after
  // page as Failed.
  rl_font(DEFAULT_FONT());

  const std::vector<int> counts = text_counts(bytes);
  const int total = static_cast<int>(counts.size());
  OcrResult result;
  // The early returns below thus hand back the input as it came.
  result.bytes = bytes;
  bool stopped = false; // by the caller, as opposed to the pool's own shutdown
  auto report = [&](const OcrProgress& p) {
    // The callback can be called again after it has answered false, for pages that were already
    // finished and are still in the queue.
    if (options.progress && !options.progress(p)) {
      stopped = true;
      run.cancel = true;
    }
  };
  int settled = 0;
  report({-1, OcrPageOutcome::Done, 0, 0, total});
  for (int i = 0; i < total; ++i) {
    if (counts[i] >= OCR_SKIP_IF_CHARS) {
      result.skipped << i;
      report({i, OcrPageOutcome::HasText, 0, ++settled, total});
    } else {
      run.todo.push_back(i);
    }
  }
  if (run.todo.empty() || stopped) {
    result.cancelled = stopped;
    return result;
  }

  // Declared before the pool's block, so the folder outlives the workers that write in it and is
  // removed on every way out.
  QTemporaryDir work(QDir::temp().filePath(QStringLiteral("morvena_ocr_XXXXXX")));
  if (!work.isValid())
    throw MorvenaError(tr("cartella temporanea non disponibile"));
  run.work_dir = work.path();
  run.render = get_render_doc_class().open(bytes, {});

  // Ordered by page, so the layers are merged in page order whatever order the workers finish in.
  std::map<int, QByteArray> layers;
  {
    const int ideal = options.jobs > 0 ? options.jobs : QThread::idealThreadCount();
    // The early return above ensures at least one page, which keeps the upper bound valid. With 16
    // jobs asked for, 8 cores and 3 pages, 3 workers start.
    const int jobs = std::clamp(std::min(ideal, QThread::idealThreadCount()), 1,
                                static_cast<int>(run.todo.size()));
    WorkerPool pool(run, jobs);
    // Declared after the pool and therefore released before the pool's destructor waits; workers
    // need this mutex to finish.
    std::unique_lock lock(run.mutex);
    for (;;) {
      run.changed.wait(lock, [&] { return !run.results.empty() || run.running == 0; });
      if (run.results.empty())
        break;
      PageResult r = std::move(run.results.front());
      run.results.pop_front();
      // A cancelled page is neither reported nor listed as skipped, so settled stays below total.
      if (r.cancelled)
        continue;
      if (r.outcome == OcrPageOutcome::Done)
        layers[r.page] = std::move(r.layer);
      else
        result.skipped << r.page;
      // The callback runs without the mutex, so a slow one does not hold up workers delivering
      // results.
      lock.unlock();
      report({r.page, r.outcome, r.word_count, ++settled, total});
      lock.lock();
    }
  }
  run.render->close();
  // Answering false to the report of the last page does not count as a cancellation, since nothing
  // was left undone.
  result.cancelled = stopped && settled < total;
  std::sort(result.skipped.begin(), result.skipped.end());
  if (layers.empty())
    return result;

  qpdf_guard([&] {
    std::unique_ptr<QPDF> pdf = open_qpdf(bytes, {});
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    std::vector<std::unique_ptr<QPDF>> opened; // each layer stays open until the write
    SharedImages images;
    for (auto& [page, layer] : layers) {
      opened.push_back(open_qpdf(layer, {}));
      lay_over(*pdf, pages.at(static_cast<size_t>(page)), *opened.back(), images);
    }
    result.bytes = write_qpdf(*pdf, WriteMode::GenerateObjStm);
  });
  result.pages_done = static_cast<int>(layers.size());
  return result;
}
