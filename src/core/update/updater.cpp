/*
 * Carries a release from its signed manifest to a staged folder and then to the script that
 * installs it. A manifest record flows from `check_for_update` into `download_update`, which
 * leaves a version folder and a "pending.json" in the updates folder. That file is the only link
 * to `apply_on_exit`, which reads it back through `pending_update` and so applies the version and
 * folder checks again. These steps catch every exception and turn it into an empty or false
 * answer.
 */
#include "core/update/updater.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/platform/paths.h"
#include "core/platform/version.h"
#include "core/project/durable_file.h"
#include "core/update/manifest.h"
#include "core/update/net_request.h"
#include "core/update/release_zip.h"
#include "core/update/swap_script.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace update {

namespace {

const QString kPendingFile = QStringLiteral("pending.json");
const QString kScriptFile = QStringLiteral("apply_update.bat");

QString pending_path(const UpdaterConfig& config) {
  return QDir(config.updates_dir).filePath(kPendingFile);
}

// Whether `path` is a folder strictly inside `folder` (links resolved).
bool lies_inside(const QString& path, const QString& folder) {
  // Canonical paths are empty for something that does not exist, and that counts as not inside.
  const QString inner = QFileInfo(path).canonicalFilePath();
  const QString outer = QFileInfo(folder).canonicalFilePath();
  // The added slash keeps out siblings and the folder itself: "/u/updates2/1.0" does not start
  // with "/u/updates/", and neither does "/u/updates".
  return !inner.isEmpty() && !outer.isEmpty() && inner.startsWith(outer + QLatin1Char('/'));
}

QString file_sha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(tr("file scaricato non leggibile: {}"), {f.errorString()}));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the file through the hash in blocks, so a large archive is never held in memory whole.
  if (!hash.addData(&f))
    throw MorvenaError(tr("file scaricato non leggibile"));
  return QString::fromLatin1(hash.result().toHex());
}

QByteArray read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MorvenaError(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return f.readAll();
}

// Starts `cmd /d /v:off /c script` detached: no console window, its own process group, no
// inherited handles. /d skips AutoRun commands and /v:off keeps "!" in paths literal.
bool start_script(const QString& script) {
#ifdef Q_OS_WIN
  QProcess process;
  const QString windir = qEnvironmentVariable("WINDIR", QStringLiteral("C:\\Windows"));
  // Named by its full path, so no search through PATH decides which cmd.exe runs.
  process.setProgram(QDir(windir).filePath(QStringLiteral("System32/cmd.exe")));
  process.setArguments({QStringLiteral("/d"), QStringLiteral("/v:off"), QStringLiteral("/c"),
                        QDir::toNativeSeparators(script)});
  // The script's own folder, not an inherited one: Windows does not let a folder be moved while it
  // is a process's working directory, and the installation folder has to move.
  process.setWorkingDirectory(QFileInfo(script).absolutePath());
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
    args->flags |= CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
    args->inheritHandles = FALSE;
  });
  return process.startDetached();
#else
  Q_UNUSED(script);
  return false;
#endif
}

} // namespace

QString updates_folder() {
  QString base = qEnvironmentVariable("LOCALAPPDATA");
  if (base.isEmpty())
    base = QDir::homePath();
  return QDir(base).filePath(QStringLiteral("Morvena/updates"));
}

bool is_frozen() {
#ifdef MORVENA_INSTALLED_BUILD
  return true;
#else
  return false;
#endif
}

QString install_dir() { return is_frozen() ? app_dir() : QString(); }

bool running_as_msix() {
#ifdef Q_OS_WIN
  if (!is_frozen())
    return false;
  using Query = LONG(WINAPI*)(UINT32*, PWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel)
    return false;
  // Looked up at run time so that the program still starts on a Windows that lacks this function;
  // there the answer is false.
  const auto query = reinterpret_cast<Query>(GetProcAddress(kernel, "GetCurrentPackageFullName"));
  if (!query)
    return false;
  UINT32 length = 0;
  // With no buffer given, a packaged process gets a "buffer too small" code, which differs from
  // 15700 and so counts as packaged.
  return query(&length, nullptr) != 15700; // APPMODEL_ERROR_NO_PACKAGE
#else
  return false;
#endif
}

std::optional<QString> update_url() {
  // Tested before the environment variable, so the variable cannot turn updates on for a package.
  if (running_as_msix())
    return std::nullopt;
  // Asked separately because reading the variable gives an empty string both when it is unset and
  // when it is set empty, and the two mean different things here.
  if (qEnvironmentVariableIsSet("MORVENA_UPDATE_URL")) {
    const QString value = qEnvironmentVariable("MORVENA_UPDATE_URL");
    if (value.isEmpty())
      return std::nullopt;
    return value;
  }
  return net::PRODUCT_SITE + QStringLiteral("/download/latest/manifest.json");
}

