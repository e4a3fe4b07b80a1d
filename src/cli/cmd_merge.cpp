// morvena-cli merge: the pages of several PDFs, in order, into one.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Opens the first input as the base document, adds the others to it in memory and saves once at
// the end. A failure in a later input therefore leaves OUT unwritten.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.isEmpty())
    throw cli::UsageError(QStringLiteral("expected at least one input PDF"));
  const QString password = args.value(QStringLiteral("--password"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), password);
  QJsonArray renamed;
  // Starts at 1 because input 0 is already the open document. With a single input the loop does
  // not run and renamed_fields is printed as [].
  for (qsizetype i = 1; i < args.positional.size(); ++i) {
    const QString path = args.positional.at(i);
    cli::require_input_file(path);
    try {
      doc.insert_pdf_file(path, std::nullopt, password);
      // Taken after each insertion, while the renames can still be tied to the file just added.
      // Each record gets that path as "file", which tells apart equal field names from different
      // inputs.
      for (const QVariant& r : doc.take_renamed_fields()) {
        QJsonObject entry = QJsonObject::fromVariantMap(r.toMap());
        entry.insert(QStringLiteral("file"), path);
        renamed.append(entry);
      }
    } catch (const PasswordError&) {
      // Placed ahead of the general handler, since C++ takes the first one that matches.
      throw MorvenaError(fill(::tr("{}: il file richiede una password, oppure è errata"), {path}));
    } catch (const std::exception& e) {
      // The path goes in front so that the user knows which input failed. Both values are passed
      // to one arg call, which substitutes in a single pass: a "%2" inside a file name stays as it
      // is.
      throw MorvenaError(QStringLiteral("%1: %2").arg(
          path, without_qpdf_source_name(QString::fromUtf8(e.what()))));
    }
  }
  cli::save_document(doc, out);
  cli::print_json(QJsonObject{{"output", out},
                              {"pages", doc.page_count()},
                              {"renamed_fields", renamed},
                              {"protected", doc.source_encrypted()}});
  return 0;
}

const cli::CliRegistration
    reg("merge", "join the pages of several PDFs into one",
        "usage: morvena-cli merge -o OUT.pdf IN1.pdf IN2.pdf ... [--password PW]\n"
        "Writes every page of IN1, then IN2, ... to OUT (pages normalized). --password is tried\n"
        "on every input. The fields, bookmarks, named destinations, labels and attachments of\n"
        "every input come along (a field or destination whose name is taken is renamed\n"
        "NAME_1, NAME_2, ...); /Info, XMP and protection are those of IN1.\n"
        "Prints {\"output\", \"pages\", \"renamed_fields\": [{\"from\", \"to\", \"file\"}], "
        "\"protected\"}.",
        &run);

} // namespace
