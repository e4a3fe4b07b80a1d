// export: the final PDF of a ".morvena" project, with its overlays drawn in, as the
// window's "Esporta PDF…" writes it.
#include "cli/cli.h"
#include "core/document/lifecycle_names.h"
#include "core/export/bake.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/project.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

int run_export(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")},
                                    {QStringLiteral("--flat")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one project file"));
  const QString path = args.positional.first();
  cli::require_input_file(path);
  const LoadedProject project =
      load_project(path, project_unpack_budget(), args.value(QStringLiteral("--password")));
  const QString out = args.value(QStringLiteral("-o"), export_name_proposal(path));
  const QStringList warnings =
      bake_pdf(*project.doc, out, project.assets, !args.has(QStringLiteral("--flat")));
  cli::print_json(QJsonArray::fromStringList(warnings));
  return 0;
}

const cli::CliRegistration registration(
    "export", "the final PDF of a .morvena project, overlays drawn in",
    "usage: morvena-cli export PROJECT.morvena [-o OUT.pdf] [--flat] [--password PW]\n\n"
    "Writes the project's document with its overlays drawn into the pages, as the editor's\n"
    "export does (new form fields fillable, or flattened with --flat). Without -o the output\n"
    "is PROJECT_compilato.pdf beside the project. The project of a protected PDF keeps it\n"
    "protected (--password opens it) and so does the output. Prints the export's warnings as a\n"
    "JSON list.",
    run_export);

} // namespace
