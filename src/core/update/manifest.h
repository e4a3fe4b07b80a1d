// The release manifest: what a release offers, signed by whoever publishes releases.
//
// A manifest is a UTF-8 JSON object (a leading byte-order mark allowed) whose members are all
// strings: `version` (dotted integers, "1.0.2"), `url` (the release ZIP), `sha256` (the ZIP's
// SHA-256, 64 hexadecimal digits, any case), `note` (release notes, carried only) and `sig`.
//
// `sig` is the base64 of an Ed25519 signature over the manifest's canonical form: the object
// without its `sig` member, members sorted by key (Unicode code points), written without any
// white space as {"key":"value",...}; in strings `"` and `\` are escaped with a backslash,
// U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r, the other characters below
// U+0020 as \u00xx (lower-case hex), and every other character as its own UTF-8 bytes.
// (This is what Python's json.dumps(m, sort_keys=True, separators=(",", ":"),
// ensure_ascii=False) writes.) Members other than the five above are signed and ignored.
//
// Keys are PEM files: a SubjectPublicKeyInfo "PUBLIC KEY" to verify, a PKCS#8 "PRIVATE KEY"
// to sign (`openssl genpkey -algorithm ed25519`). Pure functions, any thread. Failures throw
// MorvenaError with the reason.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace update {

// The canonical bytes of `manifest` (its `sig` member left out). Throws when a member is not
// a string.
QByteArray canonical_bytes(const QJsonObject& manifest);

// Checks `body` against the Ed25519 public key in `public_key_pem` and returns the manifest
// record {version, url, sha256 (lower case), note}. Throws when the body is no JSON object,
// the signature is missing, malformed or wrong, the key is no Ed25519 public key, or a member
// is missing or malformed (version not dotted integers, sha256 not 64 hex digits, url empty).
QVariantMap verify_manifest(const QByteArray& body, const QByteArray& public_key_pem);

// The signed manifest file for `record` (its string members; `sig` is replaced): the
// members and their `sig`, as indented JSON. Throws when the key is no Ed25519 private key.
QByteArray sign_manifest(const QVariantMap& record, const QByteArray& private_key_pem);

// Whether `version` is dotted decimal integers ("1", "1.0.10"), the only form that names a
// staging folder.
bool is_plain_version(const QString& version);

// Version order: `candidate` is newer than `current` by parse() (core/platform/version.h).
bool is_newer(const QString& candidate, const QString& current);

} // namespace update
