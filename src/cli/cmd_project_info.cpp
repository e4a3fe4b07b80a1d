// project-info: what a ".morvena" project holds, without opening the application.
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/project.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Loads one project file and prints its pages and assets as one JSON object. Arguments and the
// input path are checked first, then load_project reads the project under the limit from
// project_unpack_budget(), and two arrays are filled from the result. Printing comes last, so a
// project that fails to load produces no partial JSON.
int run_project_info(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one project file"));
  const QString path = args.positional.first();
  cli::require_input_file(path);

  const LoadedProject project =
      load_project(path, project_unpack_budget(), args.value(QStringLiteral("--password")));
  QJsonArray pages;
  for (const PageModel& p : project.doc->pages())
    pages.append(QJsonObject{
        {"id", p.id}, {"width", p.width}, {"height", p.height}, {"overlays", int(p.items.size())}});
  QJsonArray assets;
  // Merges two sources into one sorted map: the unused assets' declared sizes first, then the byte
  // counts of the loaded assets. A name present in both is listed once, with the loaded size,
  // because insert replaces the earlier value.
  QMap<QString, qint64> sizes = project.unused_assets; // declared sizes: never inflated
  for (auto it = project.assets.cbegin(); it != project.assets.cend(); ++it)
    sizes.insert(it.key(), it.value().size());
  for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) // QMap: sorted by name
    assets.append(QJsonObject{{"name", it.key()}, {"size", it.value()}});
  cli::print_json(QJsonObject{{"pages", pages}, {"assets", assets}});
  return 0;
}

// The only reference to run_project_info: it is reached through the pointer handed over here.
const cli::CliRegistration registration(
    "project-info", "pages, overlay counts and assets of a .morvena project",
    "usage: morvena-cli project-info PROJECT.morvena [--password PW]\n\n"
    "Prints {\"pages\": [{\"id\", \"width\", \"height\", \"overlays\"}, ...],\n"
    "        \"assets\": [{\"name\", \"size\"}, ...]} as JSON: pages in document order\n"
    "(width and height in points, overlays = number of overlay records), assets sorted by\n"
    "name with their size in bytes. Fails (exit 1) on a file that is not a readable project.",
    &run_project_info);

} // namespace
