// What a PDF says about its pages, read straight from the page tree without building the
// working copy: no page is normalized and nothing is written, so a question such as "how
// many pages, how large" costs a parse of the file and no more.
//
// Any thread (each call has its own qpdf document). Failures: PasswordError for a missing or
// wrong password, QpdfError for a file qpdf cannot read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPDF;

struct PageSummary {
  // Width and height in points of every page, exactly as the working copy would have them
  // after normalization (the crop box, else the media box, turned by /Rotate).
  QList<std::pair<double, double>> sizes;
  // qpdf's repair messages for a damaged file; empty for a sound one.
  QStringList warnings;
  bool encrypted = false;
  // When normalization only moves every page's origin (normalization_offset in
  // core/document/normalize.h): the corner that moves to (0, 0) on each page, so that a reader
  // of the file's own bytes can place what it finds as in the working copy. Empty when some
  // page is turned or cropped outside its media box, or when the page tree is not plain (qpdf
  // mends it; another reader of the bytes might find other pages).
  QList<std::pair<double, double>> offsets;
  // With `measure_budget`: the pages (0-based) whose content decodes past PAGE_DECODE_BUDGET
  // (core/document/decode_budget.h), which a reader refuses rather than decode them whole.
  QList<int> over_budget;
};

// Reads `source` with the password (empty = none). A long document whose page tree is plain
// (every node of the right type with a true /Count, no page twice) is read by `threads`
// threads over ranges of pages, each with a qpdf document of its own (0: as many as pay for
// the page count, one for a short document); any other tree, and a file qpdf repairs, is
// read in one walk of qpdf's. The result does not depend on the number of threads.
// `opened`, when given, is called once the file is open with the page count its tree's root
// claims (0 when it claims none, or the file is encrypted or repaired), before any page is read:
// for a caller that starts work on the pages meanwhile; what it throws propagates. The qpdf
// documents are destroyed before return, unless `keep` is given: they are then handed over there
// (and read from `source`, which must live as long), for a caller about to exit that need not pay
// for their teardown.
// `measure_budget` fills `over_budget`, for a reader that hands the pages to PDFium.
PageSummary read_page_summary(const QByteArray& source, const QString& password = {},
                              std::vector<std::unique_ptr<QPDF>>* keep = nullptr, int threads = 0,
                              const std::function<void(int)>& opened = {},
                              bool measure_budget = false);

// read_page_summary for the file at `path`, which each qpdf document reads in pieces where it
// lies (never whole into memory), with as many threads as pay for the page count but no more
// than `max_threads` when it is positive (each thread's document holds the file's whole
// cross-reference table); `keep` as above, the documents then reading the file for as long as
// they live. Without `with_sizes` the pages are only counted: one size (0, 0) a page, no
// offsets, the page boxes never read.
PageSummary read_page_summary_of_file(const QString& path, const QString& password = {},
                                      std::vector<std::unique_ptr<QPDF>>* keep = nullptr,
                                      int max_threads = 0, bool with_sizes = true);

// For a reader of pages first … last (0-based) of a document whose whole page tree
// read_page_summary has already found plain with `count` pages: only the part of the tree
// that leads to those pages is read. `sizes` and `offsets` still hold one entry a page, those
// outside the range (0, 0). Nothing when the file does not show the same here (another
// count, a tree that is not plain on the way, a repair): the caller then reads it whole.
// Same failures as read_page_summary.
std::optional<PageSummary> read_page_range_summary(const QByteArray& source,
                                                   const QString& password, int count, int first,
                                                   int last, bool measure_budget = false);
