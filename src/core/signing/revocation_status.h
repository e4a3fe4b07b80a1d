// Whether a signature's certificate was revoked, judged offline from the revocation data the
// document itself carries (/DSS: OCSP responses first, then CRLs), each accepted only when
// signed for the certificate's issuer. Any thread; never throws for bad input.
#pragma once

#include <QVariantMap>
#include <qpdf/QPDF.hh>
#include <string>

namespace signing {

// The "revocation" record of the signer of `contents` (a CMS SignedData, or a timestamp
// token when `is_token`):
//   "status"     "not_revoked", "revoked" or "unknown" (no usable data in the document)
//   "source"     "ocsp" or "crl" ("" when unknown)
//   "time"       ISO 8601 UTC: the time the answer speaks for (its thisUpdate / lastUpdate)
//   "revoked_at" ISO 8601 UTC, only when revoked
QVariantMap revocation_from_document(QPDF& pdf, const std::string& contents, bool is_token);

} // namespace signing
