// morvena-cli flatten: every form widget drawn into its page, the form removed.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/forms/flatten.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/tools/pdf_tools.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

// Everything happens in memory: the source is read, flattened and protected again, checked, and
// only then written.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString in = args.positional.at(0);
  cli::require_input_file(in);
  // Filled through the pointer passed to flatten_fields, and declared outside the try block so
  // that it can be printed at the end.
  QStringList warnings;
  QByteArray result;
  const QString password = args.value(QStringLiteral("--password"));
  try {
    // Kept in a variable because protect_like compares against the original bytes after the form
    // has been flattened.
    const QByteArray src = cli::read_input(in);
    // A protected input stays protected as it was: same passwords, same permissions.
    result = protect_like(forms::flatten_fields(src, &warnings, password), src, password);
  } catch (const PasswordError&) {
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {in}));
  }
  // The password is passed because the result may be protected again by now. A failure here comes
  // before the write and leaves the output path untouched.
  cli::require_pdf_pages(result, password);
  write_file_atomic(out, result);
  // A widget that could not be drawn shows up only in this list; the file is still written and the
  // exit code is 0.
  cli::print_json(QJsonArray::fromStringList(warnings));
  return 0;
}

const cli::CliRegistration
    reg("flatten", "draw every form field into its page and remove the form",
        "usage: morvena-cli flatten IN.pdf -o OUT.pdf [--password PW]\n"
        "Every widget's appearance (as filled) is drawn into its page; hidden widgets are\n"
        "dropped, other annotations (links, notes) stay, and /AcroForm is removed. A widget\n"
        "that cannot be drawn stays as it is and gives a warning. Prints the warnings as a\n"
        "JSON list. A protected input gives an output protected as it was.",
        &run);

} // namespace
