#include "core/document/page_summary.h"

#include "core/document/decode_budget.h"
#include "core/document/normalize.h"
#include "core/document/qpdf_io.h"

#include <algorithm>
#include <optional>
#include <qpdf/QPDF.hh>
#include <thread>
#include <vector>

namespace {

// The sizes and offsets of a run of consecutive pages.
struct PageRun {
  QList<std::pair<double, double>> sizes;
  QList<std::pair<double, double>> offsets;
  bool shifts_only = true;
  // Every page's object, to find a page the tree holds twice.
  std::vector<QPDFObjGen> ids;
  // Whether pages are measured against the decode budget, and those past it, counted from
  // the run's first page.
  bool measure = false;
  QList<int> over_budget;
  // False for a walk that only counts the pages: each size is (0, 0), no offset is read.
  bool with_sizes = true;
};

void add_page(QPDFObjectHandle page, PageRun& run) {
  if (!run.with_sizes) {
    run.sizes.append({0.0, 0.0});
    run.ids.push_back(page.getObjGen());
    run.shifts_only = false;
    return;
  }
  if (run.measure && page_decodes_past(page))
    run.over_budget.append(static_cast<int>(run.sizes.size()));
  run.sizes.append(normalized_size(page));
  run.ids.push_back(page.getObjGen());
  if (!run.shifts_only)
    return;
  if (const auto offset = normalization_offset(page))
    run.offsets.append(*offset);
  else
    run.shifts_only = false;
}

void add_page_range(const std::vector<QPDFObjectHandle>& pages, PageRun& run) {
  for (const QPDFObjectHandle& page : pages)
    add_page(page, run);
}

// Thrown inside a range walk when the tree is not one whose every node says what it holds; the
// document is then read whole by qpdf, which repairs such trees.
struct NotPlain {};

bool has_type(QPDFObjectHandle node, const char* type) {
  QPDFObjectHandle t = node.getKey("/Type");
  return t.isName() && t.getName() == type;
}

// The number of pages under an intermediate node (at least one), or NotPlain.
int node_count(QPDFObjectHandle node) {
  QPDFObjectHandle count = node.getKey("/Count");
  if (!has_type(node, "/Pages") || !node.getKey("/Kids").isArray() || !count.isInteger() ||
      count.getIntValue() < 1 || count.getIntValue() > (1 << 24))
    throw NotPlain{};
  return static_cast<int>(count.getIntValue());
}

bool is_leaf(QPDFObjectHandle kid) {
  if (!kid.isIndirect() || !kid.isDictionary())
    throw NotPlain{};
  if (has_type(kid, "/Page") && !kid.hasKey("/Kids"))
    return true;
  node_count(kid);
  return false;
}

// Adds the pages [first, end) of the subtree `node`, whose pages are [start, start + count),
// walking only the part of the tree that leads there. A node whose /Count equals its number
// of kids has one page per kid, so the kids before the range need not be read at all; in any
// other node the kids are read up to the range's end. The walk checks every count it relies on
// where it can see the whole node; together the walks over a partition of the pages check them
// all.
void walk(QPDFObjectHandle node, int start, int count, int first, int end, int depth,
          PageRun& run) {
  if (depth > 64)
    throw NotPlain{};
  QPDFObjectHandle kids = node.getKey("/Kids");
  const int n = kids.getArrayNItems();
  if (n == count) {
    for (int i = std::max(0, first - start); i < std::min(n, end - start); ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (is_leaf(kid))
        add_page(kid, run);
      else if (node_count(kid) == 1)
        walk(kid, start + i, 1, first, end, depth + 1, run);
      else
        throw NotPlain{};
    }
    return;
  }
  int pos = start;
  for (int i = 0; i < n; ++i) {
    if (pos >= end && pos < start + count)
      return; // the rest of this node belongs to the walks after this one
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (is_leaf(kid)) {
      if (pos >= first && pos < end)
        add_page(kid, run);
      ++pos;
    } else {
      const int c = node_count(kid);
      if (pos + c > first && pos < end)
        walk(kid, pos, c, first, end, depth + 1, run);
      pos += c;
    }
  }
  if (pos != start + count)
    throw NotPlain{};
}

// The pages [first, end) of `pdf`, or nothing when its tree is not plain or reading it warned.
std::optional<PageRun> read_run(QPDF& pdf, int total, int first, int end, bool measure,
                                bool with_sizes) {
  PageRun run;
  run.measure = measure;
  run.with_sizes = with_sizes;
  try {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isIndirect() || !root.isDictionary() || node_count(root) != total)
      return std::nullopt;
    walk(root, 0, total, first, end, 0, run);
  } catch (...) {
    return std::nullopt;
  }
  if (pdf.anyWarnings() || run.sizes.size() != end - first)
    return std::nullopt;
  return run;
}

// Threads worth starting for a document of `pages` pages: each opens the file once more,
// which costs about as much as reading a few thousand pages' dictionaries.
int auto_threads(int pages) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(pages / 500, 1, std::min(cores, 8));
}

// The page count the tree's root claims, or 0 when it says nothing usable.
int claimed_count(QPDF& pdf) {
  try {
    QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
    if (count.isInteger() && count.getIntValue() > 0 && count.getIntValue() <= (1 << 24))
      return static_cast<int>(count.getIntValue());
  } catch (...) {
  }
  return 0;
}

