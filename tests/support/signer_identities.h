// Signing identities with the faults a verifier must see, made on the spot with the openssl
// program: a root CA and an intermediate CA, and leaves issued by the intermediate with chosen
// validity dates, key usage and key size. Nothing is committed; every file lives in the
// caller's temporary folder.
#pragma once

#include "support/test_identities.h"

#include <QString>

namespace fixtures {

struct LeafSpec {
  QString name;       // file stem and common name
  QString not_before; // "YYYYMMDDHHMMSSZ"; empty: now
  QString not_after;  // "YYYYMMDDHHMMSSZ"; empty: in 30 days
  QString key_usage = QStringLiteral("critical,digitalSignature,nonRepudiation");
  int rsa_bits = 2048;
};

// A two-level CA in `dir` (root.pem, intermediate.pem); `issue` makes leaves below it.
class TestCa {
public:
  // Throws std::runtime_error when openssl fails or is not installed.
  explicit TestCa(const QString& dir);
  QString root_cert() const;
  QString intermediate_cert() const;
  // A leaf issued by the intermediate; its PKCS#12 carries the intermediate (not the root).
  TestIdentity issue(const LeafSpec& spec) const;

private:
  QString dir_;
};

} // namespace fixtures
