/*
 * Turns a document's pages, overlays, images and PDF bytes into one ZIP archive and back. Saving
 * runs in stages: snapshot_project takes the JSON text and the PDF bytes from the document,
 * project_archive packs them in memory, and save_project hands the result to
 * durable::write_replacing. Loading checks the JSON first, then reads the PDF and the named images
 * through the same ZipReader, so all reads draw on one unpacking budget. Overlay records pass
 * through as variant maps; only their "type" and "asset" fields are looked at here.
 */
#include "core/project/project.h"

#include <QSet>
#include <QSettings>

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/durable_file.h"
#include "core/project/json_writer.h"
#include "core/project/zip_archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

const QString kJsonEntry = QStringLiteral("project.json");
const QString kPdfEntry = QStringLiteral("working.pdf");
const QString kAssetPrefix = QStringLiteral("assets/");

// Never returns, so the checks that call it can go on to use the value below them as valid.
[[noreturn]] void bad_project(const QString& reason) {
  throw MorvenaError(fill(tr("project.json non valido: {}"), {reason}));
}

QByteArray read_required(ziparc::ZipReader& zip, const QString& name) {
  const qint64 index = zip.find(name);
  if (index < 0)
    throw MorvenaError(fill(tr("l'archivio non contiene \"{}\""), {name}));
  return zip.read(index, name);
}

// `n` counts from 0 and the messages count from 1: n = 0 is reported as page 1. A missing key and
// a value of another type get different messages.
double page_number(const QJsonObject& page, const QString& key, qsizetype n) {
  const QJsonValue v = page.value(key);
  if (v.isUndefined())
    bad_project(fill(tr("la pagina {} non ha \"{}\""), {QString::number(n + 1), key}));
  if (!v.isDouble())
    bad_project(fill(tr("\"{}\" della pagina {} non è un numero"), {key, QString::number(n + 1)}));
  return v.toDouble();
}

// The stored page models, in order, with their overlays. Throws on any value of the wrong
// type: a project is often written by hand or by other tools.
QList<PageModel> page_models(const QJsonObject& root) {
  const QJsonValue pages_v = root.value(QStringLiteral("pages"));
  const QJsonValue overlays_v = root.value(QStringLiteral("overlays"));
  // A missing "pages" or "overlays" is accepted and reads as empty, since toArray and toObject
  // give empty containers for an undefined value. Only a present value of the wrong type is
  // refused.
  if (!pages_v.isUndefined() && !pages_v.isArray())
    bad_project(fill(tr("\"{}\" non è una lista"), {QStringLiteral("pages")}));
  if (!overlays_v.isUndefined() && !overlays_v.isObject())
    bad_project(fill(tr("\"{}\" non è un oggetto"), {QStringLiteral("overlays")}));
  const QJsonArray pages = pages_v.toArray();
  const QJsonObject overlays = overlays_v.toObject();

  QList<PageModel> out;
  out.reserve(pages.size());
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (!pages.at(i).isObject())
      bad_project(fill(tr("la pagina {} non è un oggetto"), {QString::number(i + 1)}));
    const QJsonObject page = pages.at(i).toObject();
    PageModel m;
    const QJsonValue id = page.value(QStringLiteral("id"));
    if (id.isUndefined())
      bad_project(
          fill(tr("la pagina {} non ha \"{}\""), {QString::number(i + 1), QStringLiteral("id")}));
    if (!id.isString())
      bad_project(fill(tr("\"{}\" della pagina {} non è un testo"),
                       {QStringLiteral("id"), QString::number(i + 1)}));
    m.id = id.toString();
    m.width = page_number(page, QStringLiteral("width"), i);
    m.height = page_number(page, QStringLiteral("height"), i);
    // Overlays are joined to pages by id. A page without an entry has no items, and an entry whose
    // id matches no page is ignored without an error.
    const QJsonValue items = overlays.value(m.id);
    if (!items.isUndefined()) {
      if (!items.isArray())
        bad_project(fill(tr("gli overlay della pagina {} non sono una lista"), {m.id}));
      for (const QJsonValue& rec : items.toArray()) {
        if (!rec.isObject())
          bad_project(fill(tr("un overlay della pagina {} non è un oggetto"), {m.id}));
        m.items.append(rec.toObject().toVariantMap());
      }
    }
    out.append(std::move(m));
  }
  return out;
}

} // namespace

