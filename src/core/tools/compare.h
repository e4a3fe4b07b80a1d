// Visual comparison of two PDFs, page by page, on rendered pixels rather than text, so that
// it works the same on scanned pages.
//
// Both documents are rendered at SCALE pixels per point; each pair of page images is cut
// into square cells of CELL pixels, a cell is changed when one of its sampled pixels (every
// SAMPLE_STEP-th in both directions) differs by more than THRESHOLD in one colour channel or
// its sampled pixels differ on average by more than MEAN_THRESHOLD (a pale tint over the cell),
// and touching changed cells are merged into rectangles. Pages are matched by index; the
// pages past the shorter document are reported as present in one document only.
//
// Any thread. Every PDFium call goes through PdfiumRenderDoc, which holds PDFIUM_LOCK, so a
// comparison on a worker thread is serialized with the render worker and the GUI thread.
// Only one pair of page images is alive at a time: memory does not grow with page count.
#pragma once

#include "core/platform/errors.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace compare {

inline constexpr double SCALE = 1.5;         // pixels per point for both documents
inline constexpr int CELL = 16;              // cell side in pixels
inline constexpr int THRESHOLD = 40;         // a channel difference above this is a change
inline constexpr int MEAN_THRESHOLD = 8;     // so is a cell's mean difference above this
inline constexpr int SAMPLE_STEP = 4;        // every fourth pixel of a cell is examined
inline constexpr double EQUAL_LIMIT = 0.001; // a share of changed cells below this is equal

// Page statuses, as stored in the page results.
inline constexpr const char* EQUAL = "uguale";
inline constexpr const char* CHANGED = "modificata";
inline constexpr const char* ONLY_A = "solo_A";
inline constexpr const char* ONLY_B = "solo_B";

// The comparison was stopped through the progress callback.
class CompareCancelled : public MorvenaError {
public:
  CompareCancelled() : MorvenaError(QStringLiteral("confronto annullato")) {}
};

// Which of the two inputs a failure to open one of them concerns (0 first, 1 second);
// the message is meant for a box and names the document.
class CompareInputError : public MorvenaError {
public:
  CompareInputError(int which, const QString& message, bool needs_password)
      : MorvenaError(message), which_(which), needs_password_(needs_password) {}
  int which() const { return which_; }
  // The input is encrypted and the password was missing or wrong.
  bool needs_password() const { return needs_password_; }

private:
  int which_;
  bool needs_password_;
};

// Changed cells of two page images over their common top-left area.
struct CellDiff {
  QList<QRect> boxes; // in pixels, merged changed cells
  double share = 1.0; // changed cells / cells; 1.0 when the common area is empty
};

// Compares `a` and `b` (any formats; converted to 24-bit RGB when they are not) cell by
// cell. Never throws.
CellDiff diff_boxes(const QImage& a, const QImage& b, int cell = CELL, int threshold = THRESHOLD);

// The 4-connected components of the changed cells (given by their top-left corners, on a
// grid of `cell`), each as its bounding box cut at width × height. No particular order.
QList<QRect> merge_cells(const QList<QPoint>& corners, int cell, int width, int height);

// One document to compare: its bytes and, when it is encrypted, its password. `label`
// names it in failure messages (a file name, "documento aperto").
struct Input {
  QByteArray bytes;
  QByteArray password;
  QString label;
};

struct Options {
  double scale = SCALE;
  // Called before the first pair (0, total) and after every page index with (done, total),
  // total being the larger page count; answering false stops the comparison with
  // CompareCancelled. On the comparing thread.
  std::function<bool(int done, int total)> progress;
  // Called for every page present in both documents, with the first document's image (at
  // `scale`) and the page's result, before the images are released. On the comparing thread;
  // what it throws ends the comparison.
  std::function<void(int index, const QImage& image_a, const QVariantMap& page)> page_done;
  // Worker threads that compare the pixels of a pair while the next pair is drawn (PDFium is
  // one lock, so drawing stays on the comparing thread); 0: default_job_count(). Results,
  // page_done and progress still come in page order on the comparing thread.
  int jobs = 0;
};

// Compares the two documents page by page. Answers {"pages": list of page results in page
// order, "warnings": list of strings}. A page result is {"page": 0-based index, "status":
// EQUAL | CHANGED | ONLY_A | ONLY_B, "diff_frac": share of changed cells (1.0 for a page
// present in one document only), "boxes_pt": list of [x0, y0, x1, y1] in points, origin
// top-left, y down (empty for a page present in one document only)}. A document PDFium
// cannot load is repaired with qpdf when possible (a warning says so).
// Throws CompareInputError when a document cannot be opened (or needs a password),
// CompareCancelled, PdfiumError when a page cannot be rendered.
QVariantMap compare_pdfs(const Input& a, const Input& b, const Options& options = {});

// The indices of the pages whose status is not EQUAL, in order.
QList<int> changed_pages(const QVariantList& pages);

// `image` with the boxes (in pixels) drawn over it in translucent red, as the editor shows
// them. Never throws.
QImage draw_boxes(const QImage& image, const QList<QRectF>& boxes_px);

// The boxes of a page result, in points.
QList<QRectF> page_boxes(const QVariantMap& page);

} // namespace compare
