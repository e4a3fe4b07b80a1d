// The timestamps of a file's signatures as the verification reports them: the token a
// signature carries as its unsigned attribute signature-time-stamp, and the token of a
// document timestamp. Each becomes a "timestamp" record (see TokenCheck::record) with
//   "kind" "signature" (over the signature's value) or "document" (over the signed bytes)
// beside "time", "authority", "intact", "trusted" and "hash". Any thread; never throws for
// bad input.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <string>

namespace signing {

// The record of the timestamp inside the CMS `cms_der`; empty when it carries none. A token
// that is there but cannot be read is reported with "intact" false.
QVariantMap signature_timestamp(const std::string& cms_der);

// The record of a document timestamp whose token is `token` over `signed_bytes` (the two
// byte ranges joined).
QVariantMap document_timestamp(const std::string& token, const QByteArray& signed_bytes);

// A PDF date ("D:20270103141500+01'00'") as ISO 8601 with its offset; "" when unreadable.
QString iso_of_pdf_date(const QByteArray& pdf_date);

} // namespace signing
