/*
 * Compares two PDFs as pictures and reports, page by page, how much changed and where.
 * compare_pdfs opens both inputs, then drives a pipeline of three steps: render a pair, reduce it
 * to a CellDiff, turn that into a result map in page order. diff_boxes does the reduction, testing
 * cells one by one and leaving merge_cells to join the changed ones. Boxes are in pixels up to the
 * third step, which divides them by the scale; the helpers at the end read the finished maps or
 * paint boxes given in pixels.
 */
#include "core/tools/compare.h"

#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/ordered_pipeline.h"
#include "core/render/render_doc.h"

#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace compare {

namespace {

// Whether the cell at (cx, cy) changed: one sampled pixel differs by more than `threshold` in a
// channel (a mark, a word), or the sampled pixels differ on average by more than
// MEAN_THRESHOLD (a light tint over the whole cell, as a pale watermark gives, which no single
// pixel shows but a re-encoded scan's noise never reaches). Both images are RGB888 and at
// least w × h.
bool cell_changed(const QImage& a, const QImage& b, int cx, int cy, int cell, int w, int h,
                  int threshold) {
  // Cells on the right and bottom edges may be narrower than the others, so the scan stops at the
  // common area.
  const int x_end = std::min(cx + cell, w), y_end = std::min(cy + cell, h);
  int sum = 0, samples = 0;
  for (int y = cy; y < y_end; y += SAMPLE_STEP) {
    const uchar* ra = a.constScanLine(y);
    const uchar* rb = b.constScanLine(y);
    for (int x = cx; x < x_end; x += SAMPLE_STEP) {
      const uchar* pa = ra + 3 * x;
      const uchar* pb = rb + 3 * x;
      const int d = std::max({std::abs(int(pa[0]) - int(pb[0])), std::abs(int(pa[1]) - int(pb[1])),
                              std::abs(int(pa[2]) - int(pb[2]))});
      if (d > threshold)
        return true;
      sum += d;
      ++samples;
    }
  }
  // Multiplying instead of dividing avoids rounding the mean down. A full 16-pixel cell has 4 × 4
  // = 16 samples, so the sum must exceed 128: a uniform difference of 9 gives 144 and counts, one
  // of 8 gives exactly 128 and does not.
  return samples > 0 && sum > MEAN_THRESHOLD * samples;
}

// cell_changed steps three bytes per pixel, so other formats must be converted first.
QImage as_rgb(const QImage& image) {
  return image.format() == QImage::Format_RGB888 ? image
                                                 : image.convertToFormat(QImage::Format_RGB888);
}

// Opens one input with the selected renderer. A document PDFium refuses is rewritten by qpdf
// with recovery (the damage a cross-reference rebuild mends) and tried once more.
std::unique_ptr<RenderDoc> open_input(const Input& input, int which, QStringList& warnings) {
  const RenderDocClass renderer = get_render_doc_class();
  try {
    return renderer.open(input.bytes, input.password);
  } catch (const PasswordError&) {
    // A password failure is reported at once, without trying a repair; the final true lets the
    // caller tell it from a damaged file.
    throw CompareInputError(which,
                            input.password.isEmpty()
                                ? fill(tr("{}: il documento è protetto da password"), {input.label})
                                : fill(tr("{}: password errata"), {input.label}),
                            true);
  } catch (const MorvenaError& first) {
    QByteArray repaired;
    try {
      std::unique_ptr<QPDF> pdf = open_qpdf(input.bytes, QString::fromUtf8(input.password));
      repaired = write_qpdf(*pdf);
    } catch (const MorvenaError& e) {
      throw CompareInputError(
          which, fill(tr("{}: non è un PDF leggibile ({})"), {input.label, e.message()}), false);
    }
    try {
      std::unique_ptr<RenderDoc> doc = renderer.open(repaired, {});
      warnings.append(
          QStringLiteral("%1: documento danneggiato, riparato per il confronto").arg(input.label));
      warn(QStringLiteral("confronto: %1 riparato (%2)").arg(input.label, first.message()));
      return doc;
    } catch (const MorvenaError& e) {
      throw CompareInputError(
          which, fill(tr("{}: non è un PDF leggibile ({})"), {input.label, e.message()}), false);
    }
  }
}

// Closes a render document on every way out of the comparison.
struct CloseGuard {
  // Borrowed, not owned: the unique_ptr in compare_pdfs still deletes the object.
  RenderDoc* doc;
  ~CloseGuard() {
    if (doc)
      doc->close();
  }
};

QVariantMap one_sided(int index, const char* status) {
  return {{QStringLiteral("page"), index},
          {QStringLiteral("status"), QString::fromLatin1(status)},
          {QStringLiteral("diff_frac"), 1.0},
          {QStringLiteral("boxes_pt"), QVariantList{}}};
}

} // namespace

