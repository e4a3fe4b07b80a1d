// morvena-cli merge: the pages of several PDFs, in order, into one.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/platform/errors.h"

#include <QFileInfo>

namespace {

int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.isEmpty())
    throw cli::UsageError(QStringLiteral("expected at least one input PDF"));
  const QString password = args.value(QStringLiteral("--password"));
  PdfDocument doc;
  cli::open_document(doc, args.positional.at(0), password);
  for (qsizetype i = 1; i < args.positional.size(); ++i) {
    const QString path = args.positional.at(i);
    if (!QFileInfo(path).isFile())
      throw MorvenaError(QStringLiteral("%1: no such file").arg(path));
    try {
      doc.insert_pdf_file(path, std::nullopt, password);
    } catch (const PasswordError&) {
      throw MorvenaError(QStringLiteral("%1: the file needs a password, or it is wrong").arg(path));
    } catch (const std::exception& e) {
      throw MorvenaError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
    }
  }
  cli::save_document(doc, out);
  return 0;
}

const cli::CliRegistration
    reg("merge", "join the pages of several PDFs into one",
        "usage: morvena-cli merge -o OUT.pdf IN1.pdf IN2.pdf ... [--password PW]\n"
        "Writes every page of IN1, then IN2, ... to OUT (pages normalized). --password is tried\n"
        "on every input.",
        &run);

} // namespace