bool is_project_path(const QString& path) {
  return path.endsWith(QLatin1String(PROJECT_EXT), Qt::CaseInsensitive);
}

QString newer_schema_message() {
  return tr("Il progetto è stato creato con una versione più recente di Morvena.");
}

// Keyed by name, so an image placed on several pages is taken once. A record naming an asset that
// is not in `assets` is skipped silently. The byte arrays are implicitly shared, not copied.
AssetMap used_assets(const QList<PageModel>& pages, const AssetMap& assets) {
  AssetMap out;
  for (const PageModel& page : pages) {
    for (const QVariant& v : page.items) {
      const QVariantMap rec = v.toMap();
      if (rec.value(QStringLiteral("type")).toString() != QLatin1String("image"))
        continue;
      const QString name = rec.value(QStringLiteral("asset")).toString();
      const auto it = assets.constFind(name);
      if (it != assets.constEnd())
        out.insert(name, it.value());
    }
  }
  return out;
}

QByteArray project_json(const QList<PageModel>& pages) {
  QVariantList page_list;
  json::OrderedObject overlays;
  for (const PageModel& p : pages) {
    // Page entries keep the order id, width, height; a nested ordered object has no
    // QVariant form, so the pages are written by hand below.
    if (!p.items.isEmpty())
      overlays.append({p.id, p.items});
  }
  QString out;
  // The literals here carry the indent themselves: one space before the top-level keys, two before
  // each page. The levels given to write_object (2 for a page, 1 for the overlays) must agree with
  // them, as they place the closing brackets.
  out +=
      QStringLiteral("{\n \"schema\": %1,\n \"app_version\": \"1.0\",\n \"pages\": ").arg(SCHEMA);
  if (pages.isEmpty()) {
    out += QStringLiteral("[]");
  } else {
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < pages.size(); ++i) {
      const PageModel& p = pages.at(i);
      out += i ? QStringLiteral(",\n  ") : QStringLiteral("\n  ");
      json::write_object(out,
                         {{QStringLiteral("id"), p.id},
                          {QStringLiteral("width"), p.width},
                          {QStringLiteral("height"), p.height}},
                         2);
    }
    out += QStringLiteral("\n ]");
  }
  out += QStringLiteral(",\n \"overlays\": ");
  json::write_object(out, overlays, 1);
  out += QStringLiteral("\n}");
  return out.toUtf8();
}

// The JSON and the PDF must describe the same state: a `pdf` passed in has to match the current
// pages. Either way the bytes go through protect_like_source, so the caller passes them as tobytes
// would give them.
ProjectSnapshot snapshot_project(const PdfDocument& doc, const AssetMap& assets,
                                 const std::optional<QByteArray>& pdf) {
  if (!doc.has_doc())
    throw MorvenaError(tr("nessun documento da salvare"));
  // A protected source stays protected in the archive: same method, passwords, permissions.
  return ProjectSnapshot{project_json(doc.pages()),
                         doc.protect_like_source(pdf ? *pdf : doc.tobytes()), assets};
}

// The entry order is free as far as load_project goes: it finds the JSON and the PDF by name and
// the assets by their prefix.
QByteArray project_archive(const ProjectSnapshot& snapshot) {
  ziparc::ZipWriter zip;
  zip.add(kJsonEntry, snapshot.json);
  zip.add(kPdfEntry, snapshot.pdf);
  // The map has no order of its own: sorted names make the archive the same on every save.
  QStringList names = snapshot.assets.keys();
  names.sort();
  for (const QString& name : names)
    zip.add(kAssetPrefix + name, snapshot.assets.value(name));
  return zip.finish();
}

