// The updater against a local HTTP server: a newer signed release is staged and recorded;
// every kind of bad offer leaves nothing staged and the previous record as it was.
#include "core/platform/log.h"
#include "core/update/manifest.h"
#include "core/update/net_request.h"
#include "core/update/updater.h"
#include "support/cli_run.h"
#include "support/local_http_server.h"
#include "update_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::LocalHttpServer;

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray log_text() { return read(LOG_FILE()); }

// Shared setting for the updater tests. GoogleTest builds a new object for each test, so the
// folder, the keys and the server start out fresh. A test usually calls offer() to publish a
// release, run() to let the updater fetch it, and then staged() or read() to see what reached the
// disk.
class Updater : public ::testing::Test {
protected:
  // Makes 1.0.2 the running version that offers are compared with, and gives the updater the
  // public half of the key pair that offer() signs with. The time-outs of two seconds keep the
  // test with a silent server short.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    keys = updtest::make_key_pair();
    updtest::write_file(dir.filePath("pub.pem"), keys.public_pem);
    config.updates_dir = dir.filePath("updates");
    config.running_version = QStringLiteral("1.0.2");
    config.public_key_file = dir.filePath("pub.pem");
    config.manifest_timeout_ms = 2000;
    config.download_timeout_ms = 2000;
  }

  // Serves `zip` as /r.zip and a manifest for it (signed unless told otherwise) as /m.json.
  void offer(const QString& version, const QByteArray& zip, const QString& sha = {}) {
    // The manifest names the address and hash of this archive, so both are set together. An empty
    // `sha` means the true hash of `zip`. Passing another value gives a manifest that is correctly
    // signed but does not fit its download.
    server.set("/r.zip", {200, zip});
    server.set("/m.json", {200, update::sign_manifest(
                                    {{"version", version},
                                     {"url", server.url("/r.zip")},
                                     {"sha256", sha.isEmpty() ? updtest::sha256_hex(zip) : sha},
                                     {"note", "notes"}},
                                    keys.private_pem)});
  }

  // Runs the check and the download in one go. An empty result means that nothing new was staged,
  // whatever the reason.
  std::optional<QVariantMap> run() {
    return update::check_and_download(server.url("/m.json"), config);
  }

  // Files under the updates folder, sorted, relative.
  QStringList staged() const {
    QStringList out;
    QDirIterator it(config.updates_dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      out << QDir(config.updates_dir).relativeFilePath(it.next());
    out.sort();
    return out;
  }

  // The archive has a single top-level folder, Morvena. The updater reports that inner folder, not
  // the version folder around it, as the place of the new program.
  QByteArray release() const {
    return updtest::zip_of({{"Morvena/Morvena.exe", "new program", 0100755},
                            {"Morvena/assets/update_public_key.pem", "k"}});
  }

  // Declared first and therefore destroyed last: the folder is removed after the server and the
  // settings that refer to it are gone.
  QTemporaryDir dir;
  updtest::KeyPair keys;
  update::UpdaterConfig config;
  LocalHttpServer server;
};

TEST_F(Updater, NewerSignedReleaseIsDownloadedVerifiedStagedAndRecorded) {
  // 1.0.10 is newer than the running 1.0.2 only when the parts are compared as numbers; as text it
  // would sort before it.
  offer("1.0.10", release());
  const auto staged_update = run();
  ASSERT_TRUE(staged_update);
  const QString folder = config.updates_dir + "/1.0.10/Morvena";
  EXPECT_EQ(staged_update->value("dir").toString(), folder);
  EXPECT_EQ(read(folder + "/Morvena.exe"), "new program");
  // The record on disk must agree with the returned map, because a later start has nothing but
  // this file to go by.
  const QJsonObject record =
      QJsonDocument::fromJson(read(config.updates_dir + "/pending.json")).object();
  EXPECT_EQ(record.value("version").toString(), QStringLiteral("1.0.10"));
  EXPECT_EQ(record.value("dir").toString(), folder);
  // The ZIP is gone; only the staging folder and the record are left.
  EXPECT_EQ(staged(), (QStringList{"1.0.10", "1.0.10/Morvena", "1.0.10/Morvena/Morvena.exe",
                                   "1.0.10/Morvena/assets",
                                   "1.0.10/Morvena/assets/update_public_key.pem", "pending.json"}));
  // Reads the record back through the updater, which also checks that it is still usable: the
  // folder exists and the version is newer than the running one.
  const auto pending = update::pending_update(config);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->value("dir").toString(), folder);
  // Every request named the program.
  ASSERT_EQ(server.user_agents().size(), 2);
  // The two requests are the one for the manifest and the one for the archive.
  for (const QString& agent : server.user_agents())
    EXPECT_EQ(agent, net::user_agent());
  EXPECT_EQ(net::user_agent(), QStringLiteral("Morvena/1.0.2 (+https://morvena.app)"));

  // A second start with the same release staged downloads nothing again.
  EXPECT_EQ(update::download_update(
                update::verify_manifest(
                    update::sign_manifest({{"version", "1.0.10"},
                                           {"url", server.url("/r.zip")},
                                           {"sha256", updtest::sha256_hex(release())}},
                                          keys.private_pem),
                    keys.public_pem),
                config),
            folder);
  // The count is still 1 after the second call, so the folder was returned from what was already
  // staged. The manifest for that call was signed and verified locally and needed no request
  // either.
  EXPECT_EQ(server.hits("/r.zip"), 1);
}

