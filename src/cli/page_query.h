// The pages a read-only page query reads (spans, blocks): --page N or --pages FIRST-LAST of
// the input, taken from the file in place as the working copy would have them
// (core/document/page_excerpt.h), without building the working copy.
#pragma once

#include "cli/cli.h"
#include "core/render/pdfium_lock.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>
#include <functional>

class PageExcerptSource;

namespace cli {

struct PageQuery {
  PageExcerptSource* source = nullptr; // the input, kept until the process ends
  QString password;                    // --password, else MORVENA_CLI_PASSWORD
  int first = 0;                       // 0-based
  int last = 0;                        // 0-based, inclusive
  bool range = false;                  // asked with --pages: the result is one entry per page
  int jobs = 1;                        // --jobs: worker processes a long range may use

  // The pages asked for in a PDF of their own, page k of it being page first + k.
  QByteArray pdf() const;
};

// Reads --page or --pages (exactly one of them; UsageError otherwise, and for a malformed
// range), --jobs and the password, and opens `path`. Failures to open are reported as
// open_document reports them; a page out of range is a MorvenaError naming it.
PageQuery read_page_query(const Args& args, const QString& path);

// Prints the result of a page query: for one page (--page) the value `page_result` gives for
// it; for --pages, [{"page": N, KEY: value},...] in page order, written page by page, and
// stdout gets all of it or nothing. `page_result` receives the page's index in query.pdf()
// and holds PDFIUM_LOCK itself as it needs to. A long range is read by worker processes of
// the program (`command`: the subcommand and its arguments before the range, --jobs of them
// at most, each over a part of the range), their parts joined in page order.
void print_page_results(const PageQuery& query, const QStringList& command, const char* key,
                        const std::function<QJsonValue(const PdfiumDocument&, int)>& page_result);

} // namespace cli
