// The certificates a signature stands on, read from its /Contents: the signer's (or the
// authority's, for a document timestamp) and those of a timestamp inside it, with the
// certificates that came along. Any thread; never throws for bad input (nothing is found).
#pragma once

#include "core/signing/openssl_ptr.h"

#include <string>
#include <vector>

namespace signing {

struct SignatureCertificates {
  std::vector<CertPtr> ends; // the signer, then a timestamp's authority
  std::vector<CertPtr> pool; // every certificate that came with them (at most a fixed number)
};

// `contents` is a CMS SignedData, or a timestamp token when `is_token` (document timestamps).
SignatureCertificates signature_certificates(const std::string& contents, bool is_token);

// The issuer of `cert` among `pool` (not owned): a certificate whose subject, key identifier
// and key match and whose key verifies `cert`'s signature; nullptr when none does.
X509* issuer_in(X509* cert, const std::vector<CertPtr>& pool);

// Whether `cert` issued itself (a root: nothing above it to ask about revocation).
bool self_issued(X509* cert);

} // namespace signing