UpdaterConfig UpdaterConfig::defaults() {
  UpdaterConfig c;
  c.updates_dir = updates_folder();
  c.running_version = APP_VERSION;
  const QSettings settings(QStringLiteral("Morvena"), QStringLiteral("Morvena"));
  c.public_key_file = settings.value(QStringLiteral("update_public_key")).toString();
  // An empty setting counts as no setting. The key chosen here decides whose signature a manifest
  // must carry.
  if (c.public_key_file.isEmpty())
    c.public_key_file = asset_path(QStringLiteral("update_public_key.pem"));
  // The qualification is needed: inside this member function a plain `install_dir` names the
  // field, not the function.
  c.install_dir = update::install_dir();
  c.frozen = update::is_frozen();
#ifdef Q_OS_WIN
  c.windows = true;
#endif
  return c;
}

std::optional<QVariantMap> check_for_update(const std::optional<QString>& url,
                                            const UpdaterConfig& config) {
  if (!url || url->isEmpty())
    return std::nullopt;
  try {
    // The size cap applies while the body arrives, before any of it is parsed.
    const QByteArray body =
        net::get(QUrl(*url), config.manifest_timeout_ms, config.max_manifest_bytes);
    // The signature is checked before the version is looked at, so an unsigned offer never reaches
    // the comparison.
    const QVariantMap manifest = verify_manifest(body, read_file(config.public_key_file));
    // An offer that is not newer is a normal answer and leaves no warning in the log.
    if (!is_newer(manifest.value(QStringLiteral("version")).toString(), config.running_version))
      return std::nullopt;
    return manifest;
  } catch (...) {
    warn(QStringLiteral("controllo aggiornamenti fallito (rete o manifest)"));
    return std::nullopt;
  }
}

// Reading also cleans up: a record that fails any test is deleted. After a successful swap the
// recorded version equals the running one, is no longer newer, and its record goes the same way.
std::optional<QVariantMap> pending_update(const UpdaterConfig& config) {
  try {
    const QString path = pending_path(config);
    if (!QFileInfo::exists(path))
      return std::nullopt;
    std::optional<QVariantMap> record;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      // Broken JSON gives an empty object and then empty strings, which fail the tests below, so
      // it needs no branch of its own.
      const QJsonObject o = QJsonDocument::fromJson(f.read(64 * 1024)).object();
      const QString version = o.value(QStringLiteral("version")).toString();
      const QString dir = o.value(QStringLiteral("dir")).toString();
      // Closed before the removal below, because Windows will not delete a file that is still open
      // here.
      f.close();
      if (is_plain_version(version) && is_newer(version, config.running_version) &&
          QFileInfo(dir).isDir() && lies_inside(dir, config.updates_dir))
        record = QVariantMap{{QStringLiteral("version"), version}, {QStringLiteral("dir"), dir}};
    }
    if (!record)
      QFile::remove(path);
    return record;
  } catch (...) {
    return std::nullopt;
  }
}

