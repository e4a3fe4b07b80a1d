// Listing and checking the digital signatures and document timestamps a PDF carries.
//
// One verdict record (QVariantMap) per signature field that holds a signature, in the order of
// the document's form:
//   "field"   string, the field's full name
//   "type"    "signature" or "timestamp" (a document timestamp)
//   "signer"  string, the signing certificate's subject in readable form ("" when unread)
//   "intact"  bool, or an invalid QVariant when it could not be established (then
//             "unverifiable_reason" says why): the byte ranges are sane, the CMS signature
//             verifies and the digest matches the signed bytes (for a timestamp: its message
//             imprint). Says nothing about later revisions: see "modification"
//   "covers_whole_file" bool (the byte ranges end at the file's end), or invalid
//   "signed_length" where the signed bytes end (the signed revision is the file's first
//             signed_length bytes); present only when the byte ranges were read
//   "modification" what later revisions changed (revision_changes.h: "none", "signatures",
//             "form_filling", "annotations", "other"), invalid when not intact;
//             "modification_detail" names the first change of level "other"
//   "appended_after_signing" true, present only when the signature itself verified but a
//             later revision changed more than signatures and validation data
//   "certification" present only on a certification signature: {"permission": 1|2|3,
//             "respected": bool, "reason": string when not}
//   "permitted" bool, the changes after the signature stay within the document's
//             certification and the signature's field locks; "permitted_reason" when not
//   "signer_valid" bool, "signer_problems" list of "expired", "not_yet_valid",
//             "key_usage" (a timestamp's also without the timestamping purpose),
//             "weak_digest", "weak_key"; "weak" list of "md5", "sha1",
//             "rsa_<bits>"; "digest" the digest's name ("sha256"…); "self_signed" bool
//   "trusted" bool, present only when the signer's certificate was read: its chain reaches an
//   anchor (the system's store or one the
//             caller gave); "trust_anchor" the anchor's subject, "trust_error" why not
//   "signing_time" ISO 8601 UTC string (the CMS's signing time, the timestamp's time, or
//             the dictionary's /M), invalid when none
//   "reason", "location" strings from the signature dictionary ("" when absent)
//   "timestamp" present when the signature carries a timestamp over its value, and on every
//             document timestamp: what the authority proves, {"kind": "signature"|"document",
//             "time" (ISO 8601 UTC, the authority's), "authority", "intact", "trusted",
//             "hash"} (core/signing/timestamp_verify.h); its "time" is proven, "signing_time"
//             only claimed by the signer; its "intact" also asks that a certificate made for
//             timestamping signed the token
//   "revocation" whether the signer's certificate was revoked, from the revocation data the
//             document carries (core/signing/revocation_status.h), "unknown" without any
//
// Any thread; the bytes are only read. Bounded work for hostile input: byte ranges that
// point outside the file, overlap or leave other gaps are reported not intact; at most a
// fixed number of the CMS's certificates are used to build the chain.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

struct VerifyOptions {
  QString password;               // for a protected file ("" tries the empty password)
  QStringList trust_anchor_files; // PEM (or DER) certificates trusted besides the system's
};

// The verdict records of `pdf` (empty when it has none). Throws PasswordError when the file
// needs another password, QpdfError when the document cannot be read at all, ArgumentError
// when an anchor file cannot be read.
QVariantList list_signatures(const QByteArray& pdf, const VerifyOptions& options = {});

// Coverage as the library reports it → true for the whole file, false for any other known
// coverage, invalid when none was reported.
QVariant covers_whole_file(const std::optional<bool>& whole);

// Whether the record's signature verifies and nothing but signatures and validation data came
// after it: the signatures a rewrite of the document would break.
bool verdict_signed_as_shown(const QVariantMap& record);

// Whether the timestamp a signature carries over its value is there and does not hold (a
// document timestamp's own record answers false: its "intact" says it).
bool verdict_timestamp_fails(const QVariantMap& record);

// Whether the document's own revocation data says the signer's certificate was revoked
// before the signature existed. Only a timestamp that holds proves when it existed: without
// one, a revoked certificate counts as revoked whatever time the signer claims.
bool verdict_signer_revoked(const QVariantMap& record);

// Whether a verdict record is the plain good one: intact, nothing but signatures after it,
// within its certification and locks, a valid, trusted and unrevoked signer, and a
// timestamp that holds when it carries one.
bool verdict_is_good(const QVariantMap& record);