TEST_F(Updater, ReleaseWithoutTopLevelFolderStagesItsRoot) {
  offer("2.0", updtest::zip_of({{"Morvena.exe", "flat"}}));
  const auto staged_update = run();
  ASSERT_TRUE(staged_update);
  // With no folder around the program, the version folder itself is the one to install.
  EXPECT_EQ(staged_update->value("dir").toString(), config.updates_dir + "/2.0");
}

TEST_F(Updater, BadOffersStageNothingAndKeepThePreviousRecord) {
  // A release staged earlier, recorded as pending.
  offer("1.5", release());
  ASSERT_TRUE(run());
  // Both snapshots are taken once, after 1.5 has been staged. Every bad offer is then measured
  // against the same state, so damage done by one case would also show in those after it.
  const QByteArray previous_record = read(config.updates_dir + "/pending.json");
  const QStringList before = staged();

  // From updates/3.0, two steps up lead to the test's own folder. That is why the loop looks for
  // escaped.txt there and not below updates.
  const QByteArray slip =
      updtest::zip_of({{"Morvena/ok.txt", "ok"}, {"../../escaped.txt", "evil"}});
  const updtest::KeyPair stranger = updtest::make_key_pair();
  // The steps run inside the loop, not while the table is built, and they act on one server whose
  // answers carry over from case to case. A case that needs a good archive or manifest therefore
  // calls offer() first and then spoils one answer.
  const struct {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"wrong hash", [&] { offer("3.0", release(), QString(64, QLatin1Char('0'))); }},
      {"bad signature",
       [&] {
         offer("3.0", release());
         // The version, address and hash are right and the signature is well formed, but it was
         // made with a key the updater does not know. Writing the JSON again with other spacing
         // does not matter, since the signature covers the canonical form.
         QJsonObject m = QJsonDocument::fromJson(
                             update::sign_manifest({{"version", "3.0"},
                                                    {"url", server.url("/r.zip")},
                                                    {"sha256", updtest::sha256_hex(release())}},
                                                   stranger.private_pem))
                             .object();
         server.set("/m.json", {200, QJsonDocument(m).toJson()});
       }},
      {"unsigned manifest",
       [&] {
         offer("3.0", release());
         // The content is the same as in a good manifest; the signature is the one thing left out.
         QJsonObject m{{"version", "3.0"},
                       {"url", server.url("/r.zip")},
                       {"sha256", updtest::sha256_hex(release())}};
         server.set("/m.json", {200, QJsonDocument(m).toJson()});
       }},
      {"older version", [&] { offer("1.0.1", release()); }},
      {"same version", [&] { offer("1.0.2", release()); }},
      {"zip slip", [&] { offer("3.0", slip); }},
      {"truncated download",
       [&] {
         offer("3.0", release());
         // The manifest keeps the hash of the whole archive, while the server is told to cut the
         // answer short.
         server.set("/r.zip", {200, release(), LocalHttpServer::Mode::Truncate});
       }},
      {"404 for the manifest",
       [&] {
         server.set("/m.json", {404, "gone"});
       }},
      {"404 for the release",
       [&] {
         offer("3.0", release());
         server.set("/r.zip", {404, "gone"});
       }},
      {"time-out",
       [&] {
         offer("3.0", release());
         // The server is told to stay silent, so the download has to end by way of
         // download_timeout_ms.
         server.set("/r.zip", {200, {}, LocalHttpServer::Mode::Silent});
       }},
      {"plain http to another host",
       [&] {
         // The manifest is signed with the right key, so the signature gives no reason to refuse
         // it. The address does: plain HTTP is accepted for the local machine but not for
         // example.org.
         server.set("/m.json",
                    {200, update::sign_manifest({{"version", "3.0"},
                                                 {"url", "http://example.org/r.zip"},
                                                 {"sha256", updtest::sha256_hex(release())}},
                                                keys.private_pem)});
       }},
  };
  // No case may throw out of run(): a failed update is reported as an empty result, so that the
  // program can go on without it.
  for (const auto& c : cases) {
    c.prepare();
    EXPECT_FALSE(run()) << c.what;
    // Comparing the complete listing also catches a half-written archive or an empty 3.0 folder,
    // which a look at the record alone would miss.
    EXPECT_EQ(staged(), before) << c.what;
    EXPECT_EQ(read(config.updates_dir + "/pending.json"), previous_record) << c.what;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped.txt"))) << c.what;
  }
  // The three messages separate a hash that does not match, a failed check and a failed download.
  // The log is read once after the loop, so this shows that each message was written, not which
  // case wrote it.
  EXPECT_TRUE(log_text().contains("aggiornamento scartato: sha256 non corrisponde"));
  EXPECT_TRUE(log_text().contains("controllo aggiornamenti fallito (rete o manifest)"));
  EXPECT_TRUE(log_text().contains("download aggiornamento fallito"));
}

