// The signed release manifest: canonical form, signature, version order.
#include "core/platform/errors.h"
#include "core/update/manifest.h"
#include "update_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The values are picked to show what signing and checking do to a record. The sha256 is 64 capital
// A's, so lower-casing on the way back is visible. The note mixes accents, guillemets, a quote, a
// backslash, a newline, a tab, the control character 0x01 and a tick, because those are the places
// where two JSON writers differ in escaping.
QVariantMap sample() {
  return {{QStringLiteral("version"), QStringLiteral("2.0.1")},
          {QStringLiteral("url"), QStringLiteral("https://example.org/Morvena-2.0.1.zip")},
          {QStringLiteral("sha256"), QString(64, QLatin1Char('A'))},
          {QStringLiteral("note"), QStringLiteral("Novità: «firma» \"x\"\\y\n\tz\x01 ✓")}};
}

TEST(Manifest, CanonicalFormIsWhatPythonJsonDumpsWrites) {
  QJsonObject o = QJsonObject::fromVariantMap(sample());
  o.insert(QStringLiteral("sig"), QStringLiteral("ignored"));
  o.insert(QStringLiteral("Zeta"), QStringLiteral("capital keys sort first"));
  // The object passed in still holds "sig", while the Python side gets a copy without it. Equal
  // bytes therefore prove two things at once: the formatting matches and the signature member is
  // left out.
  const QByteArray ours = update::canonical_bytes(o);

  QJsonObject without = o;
  without.remove(QStringLiteral("sig"));
  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import json,sys; m=json.load(sys.stdin); sys.stdout.buffer.write("
                           "json.dumps(m, sort_keys=True, separators=(',', ':'), "
                           "ensure_ascii=False).encode('utf-8'))")});
  ASSERT_TRUE(py.waitForStarted());
  // toJson() writes indented text, which does no harm: Python parses it and writes it again with
  // its own separators and key order.
  py.write(QJsonDocument(without).toJson());
  // json.load reads up to the end of its input, so without this close Python would keep waiting
  // and waitForFinished() would time out.
  py.closeWriteChannel();
  ASSERT_TRUE(py.waitForFinished());
  EXPECT_EQ(ours, py.readAllStandardOutput());
  // Keys sort by character code, so "Zeta" (Z is 0x5A) comes before "note" (n is 0x6E).
  EXPECT_TRUE(ours.startsWith("{\"Zeta\":"));
  EXPECT_FALSE(ours.contains("sig"));
}

TEST(Manifest, CanonicalFormRefusesMembersThatAreNotStrings) {
  QJsonObject o = QJsonObject::fromVariantMap(sample());
  // One number among otherwise valid strings is enough for the whole object to be refused, rather
  // than being converted or skipped.
  o.insert(QStringLiteral("size"), 12);
  EXPECT_THROW(update::canonical_bytes(o), MorvenaError);
}

TEST(Manifest, SignedManifestVerifiesAndOpenSslAgrees) {
  const updtest::KeyPair keys = updtest::make_key_pair();
  QByteArray file = update::sign_manifest(sample(), keys.private_pem);
  const QVariantMap record = update::verify_manifest(file, keys.public_pem);
  EXPECT_EQ(record.value("version").toString(), QStringLiteral("2.0.1"));
  EXPECT_EQ(record.value("sha256").toString(), QString(64, QLatin1Char('a'))); // lower-cased
  EXPECT_EQ(record.value("note").toString(), sample().value("note").toString());
  // A byte-order mark in front is allowed.
  EXPECT_NO_THROW(update::verify_manifest("\xEF\xBB\xBF" + file, keys.public_pem));

  // The openssl command checks the same signature over the same canonical bytes.
  QTemporaryDir dir;
  // The parsed object still carries "sig". canonical_bytes() drops it, which gives back the bytes
  // that were signed.
  const QJsonObject o = QJsonDocument::fromJson(file).object();
  updtest::write_file(dir.filePath("data"), update::canonical_bytes(o));
  // The manifest holds the signature as base64 text, but openssl expects the raw bytes in the
  // file.
  updtest::write_file(dir.filePath("sig"),
                      QByteArray::fromBase64(o.value("sig").toString().toLatin1()));
  updtest::write_file(dir.filePath("pub.pem"), keys.public_pem);
  // Ed25519 signs the message itself and not a digest made beforehand, hence -rawin. A missing
  // openssl program also fails the check below, because execute() then returns -2 and not 0.
  const int code =
      QProcess::execute(QStringLiteral("openssl"),
                        {"pkeyutl", "-verify", "-pubin", "-inkey", dir.filePath("pub.pem"),
                         "-rawin", "-in", dir.filePath("data"), "-sigfile", dir.filePath("sig")});
  EXPECT_EQ(code, 0);
}

