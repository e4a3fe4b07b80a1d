// morvena-cli info: page count, sizes, repair warnings and encryption of a PDF.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/page_summary.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <qpdf/QPDF.hh>

namespace {

// Answers from a PageSummary alone, so no PdfDocument is built. The argument and input file checks
// stand before the try block: their errors reach the caller with their own text and do not pass
// through rethrow_open_failure.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString path = args.positional.at(0);
  const QString password = args.value(QStringLiteral("--password"));
  cli::require_input_file(path);
  // A question about the pages: read from the page tree, the document is not normalized.
  PageSummary summary;
  try {
    const QByteArray& bytes = cli::mapped_input(path);
    std::vector<std::unique_ptr<QPDF>> documents;
    // The QPDF objects opened for the summary come back through `documents`; the loop moves
    // ownership of each to keep_until_exit, so none is destroyed when this block ends.
    summary = read_page_summary(bytes, password, &documents);
    for (std::unique_ptr<QPDF>& pdf : documents)
      cli::keep_until_exit(std::move(pdf));
  } catch (...) {
    // Must not return: execution would go on with the empty summary and print a PDF of zero pages.
    cli::rethrow_open_failure(path, password);
  }
  QJsonArray sizes;
  for (const auto& [width, height] : summary.sizes)
    sizes.append(QJsonArray{width, height});
  QJsonObject out;
  // Counted from the same list as "sizes", so the two agree. The cast picks one QJsonValue
  // constructor, as size_t would be ambiguous.
  out.insert(QStringLiteral("pages"), static_cast<int>(summary.sizes.size()));
  out.insert(QStringLiteral("sizes"), sizes);
  out.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(summary.warnings));
  out.insert(QStringLiteral("encrypted"), summary.encrypted);
  cli::print_json(out);
  return 0;
}

const cli::CliRegistration
    reg("info", "page count, page sizes, repair warnings and encryption of a PDF",
        "usage: morvena-cli info IN.pdf [--password PW]\n"
        "Prints {\"pages\": N, \"sizes\": [[w,h],...], \"warnings\": [...], \"encrypted\": bool}.\n"
        "Sizes are in points as the editor shows the pages (turned pages report their turned\n"
        "size, cropped ones their crop box); warnings are qpdf's repair messages for a damaged\n"
        "file.",
        &run);

} // namespace