// Flood fill over the set of corners. With cell 16, width 60 and height 40, the corners (0,0),
// (16,0) and (48,16) give a 32 × 16 box at (0,0) and a 12 × 16 box at (48,16), cut at the width.
// Neighbours are found by exact steps of `cell`, so corners off that grid never join.
QList<QRect> merge_cells(const QList<QPoint>& corners, int cell, int width, int height) {
  QList<QRect> boxes;
  if (cell <= 0)
    return boxes;
  QSet<QPoint> left(corners.begin(), corners.end());
  QList<QPoint> stack;
  while (!left.isEmpty()) {
    const QPoint seed = *left.begin();
    left.remove(seed);
    stack = {seed};
    int x0 = seed.x(), y0 = seed.y(), x1 = seed.x(), y1 = seed.y();
    while (!stack.isEmpty()) {
      const QPoint p = stack.takeLast();
      x0 = std::min(x0, p.x());
      y0 = std::min(y0, p.y());
      x1 = std::max(x1, p.x());
      y1 = std::max(y1, p.y());
      for (const QPoint& n : {QPoint(p.x() + cell, p.y()), QPoint(p.x() - cell, p.y()),
                              QPoint(p.x(), p.y() + cell), QPoint(p.x(), p.y() - cell)}) {
        // remove() succeeds once per corner, so a cell enters the stack only once and the loop
        // ends.
        if (left.remove(n))
          stack.append(n);
      }
    }
    // x1 and y1 are the top-left corner of the outermost cells, hence one more cell to reach their
    // far edge.
    const int right = std::min(x1 + cell, width), bottom = std::min(y1 + cell, height);
    boxes.append(QRect(QPoint(x0, y0), QSize(right - x0, bottom - y0)));
  }
  return boxes;
}

CellDiff diff_boxes(const QImage& image_a, const QImage& image_b, int cell, int threshold) {
  CellDiff out;
  const int w = std::min(image_a.width(), image_b.width());
  const int h = std::min(image_a.height(), image_b.height());
  // A cell of 0 would keep the loops below from advancing. The early result keeps share at 1.0, so
  // a pair without common area counts as changed.
  if (w <= 0 || h <= 0 || cell <= 0)
    return out;
  const QImage a = as_rgb(image_a), b = as_rgb(image_b);
  QList<QPoint> changed;
  qint64 total = 0;
  for (int cy = 0; cy < h; cy += cell) {
    for (int cx = 0; cx < w; cx += cell) {
      ++total;
      if (cell_changed(a, b, cx, cy, cell, w, h, threshold))
        changed.append(QPoint(cx, cy));
    }
  }
  out.boxes = merge_cells(changed, cell, w, h);
  out.share = double(changed.size()) / double(total);
  return out;
}

