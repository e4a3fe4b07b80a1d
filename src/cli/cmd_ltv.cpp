// morvena-cli ltv: the validation data of a signed file's certificates, appended as a new
// revision.
#include "cli/cli.h"
#include "cli/revision_output.h"
#include "core/signing/validation_data.h"

#include <QJsonObject>

namespace {

// Does all its work in memory: the input is read whole, the new revision is built from it, and OUT
// is handed to write_revision only once add_validation_data has returned. An exception before that
// leaves OUT untouched.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--timeout")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString out = args.required(QStringLiteral("-o"));
  signing::FetchLimits limits;
  // The default is taken from FetchLimits, turned from milliseconds into seconds: 15000 gives 15.
  // It then goes through the same range check and conversion as a typed value.
  const int seconds = args.integer(QStringLiteral("--timeout"), limits.timeout_ms / 1000);
  // Tested before the multiplication below, which therefore stays between 1000 and 600000 and
  // cannot overflow an int.
  if (seconds < 1 || seconds > 600)
    throw cli::UsageError(QStringLiteral("--timeout takes 1 to 600 seconds"));
  limits.timeout_ms = seconds * 1000;
  const QByteArray src = cli::read_input(args.positional.at(0));
  const ValidationDataResult result = add_validation_data(src, limits);
  // write_revision returns the JSON object it has begun about the written file; the three results
  // are added to that object, so a single one is printed.
  QJsonObject json = cli::write_revision(out, result.pdf);
  json.insert(QStringLiteral("certificates"), result.certificates);
  json.insert(QStringLiteral("ocsp_responses"), result.ocsp_responses);
  json.insert(QStringLiteral("crls"), result.crls);
  cli::print_json(json);
  return 0;
}

const cli::CliRegistration
    reg("ltv", "add long-term validation data (certificates, OCSP, CRLs) to a signed PDF",
        "usage: morvena-cli ltv IN.pdf [--timeout SECONDS] -o OUT.pdf\n"
        "For every signature and timestamp of IN.pdf, collects its certificates' chain and\n"
        "asks the OCSP responders and CRL distribution points named in the certificates\n"
        "(https, plain http only to this machine; each request at most --timeout seconds,\n"
        "15 by default), then appends it all as the document security store (/DSS) in a new\n"
        "revision: earlier signatures stay valid. Fails, writing nothing, when a certificate\n"
        "below a root has neither an OCSP answer nor a CRL. Prints {\"output\", \"size\",\n"
        "\"certificates\", \"ocsp_responses\", \"crls\"} (the items newly stored).",
        &run);

} // namespace