TEST_F(Updater, ManifestAddressOverPlainHttpElsewhereIsRefused) {
  EXPECT_FALSE(net::allowed_url(QUrl("http://example.org/m.json")));
  EXPECT_FALSE(net::allowed_url(QUrl("file:///etc/passwd")));
  // The exception for the local machine covers HTTP alone; another scheme is refused even for
  // 127.0.0.1.
  EXPECT_FALSE(net::allowed_url(QUrl("ftp://127.0.0.1/m.json")));
  EXPECT_TRUE(net::allowed_url(QUrl("https://example.org/m.json")));
  EXPECT_TRUE(net::allowed_url(QUrl("http://127.0.0.1:8080/m.json")));
  EXPECT_TRUE(net::allowed_url(QUrl("http://[::1]/m.json")));
  // The same rule holds for the manifest's own address. The caller gets an empty result and no
  // exception.
  EXPECT_FALSE(update::check_for_update(QStringLiteral("http://example.org/m.json"), config));
}

TEST_F(Updater, StalePendingRecordsAreRemoved) {
  const QString pending = config.updates_dir + "/pending.json";
  // Both folders really exist, so in the later cases the reason for refusal is the version or the
  // place, not a missing folder. Only the first case points to a folder that was not made, 3.0.
  QDir().mkpath(config.updates_dir + "/4.0");
  QDir().mkpath(dir.filePath("elsewhere"));
  const struct {
    const char* what;
    QJsonObject record;
  } cases[] = {
      {"folder gone", {{"version", "4.0"}, {"dir", config.updates_dir + "/3.0"}}},
      {"not newer", {{"version", "1.0.2"}, {"dir", config.updates_dir + "/4.0"}}},
      {"outside the updates folder", {{"version", "4.0"}, {"dir", dir.filePath("elsewhere")}}},
      {"not a version", {{"version", "x"}, {"dir", config.updates_dir + "/4.0"}}},
  };
  for (const auto& c : cases) {
    updtest::write_file(pending, QJsonDocument(c.record).toJson());
    EXPECT_FALSE(update::pending_update(config)) << c.what;
    // Asking for the pending update also cleans up: a record that fails a check is deleted, so it
    // is not looked at again on the next start.
    EXPECT_FALSE(QFileInfo::exists(pending)) << c.what;
  }
  // The next check drops a stale record before anything else, even when it finds no offer.
  updtest::write_file(pending, QJsonDocument(cases[0].record).toJson());
  // Nothing was set for /none.json, so no offer comes back, and the stale record must be gone all
  // the same.
  EXPECT_FALSE(update::check_and_download(server.url("/none.json"), config));
  EXPECT_FALSE(QFileInfo::exists(pending));
  // A record that cannot be parsed is treated like a stale one and deleted.
  updtest::write_file(pending, "{ not json");
  EXPECT_FALSE(update::pending_update(config));
  EXPECT_FALSE(QFileInfo::exists(pending));
  // And nothing is installed at exit.
  config.frozen = true;
  config.install_dir = dir.filePath("app");
  // The settings now describe an installed program, but no record is left, so there is nothing to
  // apply.
  EXPECT_FALSE(update::apply_on_exit(false, config));
}

