// morvena-cli text / search: the words of a PDF's pages and a search over them, as JSON.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "cli/json_out.h"
#include "cli/range_workers.h"
#include "core/document/decode_budget.h"
#include "core/document/page_summary.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/text/text_extract.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// One page of the result, {"page": N, "words": [[x0,y0,x1,y1,text,block,line,word],...]},
// appended to `out`.
void append_page(QByteArray& out, int index, const QList<text_extract::Word>& words) {
  out.append("{\"page\":");
  out.append(QByteArray::number(index + 1));
  out.append(",\"words\":[");
  for (qsizetype k = 0; k < words.size(); ++k) {
    const text_extract::Word& w = words.at(k);
    if (k > 0)
      out.append(',');
    out.append('[');
    for (const double v : {w.x0, w.y0, w.x1, w.y1}) {
      cli::append_json_number(out, v);
      out.append(',');
    }
    cli::append_json_string(out, w.text);
    out.append(',');
    out.append(QByteArray::number(w.block));
    out.append(',');
    out.append(QByteArray::number(w.line));
    out.append(',');
    out.append(QByteArray::number(w.word));
    out.append(']');
  }
  out.append("]}");
}

using PageWalk = std::function<void(
    const std::function<void(int, const QList<text_extract::Word>&)>& sink, int first, int last)>;

// Whether the words are read from the file's own bytes rather than through the working copy.
bool reads_bytes(const PageSummary& summary) {
  return !summary.offsets.isEmpty() && summary.warnings.isEmpty() && !summary.encrypted;
}

// A walk over the words of the input's pages: straight from the file's bytes when its pages
// normalization only moves (sound, unencrypted, no page turned), else through the working
// copy.
PageWalk page_walk(const QString& path, const QString& password, const PageSummary& summary,
                   const QByteArray& bytes) {
  if (reads_bytes(summary))
    return [&bytes, password, offsets = summary.offsets](const auto& sink, int first, int last) {
      text_extract::for_each_page_words(bytes, password, offsets, sink, first, last);
    };
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, path, password);
  return [&doc](const auto& sink, int first, int last) {
    text_extract::for_each_page_words(doc, sink, first, last);
  };
}

// The pages first … last (0-based) as the JSON items of the result, without the brackets,
// written to stdout page by page.
void write_pages(const PageWalk& walk, int first, int last) {
  QByteArray out;
  walk(
      [&](int page, const QList<text_extract::Word>& words) {
        if (page > first)
          out.append(',');
        append_page(out, page, words);
        if (out.size() > (1 << 16)) {
          cli::write_stdout(out);
          out.clear();
        }
      },
      first, last);
  cli::write_stdout(out);
}

// Set by the parent in its workers' environment to the page count, when it found the page
// tree plain and reads the file's own bytes: a worker then reads only its range of the tree.
constexpr const char* PLAIN_TREE_VARIABLE = "MORVENA_CLI_PLAIN_TREE_PAGES";

// The input's bytes and what its page tree says, for a command that only reads them. A worker
// over pages `range` (FIRST-LAST, empty for none) of a tree its parent found plain reads only
// the part of the tree that leads there.
// `opened` as read_page_summary's.
std::pair<const QByteArray&, PageSummary> read_input(const QString& path, const QString& password,
                                                     const QString& range = {},
                                                     const std::function<void(int)>& opened = {}) {
  cli::require_input_file(path);
  try {
    const QByteArray& bytes = cli::mapped_input(path);
    bool plain = false;
    const int count = qEnvironmentVariableIntValue(PLAIN_TREE_VARIABLE, &plain);
    if (plain && count > 0 && !range.isEmpty()) {
      const int first = range.section(QLatin1Char('-'), 0, 0).toInt() - 1;
      const int last = range.section(QLatin1Char('-'), 1).toInt() - 1;
      if (auto summary = read_page_range_summary(bytes, password, count, first, last,
                                                 /*measure_budget*/ true))
        return {bytes, std::move(*summary)};
    }
    return {bytes, read_page_summary(bytes, password, nullptr, 0, opened, /*measure_budget*/ true)};
  } catch (...) {
    cli::rethrow_open_failure(path, password);
  }
}

