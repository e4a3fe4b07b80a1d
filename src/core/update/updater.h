// The updater: finds a newer release, downloads and verifies it, stages it in the updates
// folder and, on Windows, hands it to the swap script when the program quits.
//
// Safety: manifests and releases come over https only (plain http to loopback for local
// test servers); the manifest must carry a valid Ed25519 signature by the release key
// (manifest.h); the ZIP must match the manifest's SHA-256; a version not newer than the
// running one is never staged; extraction refuses any entry that could land outside the
// staging folder (release_zip.h); a pending record is only trusted when it names a folder
// inside the updates folder.
//
// None of the functions here raises: every failure is logged with `warn` and answered with
// "nothing". The check and the download block (network); run them off the GUI thread. Any
// thread; two of them must not work on the same updates folder at once.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace update {

// "updates" in the per-user local application-data folder: %LOCALAPPDATA%\Morvena\updates,
// or <home>/Morvena/updates when LOCALAPPDATA is not set. Computed on each call.
QString updates_folder();

// Whether this is an installed build (configured with MORVENA_INSTALLED_BUILD) rather than a
// development run from a build folder.
bool is_frozen();
// The folder of the running executable in an installed build, empty otherwise.
QString install_dir();
// True only on Windows, in an installed build, when the process has a package identity
// (runs as an MSIX package). Any failure counts as false.
bool running_as_msix();

// The manifest address: none under MSIX; otherwise MORVENA_UPDATE_URL when set (an empty
// value disables updates); otherwise "<site>/download/latest/manifest.json".
std::optional<QString> update_url();

// What the updater works with; `defaults()` is what the program uses, tests change fields.
struct UpdaterConfig {
  QString updates_dir;     // updates_folder()
  QString running_version; // APP_VERSION
  QString public_key_file; // the setting "update_public_key", else assets/update_public_key.pem
  QString install_dir;     // install_dir()
  bool frozen = false;     // is_frozen()
  bool windows = false;    // whether the swap script is the way to install
  int manifest_timeout_ms = 30000;
  int download_timeout_ms = 60000;
  qint64 max_manifest_bytes = 64 * 1024;
  qint64 max_download_bytes = qint64(1) << 30;
  qint64 max_extracted_bytes = qint64(2) << 30;

  static UpdaterConfig defaults();
};

// The manifest record {version, url, sha256, note} when the manifest at `url` is correctly
// signed and offers a version newer than the running one; none otherwise (no address, not
// newer, or any failure, logged as "controllo aggiornamenti fallito (rete o manifest)").
std::optional<QVariantMap>
check_for_update(const std::optional<QString>& url = update_url(),
                 const UpdaterConfig& config = UpdaterConfig::defaults());

// Downloads, verifies, extracts and records the release of a manifest record given by
// check_for_update; returns the folder of the new installation or none. A release of the
// same version already staged and recorded is not downloaded again. On any failure the
// previous staging folder and pending record stay as they were.
std::optional<QString> download_update(const QVariantMap& manifest,
                                       const UpdaterConfig& config = UpdaterConfig::defaults());

// The pending record {version, dir} when "pending.json" names an existing folder inside the
// updates folder and a version newer than the running one; otherwise the record file is
// deleted (when it exists) and none is returned.
std::optional<QVariantMap> pending_update(const UpdaterConfig& config = UpdaterConfig::defaults());

// Hands a staged update to the swap script (Windows, installed build) and answers whether
// the script was started. In a development run, and on other systems, it only logs where
// the update is and answers false. `restart` starts the new version after the swap.
bool apply_on_exit(bool restart = false, const UpdaterConfig& config = UpdaterConfig::defaults());

// Drops a stale pending record (pending_update), then check_for_update, then download_update
// of its offer: the staged {version, dir}, or none.
std::optional<QVariantMap> check_and_download(const std::optional<QString>& url,
                                              const UpdaterConfig& config);

} // namespace update
