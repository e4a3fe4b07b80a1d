// core/signing/ is the PDF digital-signature library: PKCS#12 identities, the incremental
// writer that appends one revision to a PDF, PAdES signing (CAdES detached CMS, SHA-256) and
// the verification of the signatures a file carries, on OpenSSL 3 and qpdf.
//
// A signing identity loaded from a PKCS#12 file: the private key, its certificate and the
// chain that came with it. The PKCS#12 bytes and the password stay in memory only; neither
// is ever logged. Any thread.
#pragma once

#include "core/platform/errors.h"
#include "core/signing/openssl_ptr.h"

#include <QByteArray>
#include <QString>

// The identity cannot be loaded: a wrong password, a file that is no PKCS#12, or one without
// a key and a certificate. The text starts with "certificato o password non validi"
// (translated), followed by ": " and the cause when the cause is more than a wrong password.
class IdentityError : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};

namespace signing {

struct Identity {
  KeyPtr key;
  CertPtr cert;
  CertStackPtr chain; // the other certificates of the file, possibly empty (never null)
};

// Loads the identity from the PKCS#12 bytes with the password (UTF-8). Throws IdentityError.
Identity load_identity(const QByteArray& pkcs12, const QString& password);

} // namespace signing