// The summary read by `threads` threads over ranges of pages, each with a qpdf document of
// its own made by `open` (the first is `pdf`); nothing when any of them finds the tree not plain.
std::optional<PageRun> read_in_threads(QPDF& pdf,
                                       const std::function<std::unique_ptr<QPDF>()>& open,
                                       int total, int threads,
                                       std::vector<std::unique_ptr<QPDF>>& others,
                                       bool keep_documents, bool measure, bool with_sizes) {
  const int per = (total + threads - 1) / threads;
  std::vector<std::optional<PageRun>> runs(static_cast<size_t>(threads));
  others.resize(static_cast<size_t>(threads - 1));
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t)
    workers.emplace_back([&, t] {
      try {
        std::unique_ptr<QPDF>& own = others[static_cast<size_t>(t - 1)];
        own = open();
        runs[static_cast<size_t>(t)] =
            read_run(*own, total, std::min(total, t * per), std::min(total, (t + 1) * per), measure,
                     with_sizes);
        if (!keep_documents)
          own.reset(); // torn down here, beside the other threads, not one after another
      } catch (...) {
      }
    });
  runs[0] = read_run(pdf, total, 0, std::min(total, per), measure, with_sizes);
  for (std::thread& w : workers)
    w.join();
  PageRun all;
  for (std::optional<PageRun>& run : runs) {
    if (!run)
      return std::nullopt;
    for (int local : run->over_budget)
      all.over_budget.append(static_cast<int>(all.sizes.size()) + local);
    all.sizes.append(run->sizes);
    all.ids.insert(all.ids.end(), run->ids.begin(), run->ids.end());
    if (all.shifts_only && run->shifts_only)
      all.offsets.append(run->offsets);
    else
      all.shifts_only = false;
  }
  std::vector<QPDFObjGen> ids = all.ids;
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
    return std::nullopt;
  return all;
}

} // namespace

namespace {
// read_page_summary over the documents `open` makes, each a new one of the same file.
// `max_threads` (> 0) caps the number of threads; without `with_sizes` the pages are only
// counted (every size (0, 0), no offsets).
PageSummary summary_of(const std::function<std::unique_ptr<QPDF>()>& open,
                       std::vector<std::unique_ptr<QPDF>>* keep, int threads,
                       const std::function<void(int)>& opened, bool measure_budget,
                       int max_threads = 0, bool with_sizes = true) {
  std::unique_ptr<QPDF> pdf = open();
  if (opened)
    opened(pdf->anyWarnings() || pdf->isEncrypted() ? 0 : claimed_count(*pdf));
  std::vector<std::unique_ptr<QPDF>> others;
  PageSummary out;
  qpdf_guard([&] {
    out.encrypted = pdf->isEncrypted();
    std::optional<PageRun> run;
    if (!pdf->anyWarnings()) {
      if (const int total = claimed_count(*pdf); total > 0) {
        int n = std::clamp(threads > 0 ? threads : auto_threads(total), 1, total);
        if (max_threads > 0)
          n = std::min(n, max_threads);
        run = n == 1
                  ? read_run(*pdf, total, 0, total, measure_budget, with_sizes)
                  : read_in_threads(*pdf, open, total, n, others, keep, measure_budget, with_sizes);
      }
    }
    if (!run) {
      // A tree qpdf has to mend, or a damaged file: its own walk, as the working copy has.
      run.emplace();
      run->measure = measure_budget;
      run->with_sizes = with_sizes;
      add_page_range(pdf->getAllPages(), *run);
      // Another reader of the file's bytes may see other pages than qpdf's mended tree.
      run->shifts_only = false;
    }
    out.sizes = std::move(run->sizes);
    out.over_budget = std::move(run->over_budget);
    if (run->shifts_only)
      out.offsets = std::move(run->offsets);
  });
  out.warnings = take_warnings(*pdf);
  if (keep) {
    keep->push_back(std::move(pdf));
    for (std::unique_ptr<QPDF>& other : others)
      if (other)
        keep->push_back(std::move(other));
  }
  return out;
}
} // namespace

PageSummary read_page_summary(const QByteArray& source, const QString& password,
                              std::vector<std::unique_ptr<QPDF>>* keep, int threads,
                              const std::function<void(int)>& opened, bool measure_budget) {
  return summary_of([&] { return open_qpdf(source, password, /*push_inherited*/ false); }, keep,
                    threads, opened, measure_budget);
}

PageSummary read_page_summary_of_file(const QString& path, const QString& password,
                                      std::vector<std::unique_ptr<QPDF>>* keep, int max_threads,
                                      bool with_sizes) {
  return summary_of([&] { return open_qpdf_file(path, password, /*push_inherited*/ false); }, keep,
                    0, {}, /*measure_budget*/ false, max_threads, with_sizes);
}

std::optional<PageSummary> read_page_range_summary(const QByteArray& source,
                                                   const QString& password, int count, int first,
                                                   int last, bool measure_budget) {
  if (first < 0 || last < first || last >= count)
    return std::nullopt;
  std::unique_ptr<QPDF> pdf = open_qpdf(source, password, /*push_inherited*/ false);
  std::optional<PageSummary> out;
  try {
    if (pdf->anyWarnings() || claimed_count(*pdf) != count)
      return std::nullopt;
    std::optional<PageRun> run = read_run(*pdf, count, first, last + 1, measure_budget, true);
    if (!run)
      return std::nullopt;
    out.emplace();
    out->encrypted = pdf->isEncrypted();
    out->sizes.fill({0.0, 0.0}, count);
    for (int i = first; i <= last; ++i)
      out->sizes[i] = run->sizes.at(i - first);
    for (int local : run->over_budget)
      out->over_budget.append(first + local);
    if (run->shifts_only) {
      out->offsets.fill({0.0, 0.0}, count);
      for (int i = first; i <= last; ++i)
        out->offsets[i] = run->offsets.at(i - first);
    }
  } catch (...) {
    return std::nullopt;
  }
  return out;
}
