// export: the final PDF of a ".morvena" project, with its overlays drawn in, as the
// window's "Esporta PDF…" writes it.
#include "cli/cli.h"
#include "core/document/lifecycle_names.h"
#include "core/export/bake.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/project.h"
#include "core/redaction/page_marks.h"
#include "core/redaction/redact.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

// The project is loaded, its pending redaction marks are refused or applied in memory, and the
// result is then baked to the output. The project file itself is not written here.
int run_export(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--password")},
                 {QStringLiteral("--flat"), QStringLiteral("--apply-redactions")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one project file"));
  const QString path = args.positional.first();
  cli::require_input_file(path);
  const LoadedProject project =
      load_project(path, project_unpack_budget(), args.value(QStringLiteral("--password")));
  // Without -o the name is derived from the project's path.
  const QString out = args.value(QStringLiteral("-o"), export_name_proposal(path));
  // A mark not applied hides nothing (the export draws no mark): the text and images under
  // it would go out in the file. So the export refuses it unless asked to apply it first.
  const QList<redaction::Mark> marks = redaction::marks_in_pages(project.doc->pages());
  // A project without marks goes straight to the bake, and --apply-redactions then has no effect.
  if (!marks.isEmpty()) {
    if (!args.has(QStringLiteral("--apply-redactions")))
      throw MorvenaError(fill(
          tr_n("Il progetto ha {} zona da oscurare non applicata: non nasconde nulla, ciò che "
               "sta sotto resterebbe nel PDF. Usa --apply-redactions per applicarla prima.|Il "
               "progetto ha {} zone da oscurare non applicate: non nascondono nulla, ciò che sta "
               "sotto resterebbe nel PDF. Usa --apply-redactions per applicarle prima.",
               int(marks.size())),
          {QString::number(marks.size())}));
    // Opening a protected file with a password is not enough to redact it: the password must have
    // matched as the owner's. This is tested before any mark is applied.
    if (project.doc->source_encrypted() && !project.doc->source_owner_matched())
      throw MorvenaError(tr("Il file è protetto: per la redazione serve la password del "
                            "proprietario (--password)."));
    // The marks were collected from the pages, while the content to redact is in the document's
    // bytes, so both are passed.
    const redaction::Result applied = redaction::apply(project.doc->tobytes(), marks);
    // The redacted bytes replace the document's content and the same page list is handed back with
    // them, so the bake below works from the redacted content. Without this step it would export
    // the content as it was before.
    project.doc->open_bytes(applied.bytes, project.doc->pages());
  }
  // The last argument is true for fields that stay fillable, so --flat is passed negated.
  const QStringList warnings =
      bake_pdf(*project.doc, out, project.assets, !args.has(QStringLiteral("--flat")));
  // Warnings do not make the command fail: they are printed, as an empty list when there are none,
  // and the exit code stays 0.
  cli::print_json(QJsonArray::fromStringList(warnings));
  return 0;
}

const cli::CliRegistration registration(
    "export", "the final PDF of a .morvena project, overlays drawn in",
    "usage: morvena-cli export PROJECT.morvena [-o OUT.pdf] [--flat] [--apply-redactions]\n"
    "                          [--password PW]\n\n"
    "Writes the project's document with its overlays drawn into the pages, as the editor's\n"
    "export does (new form fields fillable, or flattened with --flat). Without -o the output\n"
    "is PROJECT_compilato.pdf beside the project. The project of a protected PDF keeps it\n"
    "protected (--password opens it) and so does the output. Prints the export's warnings as a\n"
    "JSON list.\n"
    "A project with redaction marks not yet applied is refused (exit 1, nothing written): such\n"
    "a mark hides nothing, the text and images under it would stay in the file.\n"
    "--apply-redactions applies them first (black fill, no overlay text; see `redact`).",
    run_export);

} // namespace
