// The pages a read-only page query reads (spans, blocks): --page N or --pages FIRST-LAST of
// the input, taken from the file in place as the working copy would have them
// (core/document/page_excerpt.h), without building the working copy.
#pragma once

#include "cli/cli.h"
#include "core/render/pdfium_lock.h"

#include <QByteArray>
#include <QJsonValue>
#include <functional>

namespace cli {

struct PageQuery {
  QByteArray pdf;     // the pages asked for, page k of it being page first + k
  int first = 0;      // 0-based
  int last = 0;       // 0-based, inclusive
  bool range = false; // asked with --pages: the result is one entry per page
};

// Reads --page or --pages (exactly one of them; UsageError otherwise, and for a malformed
// range) and the pages they name from `path`. Failures to open are reported as
// open_document reports them; a page out of range is a MorvenaError naming it.
PageQuery read_page_query(const Args& args, const QString& path, const QString& password);

// Prints the result of a page query: for one page (--page) the value `page_result` gives for
// it; for --pages, [{"page": N, KEY: value},...] in page order, written page by page, and
// stdout gets all of it or nothing. `page_result` receives the page's index in
// query.pdf and holds PDFIUM_LOCK itself as it needs to.
void print_page_results(const PageQuery& query, const char* key,
                        const std::function<QJsonValue(const PdfiumDocument&, int)>& page_result);

} // namespace cli
