// Key pairs, release archives and signed manifests made by the update tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace updtest {

// A fresh Ed25519 key pair as PEM ("PRIVATE KEY", "PUBLIC KEY").
struct KeyPair {
  QByteArray private_pem;
  QByteArray public_pem;
};
KeyPair make_key_pair();

// One archive entry; `unix_mode` 0 records none.
struct Entry {
  QString name;
  QByteArray data;
  quint32 unix_mode = 0;
};
QByteArray zip_of(const QList<Entry>& entries);

// The hexadecimal SHA-256 of `bytes`.
QString sha256_hex(const QByteArray& bytes);

// Writes `bytes` to `path` (creating folders); fails the test when it cannot.
void write_file(const QString& path, const QByteArray& bytes);

} // namespace updtest
