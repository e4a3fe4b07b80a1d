// Timestamp tokens (RFC 3161): the check of a token against the digest it has to prove, and
// what it proves, as a record. Any thread; the bytes are only read. Bounded work for hostile
// input: at most a fixed number of the token's certificates are used.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <openssl/x509.h>

namespace signing {

// What a token says and whether it holds:
//   "time"      string, the time the authority certifies (ISO 8601, UTC), "" when unread
//   "authority" string, the subject of the authority's certificate ("" when unread)
//   "intact"    bool: the token's signature verifies with the authority's certificate, that
//               certificate is one for timestamping, and the token's imprint is the digest of
//               the data it stands for
//   "trusted"   bool: the authority's certificate reaches an anchor of the store the caller
//               gives (the system's store when none is given)
//   "hash"      string, the imprint's digest ("SHA-256"…)
struct TokenCheck {
  bool intact = false;
  bool trusted = false;
  QDateTime time; // invalid when unread
  QString authority;
  QString hash;
  QVariantMap record() const;
};

// Checks the token (a DER ContentInfo of SignedData with TSTInfo) against `data`, hashed with
// the token's own imprint algorithm; its authority's chain against `anchors` (not owned; null:
// the system's store). Never throws for bad input: an unreadable token is reported not intact.
TokenCheck check_token_over_data(const QByteArray& token, const QByteArray& data,
                                 X509_STORE* anchors = nullptr);

// The same with the digest already made by the caller (it must be the token's algorithm).
TokenCheck check_token_over_digest(const QByteArray& token, const QByteArray& digest,
                                   X509_STORE* anchors = nullptr);

// The token's imprint algorithm as an OpenSSL digest name ("SHA256"…), "" when unread.
QByteArray token_digest_name(const QByteArray& token);

} // namespace signing
