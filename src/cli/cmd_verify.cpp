// morvena-cli verify: the digital signatures and document timestamps of a PDF, checked.
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/signature_verify.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Collects the trust anchors by hand, parses what remains, and prints the list from
// list_signatures unchanged. A broken signature is data in that list and does not affect the exit
// code; failures to read or open the file leave as exceptions.
int run(const QStringList& argv) {
  // --trust may be given many times; the parser keeps one value per option.
  QStringList rest;
  VerifyOptions options;
  // For "--trust a.pem in.pdf --trust b.pem" the loop puts a.pem and b.pem in the anchors, in that
  // order, and leaves just in.pdf in rest.
  for (qsizetype i = 0; i < argv.size(); ++i) {
    if (argv.at(i) == QLatin1String("--trust")) {
      // Checked before the index moves on, since a final --trust has no argument after it to read.
      if (i + 1 >= argv.size())
        throw cli::UsageError(QStringLiteral("--trust needs a value"));
      // The increment steps over the value, so it is not looked at again as an input path. The
      // value is taken as it is, even if it starts with dashes.
      options.trust_anchor_files.append(argv.at(++i));
    } else {
      rest.append(argv.at(i));
    }
  }
  // --trust is not declared to the parser because the loop has already removed it together with
  // its values.
  const cli::Args args = cli::parse(rest, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  options.password = args.value(QStringLiteral("--password"));
  const QByteArray src = cli::read_input(args.positional.at(0));
  QVariantList entries;
  // Only a password failure is reworded here; other exceptions from list_signatures pass through
  // with their own message.
  try {
    entries = list_signatures(src, options);
  } catch (const PasswordError&) {
    // Tests whether the option was given, not whether its value is empty, so an explicit empty
    // password is reported as wrong rather than missing.
    if (args.has(QStringLiteral("--password")))
      throw MorvenaError(fill(::tr("{}: password errata"), {args.positional.at(0)}));
    throw MorvenaError(
        fill(::tr("{}: il file richiede una password (--password PW)"), {args.positional.at(0)}));
  }
  // An absent value (not established) is JSON null.
  cli::print_json(QJsonArray::fromVariantList(entries));
  return 0;
}

// The keys described in this help are produced by list_signatures and merely passed on by run, so
// a change to its entries has to be reflected here.
const cli::CliRegistration
    reg("verify", "list and check the digital signatures and document timestamps of a PDF",
        "usage: morvena-cli verify IN.pdf [--password PW] [--trust CERT.pem]...\n"
        "Prints a JSON list, one verdict per signature or document timestamp:\n"
        "  \"field\", \"type\" (signature|timestamp), \"signer\",\n"
        "  \"intact\" (digest and CMS signature verify; null when it cannot be established,\n"
        "    with \"unverifiable_reason\"), \"covers_whole_file\", \"signed_length\",\n"
        "  \"modification\" (what later revisions changed: none|signatures|form_filling|\n"
        "    annotations|other; \"modification_detail\" for other), \"appended_after_signing\"\n"
        "    (only when more than signatures was appended),\n"
        "  \"certification\" ({\"permission\": 1|2|3, \"respected\", \"reason\"}, certifying\n"
        "    signatures only), \"permitted\" (+\"permitted_reason\": the certification and field\n"
        "    locks allow what changed),\n"
        "  \"signer_valid\" (+\"signer_problems\": expired, not_yet_valid, key_usage,\n"
        "    weak_digest, weak_key), \"weak\", \"digest\", \"self_signed\",\n"
        "  \"trusted\" (+\"trust_anchor\" or \"trust_error\"), \"signing_time\" (as the signer\n"
        "    claims it), \"reason\", \"location\",\n"
        "  \"timestamp\" (a signature's own timestamp and every document timestamp: \"kind\"\n"
        "    signature|document, \"time\" the authority proves, \"authority\", \"intact\",\n"
        "    \"trusted\", \"hash\"), \"revocation\" (from the document's own revocation data:\n"
        "    \"status\" not_revoked|revoked|unknown, \"source\", \"time\", \"revoked_at\").\n"
        "--trust adds a trust anchor (PEM or DER certificate) to the system's store; repeatable.\n"
        "Exit 0 even when a signature is broken (the JSON says so); 1 only when the file cannot\n"
        "be read.",
        &run);

} // namespace
