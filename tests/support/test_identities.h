// Test signing identities made on the spot with the openssl program: a self-signed one and a
// two-level chain (a test CA and a person it certified). Nothing is committed; every file
// lives in a temporary folder owned by the caller.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fixtures {

// Runs a program to its end; its exit code (-1 when it could not start). `out` gets stdout.
int run_program(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                const QByteArray& input = {});

// What poppler's pdfsig prints for the signatures of the PDF at `path` (its standard output;
// empty when it does not run: callers check with REQUIRE_PROGRAM("pdfsig") first).
QString pdfsig_report(const QString& path);

struct TestIdentity {
  QString p12;      // the PKCS#12 file
  QString password; // its password
  QString cert;     // the signer's certificate (PEM)
  QString key;      // the signer's key (PEM, unencrypted)
  QString ca;       // the issuing CA's certificate (PEM); empty for a self-signed identity
};

// A self-signed identity for `common_name` in `dir`. Both throw std::runtime_error when openssl
// fails, or is not installed (the message then names the package to install).
TestIdentity self_signed_identity(const QString& dir, const QString& common_name = "Mario Rossi");
// A CA "Morvena Test CA" and a person certified by it; the PKCS#12 carries the CA too.
TestIdentity chained_identity(const QString& dir);

} // namespace fixtures
