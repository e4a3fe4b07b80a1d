// morvena-cli info: page count, sizes, repair warnings and encryption of a PDF.
#include "cli/cli.h"
#include "cli/doc_io.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument doc;
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QJsonArray sizes;
  for (const PageModel& p : doc.pages())
    sizes.append(QJsonArray{p.width, p.height});
  QJsonObject out;
  out.insert(QStringLiteral("pages"), doc.page_count());
  out.insert(QStringLiteral("sizes"), sizes);
  out.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(doc.opening_warnings()));
  out.insert(QStringLiteral("encrypted"), doc.source_encrypted());
  cli::print_json(out);
  return 0;
}

const cli::CliRegistration
    reg("info", "page count, page sizes, repair warnings and encryption of a PDF",
        "usage: morvena-cli info IN.pdf [--password PW]\n"
        "Prints {\"pages\": N, \"sizes\": [[w,h],...], \"warnings\": [...], \"encrypted\": bool}.\n"
        "Sizes are in points after normalization (turned pages report their turned size);\n"
        "warnings are qpdf's repair messages for a damaged file.",
        &run);

} // namespace
