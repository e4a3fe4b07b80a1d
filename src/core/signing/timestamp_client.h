// Asking a timestamp authority (RFC 3161 over HTTP) for a token over a SHA-256 digest. The
// address obeys the program's one rule (https anywhere, plain http only to loopback); the
// request carries a fresh nonce and asks for the authority's certificate, and the answer is
// accepted only when its status is granted, its imprint is the digest sent, its nonce the
// one sent, and the token is signed by a timestamping certificate it carries.
//
// Blocking; any thread with a QCoreApplication in the process (the request runs its own event
// loop). Throws MorvenaError with a short cause when the authority cannot be reached, answers
// badly or refuses.
#pragma once

#include <QByteArray>
#include <QUrl>

namespace signing {

constexpr int TIMESTAMP_TIMEOUT_MS = 30000;

// The authority of the settings ("tsa_url"; none by default): empty when unset.
QUrl configured_tsa_url();

// The DER TimeStampToken (a ContentInfo) over `sha256` (32 bytes).
QByteArray request_timestamp(const QUrl& tsa, const QByteArray& sha256,
                             int timeout_ms = TIMESTAMP_TIMEOUT_MS);

// The check of an authority's answer to the request `request_der`: the token, or MorvenaError.
QByteArray token_from_response(const QByteArray& request_der, const QByteArray& response_der);

} // namespace signing
