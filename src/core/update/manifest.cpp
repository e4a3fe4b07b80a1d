/*
 * Builds and checks signed update manifests: flat JSON objects of strings carrying an Ed25519
 * signature in "sig". Signing and verifying both rebuild the same canonical bytes from the parsed
 * members, so the layout of the JSON text does not matter, only its content. verify_manifest
 * checks the signature before it looks at version, hash or address, and returns values taken from
 * the object that was verified. Failures are reported by exception. The version helpers at the end
 * serve to decide whether a verified manifest offers something newer.
 */
#include "core/update/manifest.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/version.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace update {

namespace {

// These deleters let unique_ptr release OpenSSL objects on each way out, including the exceptions
// thrown between creation and use.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

constexpr int kSignatureSize = 64;

// Reads a PEM private or public key and accepts it only if it is Ed25519; a well-formed key of
// another kind, such as RSA, throws too. The memory BIO reads `pem` in place, so `pem` must
// outlive it, as it does within this call.
Pkey read_key(const QByteArray& pem, bool private_key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  if (!bio)
    throw MorvenaError(tr("memoria esaurita"));
  Pkey key(private_key ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw MorvenaError(private_key ? tr("chiave privata Ed25519 non valida")
                                   : tr("chiave pubblica Ed25519 non valida"));
  return key;
}

// Appends `text` as a quoted JSON string with one fixed spelling per character. Signatures depend
// on these exact bytes, so changing an escape would invalidate manifests already signed.
void append_string(QByteArray& out, const QString& text) {
  out += '"';
  for (const char32_t c : text.toUcs4()) {
    switch (c) {
    case U'"':
      out += "\\\"";
      break;
    case U'\\':
      out += "\\\\";
      break;
    case U'\b':
      out += "\\b";
      break;
    case U'\t':
      out += "\\t";
      break;
    case U'\n':
      out += "\\n";
      break;
    case U'\f':
      out += "\\f";
      break;
    case U'\r':
      out += "\\r";
      break;
    default:
      if (c < 0x20)
        out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toLatin1();
      else
        out += QString::fromUcs4(&c, 1).toUtf8();
    }
  }
  out += '"';
}

// A missing member reads as undefined, which is not a string, so absent, wrongly typed and empty
// values all end in the same error.
QString required_string(const QJsonObject& object, const QString& key) {
  const QJsonValue v = object.value(key);
  if (!v.isString() || v.toString().isEmpty())
    throw MorvenaError(fill(tr("manifest senza \"{}\""), {key}));
  return v.toString();
}

} // namespace

// Produces the bytes that are signed: sorted keys, no spaces, without "sig", which cannot cover
// itself. Members version "1.2" and note "a" give {"note":"a","version":"1.2"}. Unknown members
// are included, so adding one after signing breaks the signature.
QByteArray canonical_bytes(const QJsonObject& manifest) {
  QStringList keys = manifest.keys();
  keys.removeAll(QStringLiteral("sig"));
  // Sorts by code point, not by QString's UTF-16 units: the two differ above U+FFFF, where
  // surrogates would put U+1F600 before U+FF01.
  std::sort(keys.begin(), keys.end(),
            [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
  QByteArray out("{");
  for (const QString& key : keys) {
    const QJsonValue v = manifest.value(key);
    if (!v.isString())
      throw MorvenaError(fill(tr("il membro \"{}\" del manifest non è una stringa"), {key}));
    // Only the opening brace is there before the first member, so a size above 1 means a comma is
    // due.
    if (out.size() > 1)
      out += ',';
    append_string(out, key);
    out += ':';
    append_string(out, v.toString());
  }
  out += '}';
  return out;
}

QVariantMap verify_manifest(const QByteArray& body, const QByteArray& public_key_pem) {
  QByteArray text = body;
  // Dropping a byte order mark cannot affect the signature, which is computed over the rebuilt
  // bytes and not over `body`.
  if (text.startsWith("\xEF\xBB\xBF"))
    text.remove(0, 3);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw MorvenaError(fill(tr("manifest non valido: {}"), {error.errorString()}));
  const QJsonObject object = doc.object();
  const QJsonValue sig_value = object.value(QStringLiteral("sig"));
  if (!sig_value.isString())
    throw MorvenaError(tr("manifest senza firma"));
  // Decoding is strict, so stray characters are an error instead of being skipped; the result must
  // be exactly the 64 bytes of an Ed25519 signature.
  const auto decoded = QByteArray::fromBase64Encoding(sig_value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != kSignatureSize)
    throw MorvenaError(tr("firma del manifest malformata"));
  const QByteArray signed_bytes = canonical_bytes(object);

  const Pkey key = read_key(public_key_pem, false);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so OpenSSL wants a null digest and the one-shot call over the
  // whole message. Only a result of 1 is success; 0 and negative values are failures.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.data()),
                       size_t(decoded.decoded.size()),
                       reinterpret_cast<const unsigned char*>(signed_bytes.constData()),
                       size_t(signed_bytes.size())) != 1)
    throw MorvenaError(tr("firma del manifest non valida"));

  const QString version = required_string(object, QStringLiteral("version"));
  if (!is_plain_version(version))
    throw MorvenaError(fill(tr("versione del manifest non valida: {}"), {version}));
  // Lower-cased before the check, so upper-case hex is accepted and callers get one form to
  // compare with.
  const QString sha = required_string(object, QStringLiteral("sha256")).toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  if (!hex.match(sha).hasMatch())
    throw MorvenaError(tr("sha256 del manifest non valido"));
  // The note is optional: when absent it is returned as an empty string.
  const QJsonValue note = object.value(QStringLiteral("note"));
  return {{QStringLiteral("version"), version},
          {QStringLiteral("url"), required_string(object, QStringLiteral("url"))},
          {QStringLiteral("sha256"), sha},
          {QStringLiteral("note"), note.isString() ? note.toString() : QString()}};
}

// Any "sig" already in `record` is dropped and values are turned into strings, as canonical_bytes
// demands. The version and hash formats are not checked here; verify_manifest does that on
// reading.
QByteArray sign_manifest(const QVariantMap& record, const QByteArray& private_key_pem) {
  QJsonObject object;
  for (auto it = record.cbegin(); it != record.cend(); ++it)
    if (it.key() != QLatin1String("sig"))
      object.insert(it.key(), it.value().toString());
  const QByteArray signed_bytes = canonical_bytes(object);
  const Pkey key = read_key(private_key_pem, true);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  QByteArray signature(kSignatureSize, '\0');
  // In and out: OpenSSL reads the buffer's size from it and leaves the signature's length,
  // compared with 64 below.
  size_t length = size_t(signature.size());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(signed_bytes.constData()),
                     size_t(signed_bytes.size())) != 1 ||
      length != size_t(kSignatureSize))
    throw MorvenaError(tr("firma del manifest non riuscita"));
  object.insert(QStringLiteral("sig"), QString::fromLatin1(signature.toBase64()));
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool is_plain_version(const QString& version) {
  // At most nine digits per part keeps each number within a 32-bit int. "1.4.0" passes; "v1.4" and
  // "1..2" do not.
  static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
  return plain.match(version).hasMatch();
}

bool is_newer(const QString& candidate, const QString& current) {
  // Parsed forms are compared because as text "1.10" would sort before "1.9".
  return parse(candidate) > parse(current);
}

} // namespace update
