// morvena-cli split: the pages before N into one file, the rest into another.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Argument mistakes are raised as UsageError before the input is opened; faults that depend on the
// document, such as its page count, come later as MorvenaError.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("--before"), QStringLiteral("--password")}, {}, {QStringLiteral("-o")});
  // The two names after -o arrive as one string joined by U+001F, so a name with spaces or commas
  // in it stays whole.
  const QStringList outs = args.required(QStringLiteral("-o")).split(QChar(0x1f));
  if (outs.size() != 2)
    throw cli::UsageError(QStringLiteral("-o needs two output files"));
  const QString before = args.required(QStringLiteral("--before"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // With a single page no N could pass the two checks below, so this case gets its own message
  // first.
  if (doc.page_count() < 2)
    throw MorvenaError(fill(::tr_n("un documento di {} pagina non si può dividere|un documento di "
                                   "{} pagine non si può dividere",
                                   doc.page_count()),
                            {QString::number(doc.page_count())}));
  // Both parts must hold at least one page: N runs from 2 to the page count.
  const int n = cli::page_number(QStringLiteral("--before"), before, doc.page_count());
  // page_number accepts 1, which would leave the first part empty, so the lower bound is raised
  // here.
  if (n < 2)
    throw MorvenaError(::tr("--before deve valere almeno 2"));
  cli::warn_signatures(doc);
  // For N = 4 in a 10-page file the argument is 3: pages 1 to 3 go to the first output and 4 to 10
  // to the second.
  doc.split_at(n - 1, outs.at(0), outs.at(1));
  cli::warn_carried_streams(args.positional.at(0));
  // The second count is worked out after the split, so it relies on doc still reporting the
  // input's page count: N = 4 of 10 gives [3, 7].
  cli::print_json(QJsonObject{{"outputs", QJsonArray{outs.at(0), outs.at(1)}},
                              {"pages", QJsonArray{n - 1, doc.page_count() - n + 1}},
                              {"protected", doc.source_encrypted()}});
  return 0;
}

const cli::CliRegistration
    reg("split", "split a PDF before a page into two files",
        "usage: morvena-cli split IN.pdf --before N -o A.pdf B.pdf [--password PW]\n"
        "Pages 1..N-1 go to A, pages N..end to B; N runs from 2 to the page count. Each part\n"
        "keeps the form, bookmarks, destinations, labels, metadata and attachments of its\n"
        "pages, and the input's protection. Prints {\"outputs\", \"pages\", \"protected\"}.",
        &run);

} // namespace
