// Long-term validation data: for every signature and timestamp of a file, the chain of its
// certificates and, for each certificate below a root, an OCSP response and a CRL, fetched
// from the addresses the certificates name (core/signing/revocation_fetch.h) and written
// into the document security store (/DSS with /Certs, /OCSPs, /CRLs and one /VRI entry per
// signature) as one incremental revision: earlier signatures stay intact.
//
// Blocking (the network is asked); any thread with a QCoreApplication in the process.
#pragma once

#include "core/signing/revocation_fetch.h"

#include <QByteArray>
#include <QStringList>

struct ValidationDataResult {
  QByteArray pdf;
  int certificates = 0; // added to the store (already stored ones are not repeated)
  int ocsp_responses = 0;
  int crls = 0;
};

// The document with its validation data. Throws ArgumentError when it has no signatures, or
// (like the other extensions of a signed file) when it is encrypted or cannot be extended;
// MorvenaError naming the certificates for which neither an OCSP response nor a CRL could be
// had (nothing is written then: the file would not be long-term verifiable); QpdfError when
// it cannot be read.
ValidationDataResult add_validation_data(const QByteArray& pdf,
                                         const signing::FetchLimits& limits = {});
