// Fetching what proves a certificate was not revoked: an OCSP response from the address in
// its Authority Information Access, a CRL from its CRL distribution points, and a missing
// issuer from the AIA's caIssuers address. Every request goes through the shared HTTP client
// (https, plain http only to loopback) with a time limit; what comes back is checked before
// it is kept (an OCSP response signed for the issuer and naming the certificate; a CRL
// signed by the issuer).
//
// Blocking; any thread with a QCoreApplication in the process. Network failures are not
// thrown: the answer is then missing, and `problems` says why.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <openssl/x509.h>

namespace signing {

struct FetchLimits {
  int timeout_ms = 15000;              // each request
  qint64 max_bytes = 16 * 1024 * 1024; // each answer (CRLs can be large)
};

// The DER OCSP response for `cert` issued by `issuer`, or empty.
QByteArray fetch_ocsp(X509* cert, X509* issuer, const FetchLimits& limits, QStringList& problems);

// The DER CRL of `cert`'s distribution points signed by `issuer`, or empty.
QByteArray fetch_crl(X509* cert, X509* issuer, const FetchLimits& limits, QStringList& problems);

// The DER certificate of `cert`'s issuer from its caIssuers address, or empty.
QByteArray fetch_issuer(X509* cert, const FetchLimits& limits, QStringList& problems);

} // namespace signing
