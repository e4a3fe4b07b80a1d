// morvena-cli verify: the digital signatures of a PDF, checked.
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/signature_verify.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Prints the entries of list_signatures as they come, without judging them: a broken signature is
// data in the JSON and the return value stays 0. Only an exception leads to another exit code,
// through main.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  // Reading stays outside the try, so a failure here reaches main with its own message; only the
  // password failure of list_signatures is reworded.
  const QByteArray src = cli::read_input(args.positional.at(0));
  // An empty list becomes an empty JSON array, not an error.
  QVariantList entries;
  try {
    entries = list_signatures(src);
  } catch (const PasswordError&) {
    throw MorvenaError(
        fill(::tr("{}: il file richiede una password (--password PW)"), {args.positional.at(0)}));
  }
  // An absent value (not established) is JSON null.
  cli::print_json(QJsonArray::fromVariantList(entries));
  return 0;
}

const cli::CliRegistration
    reg("verify", "list and check the digital signatures of a PDF",
        "usage: morvena-cli verify IN.pdf\n"
        "Prints a JSON list, one entry per signature: {\"field\", \"signer\", \"intact\",\n"
        "\"covers_whole_file\", \"trusted\" (only after a full validation),\n"
        "\"appended_after_signing\" (only when true)}; \"intact\" and \"covers_whole_file\"\n"
        "are null when they could not be established. Exit 0 even when a signature is\n"
        "broken (the JSON says so); 1 only when the file cannot be read.",
        &run);

} // namespace
