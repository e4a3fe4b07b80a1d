/*
 * Works out which pages to send and paints them as one print job. The sequence already contains
 * range, order and any copies made here, so painting just walks it and may render the same page
 * several times. Each page is rendered to an image and drawn centred on the paper; leaving early
 * by a stop or an exception aborts the job.
 */
#include "ui/print/print_pages.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/render_doc.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

QList<int> print_sequence(const QPrinter& printer, int page_count, const QList<int>& selection) {
  QList<int> pages;
  switch (printer.printRange()) {
  case QPrinter::Selection:
    for (int i : selection)
      if (i >= 0 && i < page_count)
        pages.append(i);
    break;
  case QPrinter::PageRange: {
    // Printer pages count from 1, and a last page of 0 means up to the end. In a document of 5
    // pages, 3 to 10 gives indices 2, 3, 4; a start past the end gives none.
    const int from = std::max(printer.fromPage(), 1);
    const int to = std::min(printer.toPage() > 0 ? printer.toPage() : page_count, page_count);
    for (int n = from; n <= to; ++n)
      pages.append(n - 1);
    break;
  }
  default:
    for (int i = 0; i < page_count; ++i)
      pages.append(i);
  }
  // Reversing before the copies are made keeps collated sets whole, each running from last to
  // first.
  if (printer.pageOrder() == QPrinter::LastPageFirst)
    std::reverse(pages.begin(), pages.end());
  const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
  if (copies == 1)
    return pages;
  QList<int> out;
  // Two copies of pages 0 and 1 give 0, 1, 0, 1 collated and 0, 0, 1, 1 otherwise.
  if (printer.collateCopies()) {
    for (int c = 0; c < copies; ++c)
      out += pages;
  } else {
    for (int i : pages)
      for (int c = 0; c < copies; ++c)
        out.append(i);
  }
  return out;
}

namespace {

// Aborts the print job unless it was finished: a failure or a stop sends nothing.
struct JobGuard {
  QPrinter& printer;
  QPainter& painter;
  bool done = false;
  ~JobGuard() {
    // An inactive painter means that no job was begun, as when progress stops before the first
    // page.
    if (done || !painter.isActive())
      return;
    // Abort must precede end, because ending the painter hands over the job.
    printer.abort();
    painter.end();
  }
};

} // namespace

PrintOutcome print_pdf_pages(const QByteArray& pdf, QPrinter& printer, const QList<int>& sequence,
                             const std::function<bool(int, int)>& progress, PrintScaling scaling) {
  PrintOutcome outcome;
  if (sequence.isEmpty())
    return outcome;
  const std::unique_ptr<RenderDoc> doc = get_render_doc_class().open(pdf, {});
  QPainter painter;
  // Declared after the painter, so it is destroyed first and can still use it.
  JobGuard guard{printer, painter};
  const int total = int(sequence.size());
  for (int k = 0; k < total; ++k) {
    if (progress && !progress(k, total)) {
      outcome.cancelled = true;
      return outcome; // the guard aborts the job
    }
    const int index = sequence.at(k);
    const QSizeF size = doc->page_size(index);
    // The paper follows the page: a landscape page is not squeezed onto portrait paper. The
    // layout change takes effect on the page begun next.
    printer.setPageOrientation(size.width() > size.height() ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
    if (k == 0) {
      if (!painter.begin(&printer))
        throw MorvenaError(::tr("la stampante non ha accettato il lavoro"));
    } else if (!printer.newPage()) {
      throw MorvenaError(
          fill(::tr("la stampante non ha accettato la pagina {}"), {QString::number(k + 1)}));
    }
    const int device_dpi = std::max(printer.resolution(), 1);
    // Read again for each page, since turning the paper changes its width and height.
    const QRectF area(0, 0, printer.width(), printer.height());
    // The page's true size in device pixels, from points of 1/72 inch: 612 x 792 points at 1200
    // dpi become 10200 x 13200.
    const QSizeF natural(size.width() * device_dpi / 72.0, size.height() * device_dpi / 72.0);
    const double to_area =
        std::min(area.width() / natural.width(), area.height() / natural.height());
    const double fit = scaling == PrintScaling::Fit      ? to_area
                       : scaling == PrintScaling::Actual ? 1.0
                                                         : std::min(1.0, to_area);
    const QSizeF target_size = natural * fit;
    const QRectF target(area.x() + (area.width() - target_size.width()) / 2,
                        area.y() + (area.height() - target_size.height()) / 2, target_size.width(),
                        target_size.height());
    // The cap lowers only the image's resolution, not its printed size: at 1200 dpi and fit 1 that
    // page is rendered at 5100 x 6600 and stretched to the full target.
    const int render_dpi = std::min(device_dpi, MAX_PRINT_DPI);
    const QImage image = doc->render(index, fit * render_dpi / 72.0);
    painter.drawImage(target, image);
    ++outcome.pages;
  }
  // The answer to this last call is ignored, but an exception from it still aborts the job.
  if (progress)
    progress(total, total);
  guard.done = true;
  // Ending the painter hands the job over; the spooler's wait, if any, is here.
  if (!painter.end())
    throw MorvenaError(::tr("la stampa non è stata consegnata"));
  return outcome;
}
