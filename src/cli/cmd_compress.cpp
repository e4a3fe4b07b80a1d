// morvena-cli compress: image resampling and a compact structural save, into a new file.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/output_check.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QJsonObject>

namespace {

int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--preset"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString preset = args.value(QStringLiteral("--preset"), QStringLiteral("Equilibrata"));
  try {
    compress_preset(preset);
  } catch (const ArgumentError&) {
    QStringList names;
    for (const CompressPreset& p : compress_presets())
      names << QLatin1Char('"') + p.name + QLatin1Char('"');
    throw cli::UsageError(QStringLiteral("--preset must be one of ") + names.join(", "));
  }
  const QByteArray original = cli::read_input(args.positional.at(0));
  const QString password = args.value(QStringLiteral("--password"));
  PlainSource src;
  try {
    src = open_plain(original, password);
  } catch (const PasswordError&) {
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {args.positional.at(0)}));
  }
  const bool is_protected = src.was_protected;
  cli::warn_signatures(args.positional.at(0), src.signatures);
  QByteArray result = compress_pdf(src.bytes, preset);
  verify_output(result, pdf_page_count(src.bytes));
  // A protected input gives a protected output, with the same passwords and permissions.
  if (is_protected)
    result = protect_like(result, original, password);
  cli::write_output(out, result);
  cli::print_json(QJsonObject{{"before", double(original.size())},
                              {"after", double(result.size())},
                              {"protected", is_protected}});
  return 0;
}

const cli::CliRegistration
    reg("compress", "compress a PDF (images resampled, streams and objects packed)",
        "usage: morvena-cli compress IN.pdf [--preset NAME] -o OUT.pdf [--password PW]\n"
        "NAME is \"Alta qualità\", \"Equilibrata\" (default) or \"Massima compressione\".\n"
        "Prints {\"before\": bytes, \"after\": bytes}. The output is never encrypted.",
        &run);

} // namespace
