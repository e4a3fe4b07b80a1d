// The CMS of a PAdES baseline B-B signature: a detached SignedData over a SHA-256 digest,
// with the signing certificate and its chain and the signed attributes content-type,
// message-digest and signing-certificate-v2 (no signing-time: the PDF's /M carries the
// time). Any thread; throws MorvenaError when OpenSSL fails.
#pragma once

#include "core/signing/identity.h"

#include <QByteArray>
#include <functional>

namespace signing {

// Makes the timestamp token over a signature value (the SignerInfo's signature octets).
using SignatureTimestamper = std::function<QByteArray(const QByteArray& signature_value)>;

// DER of the SignedData whose message digest is `sha256` (32 bytes). With `timestamper`, the
// token it returns for the signature value is added as the unsigned attribute
// signature-time-stamp (whatever it throws passes through).
QByteArray build_detached_cms(const Identity& identity, const QByteArray& sha256,
                              const SignatureTimestamper& timestamper = {});

} // namespace signing
