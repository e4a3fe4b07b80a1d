/*
 * Decodes a DER token and answers two separate questions: whether it verifies for a digest, and
 * whether its signer's chain reaches an anchor. A check over data first reads the token's own
 * digest algorithm, hashes the data with it and goes on to the check over a digest. A failure
 * returns the TokenCheck as filled so far, with the flags not yet reached still false. OpenSSL's
 * error queue is cleared on the way, so that later calls on the thread do not meet stale errors.
 */
#include "core/signing/timestamp_token.h"

#include "core/signing/openssl_ptr.h"

#include <QTimeZone>
#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>

namespace signing {

namespace {

// More certificates than any authority's chain needs; the rest are ignored.
constexpr int MAX_TOKEN_CERTS = 32;

// One deleter for three OpenSSL types, picked by overload, so that an early return frees whatever
// was decoded.
struct TsFree {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  void operator()(TS_TST_INFO* p) const { TS_TST_INFO_free(p); }
  void operator()(TS_VERIFY_CTX* p) const { TS_VERIFY_CTX_free(p); }
};

// d2i_PKCS7 advances the pointer it is given, hence the local copy. The test of d.sign matters
// because token_certs reads through it without testing again.
std::unique_ptr<PKCS7, TsFree> read_token(const QByteArray& token) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(token.constData());
  std::unique_ptr<PKCS7, TsFree> p7(d2i_PKCS7(nullptr, &p, long(token.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
    return nullptr;
  return p7;
}

// The token's certificates (not owned), at most MAX_TOKEN_CERTS of them.
CertStackPtr token_certs(PKCS7* p7) {
  CertStackPtr out(sk_X509_new_null());
  STACK_OF(X509)* certs = p7->d.sign->cert;
  for (int i = 0; certs && i < sk_X509_num(certs) && i < MAX_TOKEN_CERTS; ++i) {
    X509* c = sk_X509_value(certs, i);
    // The extra reference lets the stack hold the certificate beside the reference that p7 keeps.
    X509_up_ref(c);
    sk_X509_push(out.get(), c);
  }
  return out;
}

// tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024. A
// missing or unreadable time gives an invalid QDateTime, which record() turns into an empty
// string.
QDateTime to_datetime(const ASN1_GENERALIZEDTIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

} // namespace

QVariantMap TokenCheck::record() const {
  QVariantMap m;
  m.insert(QStringLiteral("time"), time.isValid() ? time.toString(Qt::ISODate) : QString());
  m.insert(QStringLiteral("authority"), authority);
  m.insert(QStringLiteral("intact"), intact);
  m.insert(QStringLiteral("trusted"), trusted);
  m.insert(QStringLiteral("hash"), hash);
  return m;
}

QByteArray token_digest_name(const QByteArray& token) {
  std::unique_ptr<PKCS7, TsFree> p7 = read_token(token);
  if (!p7)
    return {};
  std::unique_ptr<TS_TST_INFO, TsFree> info(PKCS7_to_TS_TST_INFO(p7.get()));
  ERR_clear_error();
  if (!info)
    return {};
  const X509_ALGOR* algo = TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()));
  const EVP_MD* md = algo ? EVP_get_digestbyobj(algo->algorithm) : nullptr;
  return md ? QByteArray(EVP_MD_get0_name(md)) : QByteArray();
}

// When the algorithm is unknown or hashing fails, an empty digest is passed on. That skips the
// verification, so intact stays false while the time and the authority can still be reported.
TokenCheck check_token_over_data(const QByteArray& token, const QByteArray& data,
                                 X509_STORE* anchors) {
  const QByteArray name = token_digest_name(token);
  const EVP_MD* md = name.isEmpty() ? nullptr : EVP_get_digestbyname(name.constData());
  if (!md)
    return check_token_over_digest(token, QByteArray(), anchors);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.constData(), size_t(data.size()), out, &size, md, nullptr) != 1) {
    ERR_clear_error();
    return check_token_over_digest(token, QByteArray(), anchors);
  }
  return check_token_over_digest(token, QByteArray(reinterpret_cast<char*>(out), int(size)),
                                 anchors);
}