TEST(Manifest, RefusesUnsignedTamperedForeignAndMalformed) {
  const updtest::KeyPair keys = updtest::make_key_pair();
  const updtest::KeyPair other = updtest::make_key_pair();
  const QByteArray good = update::sign_manifest(sample(), keys.private_pem);
  QJsonObject tampered = QJsonDocument::fromJson(good).object();
  // The old signature stays in place and still covers version 2.0.1, so the new version no longer
  // matches it.
  tampered.insert(QStringLiteral("version"), QStringLiteral("9.9.9"));
  QJsonObject unsigned_ = tampered;
  unsigned_.remove(QStringLiteral("sig"));
  // The two bad records are signed with the right key further down. Their signatures hold, so the
  // refusal has to come from the checks on the fields themselves.
  QVariantMap bad_version = sample();
  bad_version.insert(QStringLiteral("version"), QStringLiteral("../../evil"));
  QVariantMap bad_sha = sample();
  bad_sha.insert(QStringLiteral("sha256"), QStringLiteral("1234"));

  const struct {
    const char* what;
    QByteArray body;
    QByteArray key;
  } cases[] = {
      {"tampered", QJsonDocument(tampered).toJson(), keys.public_pem},
      {"unsigned", QJsonDocument(unsigned_).toJson(), keys.public_pem},
      {"other key", good, other.public_pem},
      {"private key given as public", good, keys.private_pem},
      {"not JSON", "not json", keys.public_pem},
      {"bad version", update::sign_manifest(bad_version, keys.private_pem), keys.public_pem},
      {"bad sha256", update::sign_manifest(bad_sha, keys.private_pem), keys.public_pem},
  };
  for (const auto& c : cases)
    EXPECT_THROW(update::verify_manifest(c.body, c.key), MorvenaError) << c.what;
}

TEST(Manifest, VersionOrder) {
  // Parts compare as numbers: 1.0.10 beats 1.0.9, although as text "10" sorts before "9". A
  // version with an extra part is newer than its own prefix, as 1.0.1 is than 1.0. A candidate
  // that is no plain version is not newer, so 1.0.x loses even to 0.0.1.
  const struct {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"1.0.10", "1.0.9", true}, {"1.0.2", "1.0.2", false}, {"1.0.1", "1.0", true},
      {"1.0", "1.0.1", false},   {"2", "1.9.9", true},      {"1.0.x", "0.0.1", false},
      {"0.9", "1.0.2", false},   {"1.1", "1.0.10", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update::is_newer(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)),
              c.newer)
        << c.candidate << " vs " << c.current;
  // The updater uses the version as a folder name under the updates folder, so a slash or ".." in
  // it would change where a release lands.
  EXPECT_TRUE(update::is_plain_version(QStringLiteral("1.0.10")));
  EXPECT_FALSE(update::is_plain_version(QStringLiteral("1.0.")));
  EXPECT_FALSE(update::is_plain_version(QStringLiteral("1/0")));
  EXPECT_FALSE(update::is_plain_version(QStringLiteral("..")));
}

} // namespace
