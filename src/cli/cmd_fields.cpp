// morvena-cli fields: the form field entries of a PDF's own form, as JSON.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/forms/acroform.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString in = args.positional.at(0);
  cli::require_input_file(in);
  // Declared outside the try block, which covers just the reading, so that the list can be printed
  // after it.
  QVariantList fields;
  try {
    // The listing comes from the file's mapped bytes, without opening a working document as
    // extract does.
    fields = forms::list_fields(cli::mapped_input(in), args.value(QStringLiteral("--password")));
  } catch (const PasswordError&) {
    // The same exception stands for a missing and a wrong password. Whether --password was given
    // decides which of the two messages the user sees.
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {in}));
  }
  // An empty list prints as [], so a PDF without a form is a normal result with exit code 0.
  cli::print_json(QJsonArray::fromVariantList(fields));
  return 0;
}

const cli::CliRegistration
    reg("fields", "list the fields of the PDF's own form (AcroForm)",
        "usage: morvena-cli fields IN.pdf [--password PW]\n"
        "Prints a JSON list with one entry per field: name (full name), type (text, radio,\n"
        "checkbox, choice, other), value, page (0-based, -1 when not found), rect (PDF points,\n"
        "origin bottom-left), readonly, widgets, and by type multiline, options, on_state.\n"
        "A PDF without a form prints [].",
        &run);

} // namespace
