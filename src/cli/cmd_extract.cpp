// morvena-cli extract: copies of some pages, in the order given, into a new PDF.
#include "cli/cli.h"
#include "cli/doc_io.h"

#include <QJsonObject>

namespace {

int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--pages"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString list = args.required(QStringLiteral("--pages"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // The order and repeats of the list carry through to the output: "4,1,2-3" gives four pages,
  // starting with page 4. The page count is needed to read it, so the document is opened first.
  const QList<int> pages = cli::page_list(list, doc.page_count());
  // This looks at the source document, so it can run before the write; the check for carried
  // streams reads the output file and has to follow it.
  cli::warn_signatures(doc);
  doc.extract_pages(pages, out);
  cli::warn_carried_streams(out);
  // "pages" counts the entries of the list, so a repeated page counts each time. "protected" is
  // taken from the source.
  cli::print_json(QJsonObject{{"output", out},
                              {"pages", static_cast<int>(pages.size())},
                              {"protected", doc.source_encrypted()}});
  return 0;
}

const cli::CliRegistration
    reg("extract", "write some pages, in a given order, to a new PDF",
        "usage: morvena-cli extract IN.pdf --pages LIST -o OUT.pdf [--password PW]\n"
        "LIST is 1-based, e.g. 4,1,2-3 (a page may repeat). Overlays are not involved.\n"
        "The form, bookmarks, named destinations, page labels, metadata and attachments of\n"
        "the chosen pages come along; a protected input gives an output protected alike.\n"
        "Prints {\"output\", \"pages\", \"protected\"}.",
        &run);

} // namespace
