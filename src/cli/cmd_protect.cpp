// morvena-cli protect: a copy protected with a password (AES-256).
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QJsonObject>

namespace {

int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv,
                 {QStringLiteral("-o"), QStringLiteral("--user-password"),
                  QStringLiteral("--owner-password"), QStringLiteral("--password")},
                 {QStringLiteral("--no-print"), QStringLiteral("--no-copy")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString user = args.required(QStringLiteral("--user-password"));
  if (user.isEmpty())
    throw cli::UsageError(QStringLiteral("--user-password must not be empty"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString in = args.positional.at(0);
  const QString owner = args.value(QStringLiteral("--owner-password"));
  const bool allow_print = !args.has(QStringLiteral("--no-print"));
  const bool allow_copy = !args.has(QStringLiteral("--no-copy"));
  // Restrictions are lifted by the owner password: one the user types, and not the password
  // that opens the file (that would lift them for every reader).
  if (!allow_print || !allow_copy) {
    if (owner.isEmpty())
      throw cli::UsageError(QStringLiteral(
          "--no-print and --no-copy need --owner-password PW, the password that lifts the "
          "restrictions again (distinct from --user-password)"));
    if (owner.normalized(QString::NormalizationForm_KC) ==
        user.normalized(QString::NormalizationForm_KC))
      throw cli::UsageError(QStringLiteral(
          "--owner-password must differ from --user-password when --no-print or --no-copy "
          "is given"));
  }
  const bool reopened = args.has(QStringLiteral("--password"));
  // File to file: the input is read in pieces and the protected copy written as it is made.
  OwnerPassword how = OwnerPassword::Given;
  try {
    how = encrypt_file(in, args.value(QStringLiteral("--password")), out, user, owner, allow_print,
                       allow_copy)
              .how;
  } catch (const OwnerPasswordError&) {
    // Protecting anew replaces the owner's restrictions: only the owner may.
    throw MorvenaError(fill(::tr("{}: per proteggerlo di nuovo serve la password del "
                                 "proprietario (--password PW), non quella che apre il file"),
                            {in}));
  } catch (const PasswordError&) {
    // A protected input opened with a wrong password, or without one.
    throw MorvenaError(
        reopened
            ? fill(::tr("{}: password errata"), {in})
            : fill(::tr("{}: è già protetto (indica la sua password con --password PW)"), {in}));
  }
  static const char* const names[] = {"given", "same-as-user"};
  cli::print_json(QJsonObject{
      {"output", out}, {"protected", true}, {"owner_password", names[static_cast<int>(how)]}});
  return 0;
}

const cli::CliRegistration
    reg("protect", "write a copy protected with a password (AES-256)",
        "usage: morvena-cli protect IN.pdf --user-password PW [--owner-password PW] "
        "[--no-print] [--no-copy] [--password PW] -o OUT.pdf\n"
        "Without --owner-password the user password serves as both. --no-print and --no-copy\n"
        "need an --owner-password distinct from the user password: it lifts the restrictions\n"
        "again (unprotect --password OWNER). Printing and copying text are allowed unless\n"
        "turned off; filling forms only when the file has a form. --password opens an input\n"
        "that is already protected; protecting it anew needs its owner password. Passwords\n"
        "are prepared as AES-256 asks (Unicode NFKC) and may be at most 127 bytes long.\n"
        "Prints {\"output\", \"protected\", \"owner_password\": given|same-as-user}.",
        &run);

} // namespace