// Pages per worker process below which a document is read in this process alone: starting a
// process and opening the document again costs about as much as reading that many pages.
constexpr int PAGES_PER_PROCESS = 48;

// The words of every page read by `workers` copies of this program, each over its own range
// of pages (PDFium serializes every reader in one process; processes do not share the lock),
// started over `count` pages: `command` is the child's subcommand and its arguments before the
// page range. With `plain_tree` the workers read only their part of the page tree (the caller
// vouches for the tree, or drops them before finish() if it cannot).
std::unique_ptr<cli::RangeWorkers> start_workers(const QStringList& command,
                                                 const QString& password, int count, int workers,
                                                 bool plain_tree) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (plain_tree)
    env.insert(QString::fromLatin1(PLAIN_TREE_VARIABLE), QString::number(count));
  else
    env.remove(QString::fromLatin1(PLAIN_TREE_VARIABLE));
  return std::make_unique<cli::RangeWorkers>(command, password, 0, count - 1, workers, env,
                                             cli::FailureLine::Last);
}

// Runs `command` over the input in worker processes when it is long enough for `jobs` of
// them to pay. The workers start as soon as the file is open and its tree claims a page count,
// reading only their part of the tree while this process reads it whole; if the whole tree
// is not plain, or the words are not read from the file's own bytes, they are dropped and
// started again to read it as the working copy has it. Returns whether it wrote the result;
// otherwise `summary` is filled for the caller to read the pages itself.
bool run_in_processes(const QStringList& command, const QString& path, const QString& password,
                      int jobs, std::optional<std::pair<const QByteArray&, PageSummary>>& input) {
  std::unique_ptr<cli::RangeWorkers> early;
  int claimed = 0;
  input.emplace(read_input(path, password, {}, [&](int count) {
    claimed = count;
    if (const int workers = std::min(jobs, count / PAGES_PER_PROCESS); workers > 1)
      early = start_workers(command, password, count, workers, true);
  }));
  const PageSummary& summary = input->second;
  const int count = static_cast<int>(summary.sizes.size());
  if (early && reads_bytes(summary) && count == claimed) {
    early->finish();
    return true;
  }
  early.reset();
  if (const int workers = std::min(jobs, count / PAGES_PER_PROCESS); workers > 1) {
    start_workers(command, password, count, workers, false)->finish();
    return true;
  }
  return false;
}

// PDFium takes a page's content whole: a page of first … last past the decode budget is
// refused before any is read.
void refuse_pages_over_budget(const PageSummary& summary, int first, int last) {
  for (int page : summary.over_budget)
    if (page >= first && page <= last)
      throw MorvenaError(page_budget_message(page));
}

int run_text(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page"),
                                           QStringLiteral("--pages"), QStringLiteral("--jobs")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  if (args.has(QStringLiteral("--page")) && args.has(QStringLiteral("--pages")))
    throw cli::UsageError(QStringLiteral("give --page or --pages, not both"));
  const int jobs = cli::job_count(args);
  const QString password = cli::password_option(args);
  const QString path = args.positional.at(0);
  // Stdout gets the whole result or nothing: a page that fails to read leaves no half array.
  cli::StagedStdout staged;
  std::optional<std::pair<const QByteArray&, PageSummary>> input;
  const bool one_range = args.has(QStringLiteral("--page")) || args.has(QStringLiteral("--pages"));
  if (one_range)
    input.emplace(read_input(path, password, args.value(QStringLiteral("--pages"))));
  else if (run_in_processes({QStringLiteral("text"), path}, path, password, jobs, input)) {
    staged.commit();
    return 0;
  }
  const auto& [bytes, summary] = *input;
  const int count = static_cast<int>(summary.sizes.size());
  int first = 0, last = count - 1;
  if (args.has(QStringLiteral("--page"))) {
    first = last =
        cli::page_number(QStringLiteral("--page"), args.value(QStringLiteral("--page")), count) - 1;
  } else if (args.has(QStringLiteral("--pages"))) {
    std::tie(first, last) = cli::page_range(args.value(QStringLiteral("--pages")), count);
  }
  refuse_pages_over_budget(summary, first, last);
  // Written page by page as the words come: a long document's result is never held whole.
  cli::write_stdout("[");
  write_pages(page_walk(path, password, summary, bytes), first, last);
  cli::write_stdout("]\n");
  staged.commit();
  return 0;
}