TEST_F(Updater, ApplyOnExitOnlyReportsOutsideAnInstalledWindowsBuild) {
  offer("2.1", release());
  ASSERT_TRUE(run());
  // Here `frozen` still has its default. The staged update is noted in the log and otherwise left
  // alone.
  EXPECT_FALSE(update::apply_on_exit(false, config)); // development run
  EXPECT_TRUE(log_text().contains("aggiornamento in staging ignorato: esecuzione da sorgenti"));
  config.frozen = true;
  config.install_dir = dir.filePath("app");
  // Set by hand so that the result does not depend on the system the tests run on. The log then
  // names the folder to copy, because the swap script is meant for Windows.
  config.windows = false;
  EXPECT_FALSE(update::apply_on_exit(false, config));
  EXPECT_TRUE(log_text().contains(QStringLiteral("aggiornamento pronto in %1/2.1/Morvena: su "
                                                 "questo sistema va sostituito a mano")
                                      .arg(config.updates_dir)
                                      .toUtf8()));
  // The staged update stays pending.
  EXPECT_TRUE(update::pending_update(config));
  // Neither call may have written the swap script: the first was a development run, the second was
  // not for Windows.
  EXPECT_FALSE(QFileInfo::exists(config.updates_dir + "/apply_update.bat"));
}

TEST(UpdateAddress, EnvironmentVariableChoosesOrDisables) {
  const QByteArray saved = qgetenv("MORVENA_UPDATE_URL");
  // qgetenv gives an empty array both for an unset variable and for an empty one. The two mean
  // different things here, so the flag is needed to put the variable back as it was.
  const bool was_set = qEnvironmentVariableIsSet("MORVENA_UPDATE_URL");
  // Set but empty switches updates off, whereas the unset variable further down selects the
  // built-in address.
  qputenv("MORVENA_UPDATE_URL", "");
  EXPECT_FALSE(update::update_url());
  qputenv("MORVENA_UPDATE_URL", "https://example.org/m.json");
  EXPECT_EQ(update::update_url(), QStringLiteral("https://example.org/m.json"));
  qunsetenv("MORVENA_UPDATE_URL");
  EXPECT_EQ(update::update_url(),
            QStringLiteral("https://morvena.app/download/latest/manifest.json"));
  if (was_set)
    qputenv("MORVENA_UPDATE_URL", saved);
  // The test program is not an installed build, so it must be seen as neither packaged nor frozen,
  // and it has no install folder.
  EXPECT_FALSE(update::running_as_msix());
  EXPECT_FALSE(update::is_frozen());
  EXPECT_TRUE(update::install_dir().isEmpty());
  // Without an address there is nothing to ask, and the check ends with an empty result.
  EXPECT_FALSE(update::check_for_update(std::nullopt));
}

TEST(UpdatesFolder, UnderLocalAppDataOrHome) {
  const QByteArray saved = qgetenv("LOCALAPPDATA");
  qputenv("LOCALAPPDATA", "/tmp/lad");
  EXPECT_EQ(update::updates_folder(), QStringLiteral("/tmp/lad/Morvena/updates"));
  // Without the variable the same Morvena/updates path hangs below the home folder.
  qunsetenv("LOCALAPPDATA");
  EXPECT_EQ(update::updates_folder(), QDir::homePath() + "/Morvena/updates");
  qputenv("LOCALAPPDATA", saved);
}

