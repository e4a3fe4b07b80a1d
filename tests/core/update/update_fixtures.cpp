/*
 * Produces the inputs of the update tests: fresh Ed25519 key pairs as PEM, ZIP archives built in
 * memory, hashes and files on disk. Keys pass from OpenSSL through memory BIOs into byte arrays,
 * so callers hold plain Qt values and free nothing. The helpers share no state and may be called
 * in any order.
 */
#include "update_fixtures.h"

#include "core/project/zip_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace updtest {

namespace {
// BIO_get_mem_data only points into the BIO's own buffer. The QByteArray copies those bytes, so
// the result outlives the BIO.
QByteArray drain(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return QByteArray(data, int(n));
}
} // namespace

KeyPair make_key_pair() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  EXPECT_TRUE(key);
  std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(pub.get(), key.get());
  return {drain(priv.get()), drain(pub.get())};
}

QByteArray zip_of(const QList<Entry>& entries) {
  ziparc::ZipWriter writer;
  for (const Entry& e : entries) {
    if (e.unix_mode)
      writer.add(e.name, e.data, e.unix_mode);
    else
      writer.add(e.name, e.data);
  }
  return writer.finish();
}

QString sha256_hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A failed ASSERT leaves this function but not the calling test, which is marked as failed and
  // carries on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace updtest