void save_project(const QString& path, const PdfDocument& doc, const AssetMap& assets,
                  const std::function<void(const QString& tmp_path)>& before_replace) {
  // The whole archive is built before write_replacing starts, so a failure while serializing or
  // packing comes before any temporary file exists.
  durable::write_replacing(path, project_archive(snapshot_project(doc, assets)), before_replace);
}

qint64 project_unpack_budget() {
  const QSettings settings(QStringLiteral("Morvena"), QStringLiteral("Morvena"));
  bool ok = false;
  // A missing setting or one that is not a number leaves `ok` false and, like zero or a negative
  // number, falls back to the default. A value of 512 gives 512 * 1024 * 1024 = 536870912 bytes.
  const qint64 mb = settings.value(QStringLiteral("project_max_unpacked_mb")).toLongLong(&ok);
  return ok && mb > 0 ? mb * 1024 * 1024 : PROJECT_MAX_UNPACKED;
}

LoadedProject load_project(const QString& path, qint64 max_unpacked, const QString& password) {
  ziparc::ZipReader zip(path, max_unpacked);

  const QByteArray json_bytes = read_required(zip, kJsonEntry);
  QJsonParseError perr;
  const QJsonDocument json = QJsonDocument::fromJson(json_bytes, &perr);
  if (perr.error != QJsonParseError::NoError)
    bad_project(fill(tr("{} (posizione {})"), {perr.errorString(), QString::number(perr.offset)}));
  if (!json.isObject())
    bad_project(tr("il contenuto non è un oggetto JSON"));
  const QJsonObject root = json.object();

  const QJsonValue schema = root.value(QStringLiteral("schema"));
  if (!schema.isUndefined() && !schema.isDouble())
    bad_project(fill(tr("\"{}\" non è un numero"), {QStringLiteral("schema")}));
  // A missing schema counts as 0 and is accepted. This test comes before page_models so that a
  // newer format is reported as such, not as a value of the wrong type.
  if (schema.toDouble(0) > SCHEMA)
    throw MorvenaError(newer_schema_message());

  // Checked before the PDF is inflated: a bad description fails fast.
  QList<PageModel> models = page_models(root);

  const QByteArray pdf = read_required(zip, kPdfEntry);

  LoadedProject out;
  // Names are collected from every record with an "asset" field, whatever its type, while
  // used_assets looks at "image" records only. The set decides which entries are worth inflating.
  QSet<QString> named;
  for (const PageModel& page : models)
    for (const QVariant& record : page.items) {
      const QString asset = record.toMap().value(QStringLiteral("asset")).toString();
      if (!asset.isEmpty())
        named.insert(asset);
    }
  // Entry names only ever become keys of the map: nothing is written under them, so "..",
  // absolute names or drive letters cannot reach the file system.
  for (const ziparc::EntryInfo& e : zip.entries()) {
    // Leaves out folder entries and whatever lies outside the prefix, such as the JSON and the
    // PDF. The key is the rest of the name: "assets/a.png" becomes "a.png", the form the overlay
    // records use.
    if (!e.name.startsWith(kAssetPrefix) || e.name.endsWith(QLatin1Char('/')))
      continue;
    const QString name = e.name.mid(kAssetPrefix.size());
    if (named.contains(name))
      out.assets.insert(name, zip.read(e.index, e.name));
    else
      out.unused_assets.insert(name, e.size);
  }

  out.doc = std::make_unique<PdfDocument>();
  // The working copy of a protected source is stored protected: PasswordError goes to the
  // caller, which asks for the password and reads the project again.
  out.doc->open_working_copy(pdf, models, password);
  out.doc->set_source_name(path);
  return out;
}
