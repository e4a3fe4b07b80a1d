// morvena-cli timestamp: a document timestamp (RFC 3161) appended as a new revision.
#include "cli/cli.h"
#include "cli/revision_output.h"
#include "core/signing/timestamp_document.h"

namespace {

// Works on the file's bytes rather than through a PdfDocument: earlier signatures cover exact byte
// ranges, which a rewritten file would not preserve.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--tsa"), QStringLiteral("--field")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString out = args.required(QStringLiteral("-o"));
  const QUrl tsa = cli::tsa_option(args);
  const QByteArray src = cli::read_input(args.positional.at(0));
  // Without --field the shorter call is made, which leaves the field name to timestamp_pdf's
  // default instead of passing an empty name.
  const QByteArray stamped = args.has(QStringLiteral("--field"))
                                 ? timestamp_pdf(src, tsa, args.value(QStringLiteral("--field")))
                                 : timestamp_pdf(src, tsa);
  // write_revision runs first, as the argument of print_json, so a failed write throws before any
  // JSON is printed.
  cli::print_json(cli::write_revision(out, stamped));
  return 0;
}

const cli::CliRegistration
    reg("timestamp", "add a document timestamp (RFC 3161) from a timestamp authority",
        "usage: morvena-cli timestamp IN.pdf [--tsa URL] [--field NAME] -o OUT.pdf\n"
        "Asks the timestamp authority (--tsa, or the setting tsa_url; https, plain http\n"
        "only to this machine) for a token over the whole file and appends it as a new\n"
        "revision (an invisible field \"MarcaTemporale\" unless --field names it), so\n"
        "earlier signatures stay valid. Prints {\"output\": OUT, \"size\": bytes}.",
        &run);

} // namespace
