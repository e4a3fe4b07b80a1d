// morvena-cli stamp: draws overlay records into the pages, as the editor's export does.
#include "cli/cli.h"
#include "cli/doc_io.h"

#include "core/document/doc_backend.h"
#include "core/export/bake.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/asset_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// A name that stays inside the assets folder: one path component, no drive or stream part.
bool plain_file_name(const QString& name) {
  // The rule is the same on every platform, so "a\b.png" and "c:x.png" are refused on Linux too.
  // The names "." and ".." contain none of the barred characters and need their own tests.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

// The bytes of every asset the records name that is a regular file directly inside `folder`
// (symbolic links are not followed). Names that do not qualify are left out, so their
// records get the missing-image warning.
AssetMap load_assets(const QString& folder, const QList<PageModel>& pages) {
  AssetMap assets;
  if (folder.isEmpty())
    return assets;
  const QFileInfo dir_info(folder);
  if (!dir_info.isDir())
    throw MorvenaError(fill(::tr("{}: non è una cartella"), {folder}));
  // Resolved to its canonical form because each file's canonicalPath is compared with it below:
  // with a relative folder, or one reached through a link, the two would differ and every asset
  // would be skipped.
  const QDir dir(dir_info.canonicalFilePath());
  // A set, so an image used by many records is read from disk once.
  QSet<QString> names;
  for (const PageModel& p : pages)
    for (const QVariant& item : p.items) {
      const QVariantMap r = item.toMap();
      if (r.value(QStringLiteral("type")).toString() == QLatin1String("image"))
        names.insert(r.value(QStringLiteral("asset")).toString());
    }
  for (const QString& name : names) {
    if (!plain_file_name(name))
      continue;
    const QFileInfo fi(dir.filePath(name));
    // The comparison holds only for a file whose resolved parent is the folder itself. A file that
    // is missing also ends here and is skipped, whereas one that exists but cannot be opened stops
    // the command below.
    if (fi.isSymLink() || !fi.isFile() || fi.canonicalPath() != dir.path())
      continue;
    QFile f(fi.filePath());
    if (!f.open(QIODevice::ReadOnly))
      throw MorvenaError(
          fill(::tr("impossibile leggere {}: {}"), {fi.filePath(), f.errorString()}));
    // Keyed by the name exactly as the record spells it.
    assets.insert(name, f.readAll());
  }
  return assets;
}

// Puts the records of OVERLAYS.json ({"1": [record, ...], ...}) into the page models.
void read_overlays(const QString& path, PdfDocument& doc) {
  QJsonParseError err;
  const QJsonDocument json = QJsonDocument::fromJson(cli::read_input(path), &err);
  if (err.error != QJsonParseError::NoError)
    throw MorvenaError(QStringLiteral("%1: %2").arg(path, err.errorString()));
  if (!json.isObject())
    throw MorvenaError(fill(::tr("{}: serve un oggetto con numeri di pagina"), {path}));
  const QJsonObject pages = json.object();
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    // Checked against the open document, so the input must be loaded before this function runs.
    // Pages without a key are not touched.
    const int number = cli::page_number(QStringLiteral("page"), it.key(), doc.page_count());
    if (!it.value().isArray())
      throw MorvenaError(
          fill(::tr("{}: la pagina {} richiede una lista di elementi"), {path, it.key()}));
    // Collected in full before it is handed over: a bad element throws before this page gets a
    // partial list.
    QVariantList records;
    for (const QJsonValue& r : it.value().toArray()) {
      if (!r.isObject())
        throw MorvenaError(
            fill(::tr("{}: la pagina {} ha un elemento che non è un oggetto"), {path, it.key()}));
      // The fields inside a record are not checked here; load_assets later reads "type" and
      // "asset" from these maps.
      records.append(r.toObject().toVariantMap());
    }
    doc.set_page_items(number - 1, records);
  }
}

// The order of the steps matters: the page keys in the overlays are checked against the opened
// document, and load_assets finds the image names in the records that read_overlays has just put
// into the pages. Nothing is written before bake_pdf, so an error in the JSON or the assets folder
// leaves the output alone.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--overlays"),
                        QStringLiteral("--assets"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString overlays = args.required(QStringLiteral("--overlays"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  read_overlays(overlays, doc);
  const AssetMap assets = load_assets(args.value(QStringLiteral("--assets")), doc.pages());
  const QStringList warnings = bake_pdf(doc, out, assets);
  // Warnings do not change the exit code: the command returns 0 with a filled list as with an
  // empty one, so a script has to look at the list.
  cli::print_json(QJsonArray::fromStringList(warnings));
  return 0;
}

const cli::CliRegistration
    reg("stamp", "draw overlay records (text, stamps, ink, images...) into the pages",
        "usage: morvena-cli stamp IN.pdf --overlays OVERLAYS.json [--assets DIR] "
        "[--password PW] -o OUT.pdf\n"
        "OVERLAYS.json maps 1-based page numbers (as strings) to lists of overlay records.\n"
        "Image records name files directly inside DIR. Records of type \"field\" become real,\n"
        "fillable form fields (AcroForm). Prints the warnings as a JSON list.",
        &run);

} // namespace