int run_search(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("--password"), QStringLiteral("--pages"), QStringLiteral("--jobs")});
  if (args.positional.size() != 2)
    throw cli::UsageError(QStringLiteral("expected an input PDF and a query"));
  const int jobs = cli::job_count(args);
  const QString path = args.positional.at(0);
  const QString password = cli::password_option(args);
  const QStringList terms = text_extract::search_terms(args.positional.at(1));
  // Stdout gets the whole result or nothing, as for text.
  cli::StagedStdout staged;
  std::optional<std::pair<const QByteArray&, PageSummary>> input;
  if (args.has(QStringLiteral("--pages")) || terms.isEmpty())
    input.emplace(read_input(path, password, args.value(QStringLiteral("--pages"))));
  else if (run_in_processes({QStringLiteral("search"), path, args.positional.at(1)}, path, password,
                            jobs, input)) {
    staged.commit();
    return 0;
  }
  const auto& [bytes, summary] = *input;
  const int count = static_cast<int>(summary.sizes.size());
  int first = 0, last = count - 1;
  if (args.has(QStringLiteral("--pages")))
    std::tie(first, last) = cli::page_range(args.value(QStringLiteral("--pages")), count);
  refuse_pages_over_budget(summary, first, last);
  QList<text_extract::Hit> hits;
  if (!terms.isEmpty())
    page_walk(path, password, summary, bytes)(
        [&](int page, const QList<text_extract::Word>& words) {
          text_extract::search_page(words, page, terms, hits);
        },
        first, last);
  QByteArray out("[");
  bool opening = true;
  for (const text_extract::Hit& h : hits) {
    out.append(opening ? "{\"page\":" : ",{\"page\":");
    opening = false;
    out.append(QByteArray::number(h.page + 1));
    out.append(",\"box\":[");
    const double box[4] = {h.box.left(), h.box.top(), h.box.right(), h.box.bottom()};
    for (int i = 0; i < 4; ++i) {
      if (i > 0)
        out.append(',');
      cli::append_json_number(out, box[i]);
    }
    out.append("]}");
  }
  out.append("]\n");
  cli::write_stdout(out);
  staged.commit();
  return 0;
}

const cli::CliRegistration
    reg_text("text", "the words of a PDF's pages with their boxes",
             "usage: morvena-cli text IN.pdf [--page N | --pages FIRST-LAST] [--jobs N]\n"
             "       [--password PW]\n"
             "Prints [{\"page\": N, \"words\": [[x0,y0,x1,y1,text,block,line,word],...]},...]\n"
             "for every page, page N or pages FIRST to LAST (1-based). A long document is\n"
             "read by --jobs worker processes (default: one per core), each over a range of\n"
             "pages, the result put together in page order. Boxes are points from the page's\n"
             "top-left corner, y downwards, to a thousandth of a point; words are in reading\n"
             "order. The result is written page by page as the words are read.",
             &run_text);

const cli::CliRegistration
    reg_search("search", "find a text in a PDF (case-insensitive, within one line)",
               "usage: morvena-cli search IN.pdf QUERY [--pages FIRST-LAST] [--jobs N]\n"
               "       [--password PW]\n"
               "Prints [{\"page\": N, \"box\": [x0,y0,x1,y1]},...] in page order (1-based\n"
               "pages, points from the page's top-left corner). Several words in QUERY match\n"
               "consecutive words of one line, each containing its term. A term in a script\n"
               "written without spaces (Han, Hiragana, Katakana, Thai, ...) is matched on the\n"
               "line's characters across its words, and its box is the characters found. A\n"
               "long document is searched by --jobs worker processes (default: one per core).",
               &run_search);

} // namespace
