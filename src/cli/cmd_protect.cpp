// morvena-cli protect: a copy protected with a password (AES-256).
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QJsonObject>
#include <cstdio>

namespace {

// Writes an encrypted copy of a PDF under a user password, with optional limits on printing and
// copying. The encryption call works from path to path and reports how the owner password was
// chosen; that answer decides whether a warning is printed and what the JSON says. Password errors
// are turned into one of two messages, depending on whether the user supplied a password for the
// input.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv,
                 {QStringLiteral("-o"), QStringLiteral("--user-password"),
                  QStringLiteral("--owner-password"), QStringLiteral("--password")},
                 {QStringLiteral("--no-print"), QStringLiteral("--no-copy")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString user = args.required(QStringLiteral("--user-password"));
  // An option can be present with an empty value, so this is tested separately, before any file is
  // touched.
  if (user.isEmpty())
    throw cli::UsageError(QStringLiteral("--user-password must not be empty"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString in = args.positional.at(0);
  // Records whether the option was given, not its value. The error text depends on it: "wrong
  // password" if one was supplied, otherwise a hint to supply one.
  const bool reopened = args.has(QStringLiteral("--password"));
  // File to file: the input is read in pieces and the protected copy written as it is made.
  OwnerPassword how = OwnerPassword::Given;
  try {
    // The switches forbid while the parameters allow, hence the negations: --no-print alone passes
    // false for printing and true for copying. The starting value of "how" is never reported after
    // a failure, because the handler below always throws.
    how = encrypt_file(in, args.value(QStringLiteral("--password")), out, user,
                       args.value(QStringLiteral("--owner-password")),
                       !args.has(QStringLiteral("--no-print")),
                       !args.has(QStringLiteral("--no-copy")))
              .how;
  } catch (const PasswordError&) {
    // A protected input opened with a wrong password, or without one.
    throw MorvenaError(
        reopened
            ? fill(::tr("{}: password errata"), {in})
            : fill(::tr("{}: è già protetto (indica la sua password con --password PW)"), {in}));
  }
  // Told at once on stderr because it cannot be undone: the generated password is neither shown
  // nor kept, so the restrictions cannot be lifted later.
  if (how == OwnerPassword::Generated)
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(::tr("Le restrizioni richiedono una password del proprietario: ne "
                                     "è stata generata una casuale, che non viene mostrata né "
                                     "conservata. Le restrizioni non potranno essere rimosse.")));
  // Indexed by the numeric value of OwnerPassword, so the order here must follow the enum. A new
  // enumerator needs an entry too, or the lookup would run past the array.
  static const char* const names[] = {"given", "same-as-user", "generated"};
  cli::print_json(QJsonObject{
      {"output", out}, {"protected", true}, {"owner_password", names[static_cast<int>(how)]}});
  return 0;
}

const cli::CliRegistration
    reg("protect", "write a copy protected with a password (AES-256)",
        "usage: morvena-cli protect IN.pdf --user-password PW [--owner-password PW] "
        "[--no-print] [--no-copy] [--password PW] -o OUT.pdf\n"
        "Without --owner-password the user password serves as both, unless --no-print or\n"
        "--no-copy is given: restrictions need an owner password, so a random one is made\n"
        "(never shown nor stored; the restrictions then stay for good). Printing and copying\n"
        "text are allowed unless turned off; filling forms only when the file has a form.\n"
        "--password opens an input that is already protected. Passwords are prepared as\n"
        "AES-256 asks (Unicode NFKC) and may be at most 127 bytes long.\n"
        "Prints {\"output\", \"protected\", \"owner_password\": given|same-as-user|generated}.",
        &run);

} // namespace
