// morvena-cli unprotect: a protected PDF written again without its password.
#include "cli/cli.h"
#include "core/document/output_check.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QJsonObject>

namespace {

// Decrypts in memory, checks the result and only then writes it, so a failure up to and including
// verify_output leaves the output path untouched.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString in = args.positional.at(0);
  // Declared outside the try because both values are used after it.
  QByteArray result;
  int pages = 0;
  try {
    const QByteArray original = cli::read_input(in);
    result = decrypt_pdf(original, args.value(QStringLiteral("--password")));
    // Counted on the original bytes, with the same password, so that the figure handed to
    // verify_output does not come from the very output it goes with.
    pages = pdf_page_count(original, args.value(QStringLiteral("--password")));
  } catch (const OwnerPasswordError&) {
    throw MorvenaError(fill(::tr("{}: per togliere la protezione serve la password del "
                                 "proprietario, non quella che apre il file"),
                            {in}));
  } catch (const PasswordError&) {
    // One exception type covers two situations, told apart by whether the option was given: with
    // it the password was wrong, without it one is needed.
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {in}));
  }
  verify_output(result, pages);
  cli::write_output(out, result);
  cli::print_json(QJsonObject{{"output", out}, {"protected", false}});
  return 0;
}

const cli::CliRegistration
    reg("unprotect", "write a protected PDF again without its password",
        "usage: morvena-cli unprotect IN.pdf --password PW -o OUT.pdf\n"
        "PW must be the owner password when the file has one that differs from the password\n"
        "that opens it. A wrong password fails (exit 1) and writes nothing.",
        &run);

} // namespace
