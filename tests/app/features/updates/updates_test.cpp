// The window's side of automatic updates: scheduled only with an address, the background
// download staged from a local server, and the notice in the status bar.
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/project/zip_archive.h"
#include "core/update/manifest.h"
#include "support/local_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Restores an environment variable when the test ends.
struct EnvGuard {
  // Construct the guard before the test changes the variable, because the old value is read here.
  // The set flag is kept apart from the value since qgetenv returns an empty array both for an
  // unset variable and for an empty one.
  explicit EnvGuard(const char* n)
      : name(n), value(qgetenv(n)), set(qEnvironmentVariableIsSet(n)) {}
  // A variable that did not exist before is removed again rather than left behind as an empty one.
  ~EnvGuard() {
    if (set)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  // Only the pointer is kept, so the string must outlive the guard; the tests pass literals.
  const char* name;
  QByteArray value;
  bool set;
};

// Writes one half of the key as PEM text through a memory BIO. The private half, written without a
// password, signs the manifest; the public half goes to the file the window is given.
QByteArray pem(EVP_PKEY* key, bool private_half) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (private_half)
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  else
    PEM_write_bio_PUBKEY(bio.get(), key);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, which has no terminating zero. The length is
  // therefore needed, and the bytes are copied before the BIO is freed on return.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, int(n));
}

TEST(MainWindowUpdates, NoAddressSchedulesNothing) {
  EnvGuard guard("MORVENA_UPDATE_URL");
  qputenv("MORVENA_UPDATE_URL", "");
  auto w = mwtest::make_window();
  EXPECT_EQ(mwtest::controller<UpdatesController>(*w).start_timer(), nullptr);
  EXPECT_EQ(mwtest::controller<UpdatesController>(*w).poll_timer(), nullptr);
}

TEST(MainWindowUpdates, StagedDownloadShowsTheNoticeOnce) {
  EnvGuard url_guard("MORVENA_UPDATE_URL");
  EnvGuard local_guard("LOCALAPPDATA");
  QTemporaryDir dir;
  // Staged files land below the temporary folder instead of the user's real profile.
  qputenv("LOCALAPPDATA", dir.path().toLocal8Bit());

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  ASSERT_TRUE(key);
  QFile pub(dir.filePath("pub.pem"));
  ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
  pub.write(pem(key.get(), false));
  pub.close();

  fixtures::LocalHttpServer server;
  QByteArray zip;
  {
    // A release ZIP with a top-level "Morvena" folder, made with the project's own writer.
    ziparc::ZipWriter writer;
    writer.add(QStringLiteral("Morvena/Morvena.exe"), "new");
    zip = writer.finish();
  }
  server.set("/r.zip", {200, zip});
  // The hash covers the same bytes the server hands out for /r.zip, and the signature matches the
  // public key passed to the window below.
  server.set("/m.json",
             {200, update::sign_manifest(
                       {{"version", "9.1"},
                        {"url", server.url("/r.zip")},
                        {"sha256",
                         QString::fromLatin1(
                             QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex())}},
                       pem(key.get(), true))});
  qputenv("MORVENA_UPDATE_URL", server.url("/m.json").toUtf8());

  auto w = mwtest::make_window({{"update_public_key", dir.filePath("pub.pem")}});
  QTimer* start = mwtest::controller<UpdatesController>(*w).start_timer();
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->isActive());
  EXPECT_EQ(start->interval(), 3000);
  // Stopped first, so that the real timeout cannot fire a second time during the long wait below.
  start->stop();
  emit start->timeout({}); // no need to sit through the delay
  // No event loop runs between the emit and this check, so the poll timer must exist as soon as
  // the start handler returns.
  ASSERT_NE(mwtest::controller<UpdatesController>(*w).poll_timer(), nullptr);
  EXPECT_EQ(mwtest::controller<UpdatesController>(*w).poll_timer()->interval(), 2000);

  // The path is the redirected LOCALAPPDATA, the manifest's version and then the ZIP's own
  // top-level folder.
  const QString folder = QDir::toNativeSeparators(dir.path() + "/Morvena/updates/9.1/Morvena");
  const QString notice =
      QStringLiteral("Aggiornamento 9.1 scaricato in %1 — su questo sistema va sostituito a mano")
          .arg(folder);
  // QTRY_COMPARE would fail without telling googletest: wait, then compare.
  QTest::qWaitFor([&] { return w->statusBar()->currentMessage() == notice; }, 30000);
  // After a timed-out wait this comparison prints both texts, which the wait alone would not.
  EXPECT_EQ(w->statusBar()->currentMessage(), notice);
  EXPECT_FALSE(mwtest::controller<UpdatesController>(*w)
                   .poll_timer()
                   ->isActive()); // shown once, polling stopped
  EXPECT_TRUE(QFile::exists(dir.path() + "/Morvena/updates/pending.json"));
  // One request in total: polling for the result did not download the archive again.
  EXPECT_EQ(server.hits("/r.zip"), 1);
}

} // namespace
