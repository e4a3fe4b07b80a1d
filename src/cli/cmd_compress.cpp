// morvena-cli compress: image resampling and a compact structural save, into a new file.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QJsonObject>

namespace {

// Checks the arguments and the preset name, lets compress_file produce the output file straight
// from the input file, then prints the sizes before and after. Everything that counts as a usage
// error is settled before compress_file runs, so such an error leaves the output path alone. A
// PasswordError from the compression is turned into a message that names the input.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--preset"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString preset = args.value(QStringLiteral("--preset"), QStringLiteral("Equilibrata"));
  try {
    // Called only for its exception: an unknown name throws ArgumentError, which is answered with
    // the list of valid names.
    compress_preset(preset);
  } catch (const ArgumentError&) {
    QStringList names;
    // Quoted because a preset name may contain spaces.
    for (const CompressPreset& p : compress_presets())
      names << QLatin1Char('"') + p.name + QLatin1Char('"');
    throw cli::UsageError(QStringLiteral("--preset must be one of ") + names.join(", "));
  }
  const QString in = args.positional.at(0);
  const QString password = args.value(QStringLiteral("--password"));
  // File to file: the input is read in pieces and the output written as it is made, so a
  // large scan is never held in memory twice.
  CompressedFile done;
  try {
    done = compress_file(in, password, preset, out);
  } catch (const PasswordError&) {
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {in}));
  }
  // Comes after the compression, since the signature details are part of its result; a failed run
  // gives no such warning.
  cli::warn_signatures(in, done.signatures);
  // As doubles the byte counts stay exact up to 2^53.
  cli::print_json(QJsonObject{{"before", double(done.before)},
                              {"after", double(done.after)},
                              {"protected", done.was_protected}});
  return 0;
}

const cli::CliRegistration
    reg("compress", "compress a PDF (images resampled, streams and objects packed)",
        "usage: morvena-cli compress IN.pdf [--preset NAME] -o OUT.pdf [--password PW]\n"
        "NAME is \"Alta qualità\", \"Equilibrata\" (default) or \"Massima compressione\".\n"
        "A protected input (opened with --password) gives an output with the same protection.\n"
        "Prints {\"before\": bytes, \"after\": bytes, \"protected\"}.",
        &run);

} // namespace
