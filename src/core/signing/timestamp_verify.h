// The timestamp a signature carries as its unsigned attribute signature-time-stamp, as the
// verification reports it: a "timestamp" record (see TokenCheck::record) with
//   "kind" "signature" (over the signature's value)
// beside "time", "authority", "intact", "trusted" and "hash". (A document timestamp is
// checked with the other signatures, core/signing/signature_verify.cpp, and reported alike with
// "kind" "document".) Any thread; never throws for bad input.
#pragma once

#include <QVariantMap>
#include <openssl/x509.h>
#include <string>

namespace signing {

// The record of the timestamp inside the CMS `cms_der`, its authority's chain judged against
// `anchors` (not owned; null: the system's store); empty when it carries none. A token that is
// there but cannot be read is reported with "intact" false.
QVariantMap signature_timestamp(const std::string& cms_der, X509_STORE* anchors = nullptr);

} // namespace signing
