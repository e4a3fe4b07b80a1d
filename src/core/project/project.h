// core/project/ keeps work between sessions: the ".morvena" archive (this header), the
// durable writer and the ZIP and JSON helpers it rests on, the asset map shared by the
// editor, the project and the export, and the handwritten-signature library.
//
// The project archive ".morvena": one ZIP holding "project.json" (pages, ids, sizes and
// overlay records), "working.pdf" (the working copy) and "assets/<name>" (the images the
// overlays use). It keeps work in progress editable; the PDF for others comes from export.
//
// GUI thread (like the document model it reads and builds). Failures are MorvenaError with
// a reason meant to be shown inside "Impossibile aprire il file:\n{}" or
// "Salvataggio non riuscito:\n{}".
#pragma once

#include "core/document/document.h"
#include "core/project/asset_map.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The format number this version writes and the highest it reads.
inline constexpr int SCHEMA = 1;

// Most bytes one load inflates by default, summed over every entry it reads (1 GiB). An
// archive that needs more is refused before memory runs out.
inline constexpr qint64 PROJECT_MAX_UNPACKED = qint64(1) * 1024 * 1024 * 1024;

// The budget in use: the setting "project_max_unpacked_mb" (megabytes, shared by the window
// and morvena-cli) when it holds a positive number, else PROJECT_MAX_UNPACKED.
qint64 project_unpack_budget();

// The extension of a project file.
inline constexpr const char* PROJECT_EXT = ".morvena";

// True when `path` ends with ".morvena", in any case: open_path loads it as a project.
bool is_project_path(const QString& path);

// The text of a load refused because the archive comes from a newer version.
QString newer_schema_message();

// The assets that the overlays still use: for every page in order and every record of type
// "image" whose "asset" names an entry of `assets`, that entry. Others are left out.
AssetMap used_assets(const QList<PageModel>& pages, const AssetMap& assets);

// The text of "project.json" for these pages: schema, app_version, pages (id, width,
// height) and overlays (page id → records, only for pages with overlays), UTF-8, indented
// by one space per level, non-ASCII characters unescaped.
QByteArray project_json(const QList<PageModel>& pages);

// Everything one save of the project holds, taken from the document so that the archive can
// be built away from it (the autosave builds it on a worker thread).
struct ProjectSnapshot {
  QByteArray json; // project_json of the pages
  QByteArray pdf;  // the working copy's bytes
  AssetMap assets; // the assets in use
};

// The snapshot of `doc` with `assets` (the caller passes used_assets and has had the editor
// write its overlays back). `pdf`, when given, stands for the working copy's bytes (a copy
// serialized earlier at the same generation); otherwise doc.tobytes() makes them. GUI thread.
// Throws "nessun documento da salvare" without a document, and what tobytes throws.
ProjectSnapshot snapshot_project(const PdfDocument& doc, const AssetMap& assets,
                                 const std::optional<QByteArray>& pdf = std::nullopt);

// The bytes of the ".morvena" archive of a snapshot ("project.json", "working.pdf", then the
// assets sorted by name, all Deflate). Any thread: it touches nothing but its argument.
QByteArray project_archive(const ProjectSnapshot& snapshot);

// Writes the project to `path`: the archive ("project.json", "working.pdf", then the
// assets sorted by name, all Deflate) goes to a temporary file beside it, is flushed to the
// disk and then renamed over `path` in one step. The caller passes only the assets in use
// (used_assets) and has had the editor write its overlays back. On failure the previous
// file at `path` is untouched, the temporary file is removed and the error propagates.
// `before_replace` runs just before the rename (for tests: throw there to simulate a crash).
void save_project(const QString& path, const PdfDocument& doc, const AssetMap& assets,
                  const std::function<void(const QString& tmp_path)>& before_replace = {});

struct LoadedProject {
  std::unique_ptr<PdfDocument> doc; // source_name() is the project's path
  AssetMap assets;                  // the assets some overlay record names, read
  // Assets no record names: left in the archive, never inflated (name -> declared size in
  // bytes, -1 when the archive does not say). A save leaves them out, as it always did.
  QMap<QString, qint64> unused_assets;
};

// Reads a project. Entry names are only ever used as map keys, never as paths; the
// archive is inflated with a running count and refused past `max_unpacked` bytes. Throws
// on a newer schema (newer_schema_message), a file that is not a ZIP, a missing
// "project.json" or "working.pdf", invalid JSON or values of the wrong type, and whatever
// opening the PDF throws. When the PDF's page count differs from the stored pages, fresh
// page models are made and the stored ones (with their overlays) are dropped. The working copy
// of a protected source is stored protected as the source was: PasswordError when `password`
// does not open it (the document then keeps that protection for every output).
// Only the assets that records name are inflated, so memory follows what the work uses.
LoadedProject load_project(const QString& path, qint64 max_unpacked = project_unpack_budget(),
                           const QString& password = {});