QVariantMap compare_pdfs(const Input& a, const Input& b, const Options& options) {
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (!(options.scale > 0))
    throw ArgumentError(fill(tr("scala non valida: {}"), {QString::number(options.scale)}));
  QStringList warnings;
  std::unique_ptr<RenderDoc> doc_a = open_input(a, 0, warnings);
  // Declared after its document, so it is destroyed first and closes the document while it still
  // exists. It also covers a failure to open the second input.
  CloseGuard close_a{doc_a.get()};
  std::unique_ptr<RenderDoc> doc_b = open_input(b, 1, warnings);
  CloseGuard close_b{doc_b.get()};

  const int na = doc_a->page_count(), nb = doc_b->page_count();
  const int total = std::max(na, nb);
  if (options.progress && !options.progress(0, total))
    throw CompareCancelled();
  QVariantList pages;
  pages.reserve(total);
  // A pair drawn on this thread (nothing for a page present in one document only), compared
  // on a worker, its result taken in page order. At most a few pairs are under way at once.
  struct Pair {
    QImage a, b;
  };
  // The first image travels on with the result because page_done needs it; the second is not kept
  // past the comparison.
  struct Compared {
    QImage a;
    CellDiff diff;
  };
  // The first page of the first document stands in for the size of all pages when the workers are
  // bounded: width × height × 6 bytes, two images at three bytes per pixel.
  const QSizeF first = std::min(na, nb) > 0 ? doc_a->page_size(0) * options.scale : QSizeF();
  run_ordered_pipeline<Pair, Compared>(
      total,
      workers_within(options.jobs > 0 ? options.jobs : default_job_count(),
                     first.width() * first.height() * 6), // a pair of images
      [&](int i) {
        if (i >= na || i >= nb)
          return Pair{};
        QImage image_a = doc_a->render(i, options.scale);
        return Pair{std::move(image_a), doc_b->render(i, options.scale)};
      },
      [&](int i, Pair&& pair) {
        if (i >= na || i >= nb)
          return Compared{};
        // The comparison must finish before pair.a is moved into the result.
        CellDiff diff = diff_boxes(pair.a, pair.b);
        return Compared{std::move(pair.a), std::move(diff)};
      },
      [&](int i, Compared&& done) {
        // The index runs to the larger page count, so a page missing from the first document is
        // present in the second.
        if (i >= na) {
          pages.append(one_sided(i, ONLY_B));
        } else if (i >= nb) {
          pages.append(one_sided(i, ONLY_A));
        } else {
          const CellDiff& diff = done.diff;
          QVariantList boxes;
          // The far edge is x + width, since QRect::right() is one pixel less. At scale 1.5, x 32
          // and width 16 become 21.33 and 32 points.
          for (const QRect& r : diff.boxes)
            boxes.append(QVariant(QVariantList{r.x() / options.scale, r.y() / options.scale,
                                               (r.x() + r.width()) / options.scale,
                                               (r.y() + r.height()) / options.scale}));
          // The limit forgives a few stray cells: an 892 × 1263 image has 56 × 79 = 4424 cells, so
          // 4 changed ones (0.0009) are still equal and 5 (0.0011) are not. An equal page can
          // therefore carry boxes.
          const QVariantMap page{{QStringLiteral("page"), i},
                                 {QStringLiteral("status"),
                                  QString::fromLatin1(diff.share < EQUAL_LIMIT ? EQUAL : CHANGED)},
                                 {QStringLiteral("diff_frac"), diff.share},
                                 {QStringLiteral("boxes_pt"), boxes}};
          if (options.page_done)
            options.page_done(i, done.a, page);
          pages.append(page);
        }
        if (options.progress && !options.progress(i + 1, total))
          throw CompareCancelled();
      });
  return {{QStringLiteral("pages"), pages}, {QStringLiteral("warnings"), warnings}};
}

QList<int> changed_pages(const QVariantList& pages) {
  QList<int> out;
  for (const QVariant& v : pages) {
    const QVariantMap page = v.toMap();
    // One-sided pages count as changed too, as does an entry without a status.
    if (page.value(QStringLiteral("status")).toString() != QLatin1String(EQUAL))
      out.append(page.value(QStringLiteral("page")).toInt());
  }
  return out;
}

QList<QRectF> page_boxes(const QVariantMap& page) {
  QList<QRectF> out;
  for (const QVariant& v : page.value(QStringLiteral("boxes_pt")).toList()) {
    const QVariantList b = v.toList();
    // Entries that do not have exactly four values are skipped, so the result can be shorter than
    // the stored list.
    if (b.size() == 4)
      out.append(QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                        QPointF(b[2].toDouble(), b[3].toDouble())));
  }
  return out;
}

QImage draw_boxes(const QImage& image, const QList<QRectF>& boxes_px) {
  // Painting goes to a separate image, so the caller's stays as it was.
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(230, 40, 40));
  pen.setWidthF(1.5 * SCALE);
  painter.setPen(pen);
  painter.setBrush(QColor(230, 40, 40, 40));
  for (const QRectF& r : boxes_px)
    painter.drawRect(r);
  painter.end();
  return out;
}

} // namespace compare