TokenCheck check_token_over_digest(const QByteArray& token, const QByteArray& digest,
                                   X509_STORE* anchors) {
  TokenCheck check;
  ERR_clear_error();
  std::unique_ptr<PKCS7, TsFree> p7 = read_token(token);
  if (!p7)
    return check;
  std::unique_ptr<TS_TST_INFO, TsFree> info(PKCS7_to_TS_TST_INFO(p7.get()));
  if (!info) {
    ERR_clear_error();
    return check;
  }
  check.time = to_datetime(TS_TST_INFO_get_time(info.get()));
  const X509_ALGOR* algo = TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()));
  if (algo) {
    // "SHA256" → "SHA-256", as people write it.
    check.hash = QString::fromLatin1(OBJ_nid2sn(OBJ_obj2nid(algo->algorithm)));
    if (check.hash.startsWith(QLatin1String("SHA")) && check.hash.size() > 3 &&
        check.hash[3].isDigit())
      check.hash.insert(3, QLatin1Char('-'));
  }

  CertStackPtr certs = token_certs(p7.get());
  X509* signer = nullptr;
  // The certificates in this stack are borrowed and only the stack itself is freed; signer stays
  // valid as long as p7 and certs live. A token with more than one signer gets no further.
  if (STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), certs.get(), 0)) {
    if (sk_X509_num(signers) == 1)
      signer = sk_X509_value(signers, 0);
    sk_X509_free(signers);
  }
  ERR_clear_error();
  if (!signer)
    return check;
  check.authority = subject_text(signer);

  // The token on its own: its signature, its signer's purpose and the imprint. The
  // authority's own certificates stand as anchors here; whether they are trusted is the
  // separate question below.
  if (!digest.isEmpty()) {
    StorePtr own(X509_STORE_new());
    std::unique_ptr<TS_VERIFY_CTX, TsFree> ctx(TS_VERIFY_CTX_new());
    if (own && ctx) {
      for (int i = 0; i < sk_X509_num(certs.get()); ++i)
        X509_STORE_add_cert(own.get(), sk_X509_value(certs.get(), i));
      // With this flag a chain may end at a certificate that is not self-signed, so a token that
      // carries just its signer's certificate can verify.
      X509_STORE_set_flags(own.get(), X509_V_FLAG_PARTIAL_CHAIN);
      TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_IMPRINT);
      // The context takes over both the store and the imprint buffer, hence release() here and an
      // OPENSSL_malloc copy of the digest below.
      TS_VERIFY_CTX_set_store(ctx.get(), own.release());
      auto* imprint = static_cast<unsigned char*>(OPENSSL_malloc(size_t(digest.size())));
      if (imprint) {
        std::memcpy(imprint, digest.constData(), size_t(digest.size()));
        TS_VERIFY_CTX_set_imprint(ctx.get(), imprint, long(digest.size()));
        check.intact = TS_RESP_verify_token(ctx.get(), p7.get()) == 1;
      }
    }
    ERR_clear_error();
  }

  StorePtr system;
  if (!anchors) {
    system.reset(X509_STORE_new());
    if (system && X509_STORE_set_default_paths(system.get()) == 1)
      anchors = system.get();
  }
  StoreCtxPtr chain(X509_STORE_CTX_new());
  // This runs whatever intact came out as: a token with the wrong imprint can still have trusted
  // set, so a caller has to read both flags.
  if (anchors && chain && X509_STORE_CTX_init(chain.get(), anchors, signer, certs.get()) == 1) {
    X509_STORE_CTX_set_purpose(chain.get(), X509_PURPOSE_TIMESTAMP_SIGN);
    check.trusted = X509_verify_cert(chain.get()) == 1;
  }
  ERR_clear_error();
  return check;
}

} // namespace signing
