/*
 * Turns the page options into an opened source with a 0-based range, then prints what a callback
 * computes for those pages. read_page_query checks the form of the options before it opens the
 * file, and resolves page numbers once the page count is known. print_page_results hands a long
 * range to worker processes; otherwise it opens an excerpt of the pages here and calls the
 * callback on it.
 */
#include "cli/page_query.h"

#include "cli/doc_io.h"
#include "cli/json_out.h"
#include "cli/range_workers.h"
#include "core/document/page_excerpt.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <tuple>

namespace cli {

// Pages per worker process below which a range is read in this process alone: starting a
// process and opening the document again costs about as much as reading that many pages.
constexpr int PAGES_PER_PROCESS = 32;

QByteArray PageQuery::pdf() const { return source->excerpt(first, last); }

PageQuery read_page_query(const Args& args, const QString& path) {
  const bool one = args.has(QStringLiteral("--page"));
  const bool range = args.has(QStringLiteral("--pages"));
  if (one == range)
    throw UsageError(QStringLiteral("give --page N or --pages FIRST-LAST"));
  const QString text = args.value(one ? QStringLiteral("--page") : QStringLiteral("--pages"));
  if (range) {
    // "5" gives one part that serves as both ends and "3-7" gives two; "1-2-3" has too many, and
    // "-4" has an empty first part that fails to parse.
    const QStringList ends = text.split(QLatin1Char('-'));
    bool ok_first = false, ok_last = false;
    if (ends.size() > 2 || ends.at(0).trimmed().toInt(&ok_first) < 0 ||
        ends.value(ends.size() - 1).trimmed().toInt(&ok_last) < 0 || !ok_first || !ok_last)
      throw UsageError(QStringLiteral("--pages needs FIRST-LAST (1-based)"));
  }
  const int jobs = job_count(args);
  const QString password = password_option(args);
  if (!QFileInfo(path).isFile())
    throw MorvenaError(fill(::tr("{}: file inesistente"), {path}));
  PageExcerptSource* source = nullptr;
  try {
    source = &keep_until_exit(std::make_unique<PageExcerptSource>(path, password));
  } catch (...) {
    // This call must not return: source is still null and is dereferenced below.
    rethrow_open_failure(path, password);
  }
  const int count = source->page_count();
  PageQuery query;
  query.source = source;
  query.password = password;
  query.jobs = jobs;
  query.range = range;
  if (one) {
    query.first = query.last = page_number(QStringLiteral("--page"), text, count) - 1;
  } else {
    std::tie(query.first, query.last) = page_range(text, count);
  }
  return query;
}

void print_page_results(const PageQuery& query, const QStringList& command, const char* key,
                        const std::function<QJsonValue(const PdfiumDocument&, int)>& page_result) {
  const int count = query.last - query.first + 1;
  // The division rounds down: 100 pages with --jobs 8 give min(8, 3) = 3 workers, while 63 pages
  // give 1 and stay in this process.
  if (const int workers = std::min(query.jobs, count / PAGES_PER_PROCESS);
      query.range && workers > 1) {
    StagedStdout staged;
    RangeWorkers(command, query.password, query.first, query.last, workers).finish();
    staged.commit();
    return;
  }
  const QByteArray pdf = query.pdf();
  pdfium_init();
  PdfiumDocument doc;
  {
    // Held for the opening alone, because page_result takes PDFIUM_LOCK itself.
    PdfiumGuard lock(PDFIUM_LOCK);
    doc = PdfiumDocument(pdf);
  }
  if (!query.range) {
    print_json(page_result(doc, 0));
    return;
  }
  // Stdout gets the whole result or nothing: a page that fails leaves no half array.
  StagedStdout staged;
  write_stdout("[");
  for (int k = 0; k < count; ++k) {
    // The printed number is the input's, the callback's index the excerpt's: with first = 4 and k
    // = 2, page 7 is read at index 2.
    QJsonObject entry{{QStringLiteral("page"), query.first + k + 1},
                      {QString::fromLatin1(key), page_result(doc, k)}};
    QByteArray text = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    if (k > 0)
      text.prepend(',');
    write_stdout(text);
  }
  write_stdout("]\n");
  staged.commit();
}

} // namespace cli