// Works in an order that keeps an incomplete release from being recorded: checks, download, hash,
// extraction, and the pending record last. An exception at any step skips the rest, and the
// temporary ZIP is removed when `zip` goes out of scope.
std::optional<QString> download_update(const QVariantMap& manifest, const UpdaterConfig& config) {
  try {
    const QString version = manifest.value(QStringLiteral("version")).toString();
    const QUrl url(manifest.value(QStringLiteral("url")).toString());
    // `file_sha256` gives lower-case digits, so the expected value is lowered to compare equal.
    const QString expected = manifest.value(QStringLiteral("sha256")).toString().toLower();
    // The version names a folder: only dotted integers, and never an older release.
    if (!is_plain_version(version))
      throw MorvenaError(fill(tr("versione non valida: {}"), {version}));
    // Checked here again because the record is a parameter and need not come straight from
    // `check_for_update`.
    if (!is_newer(version, config.running_version))
      throw MorvenaError(
          fill(tr("la versione {} non è più recente di {}"), {version, config.running_version}));
    // Only the length is tested; 64 characters that are not hexadecimal simply never match the
    // computed hash.
    if (expected.size() != 64)
      throw MorvenaError(tr("sha256 mancante"));

    // 1. Already staged and recorded: nothing to download.
    const QDir updates(config.updates_dir);
    if (!QDir().mkpath(updates.path()))
      throw MorvenaError(fill(tr("cartella non creata: {}"), {updates.path()}));
    const QString staging = updates.filePath(version);
    // Both the folder and the record are required. A folder without a record may come from a run
    // that stopped before its last step, so that release is fetched again.
    if (QFileInfo(staging).isDir() && QFileInfo::exists(pending_path(config))) {
      const std::optional<QVariantMap> pending = pending_update(config);
      if (pending && pending->value(QStringLiteral("version")).toString() == version)
        return pending->value(QStringLiteral("dir")).toString();
    }

    // 2.-3. The release into a temporary ZIP beside the staging folders.
    QTemporaryFile zip(updates.filePath(QStringLiteral("download-XXXXXX.zip")));
    if (!zip.open())
      throw MorvenaError(fill(tr("file temporaneo non creato: {}"), {zip.errorString()}));
    net::get_to(
        url, config.download_timeout_ms, config.max_download_bytes, [&](const QByteArray& piece) {
          // A short write, such as on a full disk, throws; `get_to` then aborts the transfer and
          // raises the same exception here.
          if (zip.write(piece) != piece.size())
            throw MorvenaError(fill(tr("file temporaneo non scritto: {}"), {zip.errorString()}));
        });
    // Writes are buffered, so a failure may show only when the buffer is flushed.
    if (!zip.flush())
      throw MorvenaError(fill(tr("file temporaneo non scritto: {}"), {zip.errorString()}));
    // The hash and the extraction both open the file by name, so they work on what was really
    // written to disk.
    zip.close();

    // 4. The bytes must be the ones the signed manifest names.
    if (file_sha256(zip.fileName()) != expected) {
      // Nothing has been extracted at this point, so an existing staging folder for this version
      // is left alone.
      zip.remove();
      warn(QStringLiteral("aggiornamento scartato: sha256 non corrisponde"));
      return std::nullopt;
    }

    // 5.-6. Unpacked beside, then put in place; the ZIP goes with `zip`.
    extract_release(zip.fileName(), staging, config.max_extracted_bytes);
    zip.remove();
    // The archive may wrap everything in one "Morvena" folder. For 1.0.3 the result is then
    // "1.0.3/Morvena", otherwise "1.0.3" itself; the swap script moves exactly this folder into
    // place.
    const QString inner = QDir(staging).filePath(QStringLiteral("Morvena"));
    const QString folder = QFileInfo(inner).isDir() ? inner : staging;

    // 7. The pending record, written whole or not at all.
    const QJsonObject record{{QStringLiteral("version"), version}, {QStringLiteral("dir"), folder}};
    // Written last, so a record appears only once its folder is complete.
    durable::write_replacing(pending_path(config), QJsonDocument(record).toJson());
    return folder;
  } catch (...) {
    warn(QStringLiteral("download aggiornamento fallito"));
    return std::nullopt;
  }
}

// Meant for the moment of quitting: the script it starts waits for this very process to end before
// it moves anything.
bool apply_on_exit(bool restart, const UpdaterConfig& config) {
  try {
    const std::optional<QVariantMap> pending = pending_update(config);
    if (!pending)
      return false;
    const QString folder = pending->value(QStringLiteral("dir")).toString();
    // Without an installed build there is no installation folder to replace. The staged release
    // and its record are kept.
    if (!config.frozen || config.install_dir.isEmpty()) {
      warn(QStringLiteral("aggiornamento in staging ignorato: esecuzione da sorgenti"));
      return false;
    }
    if (!config.windows) {
      warn(QStringLiteral("aggiornamento pronto in %1: su questo sistema va sostituito a mano")
               .arg(folder));
      return false;
    }
    const QString script = QDir(config.updates_dir).filePath(kScriptFile);
    // The record's path goes into the script, which deletes it after the swap. If a move fails,
    // the script exits earlier and the record remains for another try.
    const QString text = swap_script(QCoreApplication::applicationPid(), config.install_dir, folder,
                                     pending_path(config), restart);
    // UTF-8 matches the code page that the script selects in its second line.
    durable::write_replacing(script, text.toUtf8());
    if (!start_script(script)) {
      warn(QStringLiteral("avvio dello script di aggiornamento fallito"));
      return false;
    }
    // True says only that the script was started; the result of the swap is not reported back.
    return true;
  } catch (...) {
    warn(QStringLiteral("avvio dello script di aggiornamento fallito"));
    return false;
  }
}

std::optional<QVariantMap> check_and_download(const std::optional<QString>& url,
                                              const UpdaterConfig& config) {
  // A stale record (its folder gone, or no longer newer) is dropped at every check.
  pending_update(config);
  // No offer covers both "nothing newer" and a failed check; the caller cannot tell them apart.
  const std::optional<QVariantMap> offer = check_for_update(url, config);
  if (!offer)
    return std::nullopt;
  const std::optional<QString> folder = download_update(*offer, config);
  if (!folder)
    return std::nullopt;
  // The folder comes from the download step, since the manifest knows nothing of local paths.
  return QVariantMap{{QStringLiteral("version"), offer->value(QStringLiteral("version"))},
                     {QStringLiteral("dir"), *folder}};
}

} // namespace update
