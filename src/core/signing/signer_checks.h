// What a verifier says about the certificate that made a signature: whether it may sign
// (validity at the claimed signing time and now, key usage), whether its keys and digest are
// strong enough, and whether its chain reaches a trust anchor (the system's store plus the
// anchors the user added).
//
// Any thread; nothing is kept between calls but what the caller holds.
#pragma once

#include "core/signing/openssl_ptr.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace signing {

struct SignerFindings {
  bool valid = false;   // every check of `problems` passed
  QStringList problems; // "expired", "not_yet_valid", "key_usage", "weak_digest", "weak_key"
  QStringList weak;     // "md5", "sha1", "rsa_<bits>" (also named in `problems`)
  bool self_signed = false;
  bool trusted = false;
  QString anchor;      // the anchor's subject when trusted
  QString trust_error; // OpenSSL's reason when not trusted
};

// A store of the system's anchors (OpenSSL's default paths) plus the PEM certificates of
// `extra_anchor_files` (a file may hold several). Throws ArgumentError naming a file that
// cannot be read or holds no certificate.
StorePtr trust_store(const QStringList& extra_anchor_files);

// The checks of `signer` (not owned) with the signing time claimed (invalid: now only), the
// OpenSSL name of the digest the signature used ("sha256"…), the other certificates that
// came with the signature (used as intermediates; may be null) and the trust store (may be
// null: not trusted).
SignerFindings check_signer(X509* signer, const QDateTime& signing_time, const QString& digest,
                            STACK_OF(X509) * intermediates, X509_STORE* store);

// An ASN.1 time as a UTC date-time (invalid when it cannot be read).
QDateTime asn1_time(const ASN1_TIME* t);

} // namespace signing
