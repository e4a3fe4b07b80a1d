// Listing and checking the digital signatures a PDF carries.
//
// A signature entry (QVariantMap), one per signature field that holds a signature, in the
// order of the document's form:
//   "field"  string, the field's full name
//   "signer" string, the signing certificate's subject in readable form ("" when unread)
//   "intact" bool, or an invalid QVariant when it could not be established: true only when
//            the byte ranges are sane, the CMS signature verifies, the message digest
//            matches the signed bytes and nothing but further signatures, timestamps or
//            validation data was appended after them
//   "covers_whole_file" bool (the byte ranges end at the file's end), or invalid
//   "trusted" bool, present only after a full validation: the signer's chain reaches a CA
//            of the system's store (OpenSSL's default paths)
//   "appended_after_signing" true, present only when the signature itself verified but a
//            later revision changed the document
//   "timestamp" map, present when the signature carries a timestamp or is a document
//            timestamp: what the authority proves (core/signing/timestamp_verify.h), its
//            "time" distinct from the signer's claim
//   "revocation" map: whether the signer's certificate was revoked, from the revocation data
//            the document carries (core/signing/revocation_status.h), "unknown" without any
//   "claimed_time" string, the time the signer wrote (/M, ISO 8601), when given
//
// Any thread; the bytes are only read. Bounded work for hostile input: byte ranges that
// point outside the file, overlap or leave other gaps are reported not intact; at most a
// fixed number of the CMS's certificates are used to build the chain.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantList>
#include <optional>

// The signature entries of `pdf` (empty when it has none). Throws QpdfError (or
// PasswordError) when the document cannot be read at all.
QVariantList list_signatures(const QByteArray& pdf);

// Coverage as the library reports it → true for the whole file, false for any other known
// coverage, invalid when none was reported.
QVariant covers_whole_file(const std::optional<bool>& whole);