// The release tool's ZIP and manifest, served as they are, are accepted by the updater.
TEST_F(Updater, ReleaseToolOutputIsAcceptedEndToEnd) {
  // The install folder holds the program directly, with no Morvena folder around it. The staged
  // path below does have one, so the tool adds it: assets/fonts/a.ttf becomes
  // 7.0/Morvena/assets/fonts/a.ttf.
  const QString install = dir.filePath("install");
  updtest::write_file(install + "/Morvena.exe", "program");
  updtest::write_file(install + "/assets/fonts/a.ttf", "font");
  updtest::write_file(dir.filePath("priv.pem"), keys.private_pem);
  const QString out = dir.filePath("release");
  const fixtures::CliRun made = fixtures::run_cli(
      {"make-release", install, "--version", "7.0", "--url", server.url("/Morvena-7.0.zip"),
       "--key", dir.filePath("priv.pem"), "--note", "Nuova versione", "-o", out});
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  // The tool prints its result as JSON on standard output. The hash in it is compared with one
  // computed here from the archive on disk.
  const QJsonObject result = QJsonDocument::fromJson(made.out).object();
  EXPECT_EQ(result.value("version").toString(), QStringLiteral("7.0"));
  const QByteArray zip = read(out + "/Morvena-7.0.zip");
  EXPECT_EQ(result.value("sha256").toString(), updtest::sha256_hex(zip));
  // The archive has to be served under the address that was given to the tool, because that
  // address is part of the signed manifest. The manifest itself may be served under another name.
  server.set("/Morvena-7.0.zip", {200, zip});
  server.set("/m.json", {200, read(out + "/manifest.json")});
  const auto staged_update = run();
  ASSERT_TRUE(staged_update);
  EXPECT_EQ(staged_update->value("dir").toString(), config.updates_dir + "/7.0/Morvena");
  EXPECT_EQ(read(config.updates_dir + "/7.0/Morvena/assets/fonts/a.ttf"), "font");

  // Usage errors and failures of the tool itself.
  EXPECT_EQ(fixtures::run_cli({"make-release", install, "--version", "7.0"}).code, 2);
  // Exit code 2 stands for wrong arguments, here a version that is not made of numbers. Code 1,
  // further down, is for a run that was asked for correctly and then failed.
  EXPECT_EQ(fixtures::run_cli({"make-release", install, "--version", "x.y", "--url", "u", "--key",
                               dir.filePath("priv.pem"), "-o", out})
                .code,
            2);
  // A public key cannot sign, so the arguments are well formed but the work fails. No manifest may
  // be left that could be taken for a finished release.
  const fixtures::CliRun wrong_key =
      fixtures::run_cli({"make-release", install, "--version", "8.0", "--url", "u", "--key",
                         dir.filePath("pub.pem"), "-o", dir.filePath("r2")});
  EXPECT_EQ(wrong_key.code, 1);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("r2/manifest.json")));
}

} // namespace

namespace {

// tools/make_release.sh gathers a build folder's programs and assets into a signed release.
TEST_F(Updater, ReleaseScriptPacksABuildFolder) {
  const QString build = dir.filePath("build");
  QDir().mkpath(build + "/assets");
  // The real command-line program is copied with its permissions, which the check for the
  // executable bit further down relies on.
  ASSERT_TRUE(QFile::copy(QStringLiteral(MORVENA_CLI), build + "/morvena-cli"));
  updtest::write_file(build + "/morvena", "program");
  updtest::write_file(build + "/assets/update_public_key.pem", keys.public_pem);
  // A build folder also holds files that do not belong in a release. This one must be missing from
  // the staged folder.
  updtest::write_file(build + "/CMakeCache.txt", "not part of a release");
  updtest::write_file(dir.filePath("priv.pem"), keys.private_pem);
  QProcess script;
  script.start(QStringLiteral(MORVENA_SOURCE_DIR "/tools/make_release.sh"),
               {build, "3.2.1", server.url("/r.zip"), dir.filePath("priv.pem"), dir.filePath("out"),
                "note"});
  // Two minutes instead of Qt's default of 30 seconds leave room for packing the real program.
  ASSERT_TRUE(script.waitForFinished(120000));
  ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  // The archive is named after the version, but the updater asks for the address given to the
  // script, so it is served as /r.zip.
  server.set("/r.zip", {200, read(dir.filePath("out/Morvena-3.2.1.zip"))});
  server.set("/m.json", {200, read(dir.filePath("out/manifest.json"))});
  const auto staged_update = run();
  ASSERT_TRUE(staged_update);
  const QString folder = config.updates_dir + "/3.2.1/Morvena";
  EXPECT_EQ(read(folder + "/morvena"), "program");
  // The executable bit has to survive the whole way: packed by the script, stored in the archive
  // and set again on extraction.
  EXPECT_TRUE(QFileInfo(folder + "/morvena-cli").isExecutable());
  EXPECT_TRUE(QFileInfo::exists(folder + "/assets/update_public_key.pem"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/CMakeCache.txt"));

  QProcess usage;
  // With the build folder as its sole argument the script must stop with the code for wrong usage,
  // as the command-line tool does.
  usage.start(QStringLiteral(MORVENA_SOURCE_DIR "/tools/make_release.sh"), {build});
  ASSERT_TRUE(usage.waitForFinished(30000));
  EXPECT_EQ(usage.exitCode(), 2);
}

} // namespace
