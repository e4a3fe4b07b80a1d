/*
 * Obtains an RFC 3161 timestamp token for a SHA-256 digest from an authority reached over the
 * network. The digest goes into a request with a fresh nonce, the encoded request is posted, and
 * the answer is checked against those same request bytes before its token is returned. Failures in
 * building the request or checking the answer end in refuse, which throws, so no partial result
 * gets out.
 */
#include "core/signing/timestamp_client.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/openssl_ptr.h"
#include "core/update/net_request.h"

#include <QSettings>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ts.h>

namespace signing {

namespace {

// An authority's answer: the token and a status; far below this.
constexpr qint64 MAX_RESPONSE_BYTES = 1024 * 1024;

// One deleter serves these OpenSSL types; overload resolution picks the matching free function.
struct TsFree {
  void operator()(TS_REQ* p) const { TS_REQ_free(p); }
  void operator()(TS_RESP* p) const { TS_RESP_free(p); }
  void operator()(TS_VERIFY_CTX* p) const { TS_VERIFY_CTX_free(p); }
  void operator()(TS_MSG_IMPRINT* p) const { TS_MSG_IMPRINT_free(p); }
  void operator()(X509_ALGOR* p) const { X509_ALGOR_free(p); }
  void operator()(ASN1_INTEGER* p) const { ASN1_INTEGER_free(p); }
};

// Empties OpenSSL's queue, so a caller wanting its error text must take it beforehand.
[[noreturn]] void refuse(const QString& cause) {
  ERR_clear_error();
  throw MorvenaError(fill(tr("marca temporale rifiutata: {}"), {cause}));
}

QByteArray der_of_request(TS_REQ* req) {
  // Given a null pointer, i2d allocates the buffer itself; it is copied, then released with
  // OPENSSL_free.
  unsigned char* der = nullptr;
  const int size = i2d_TS_REQ(req, &der);
  if (size <= 0)
    refuse(tr("richiesta non creata"));
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

// The TS setters copy what they receive, so the local imprint, algorithm and nonce are still freed
// here. The digest's length is checked by request_timestamp, not here.
std::unique_ptr<TS_REQ, TsFree> make_request(const QByteArray& sha256) {
  std::unique_ptr<TS_REQ, TsFree> req(TS_REQ_new());
  std::unique_ptr<X509_ALGOR, TsFree> algo(X509_ALGOR_new());
  std::unique_ptr<TS_MSG_IMPRINT, TsFree> imprint(TS_MSG_IMPRINT_new());
  unsigned char nonce_bytes[16];
  if (!req || !algo || !imprint || RAND_bytes(nonce_bytes, sizeof nonce_bytes) != 1)
    refuse(tr("richiesta non creata"));
  // For example 0xff becomes 0x7f, leaving 127 random bits.
  nonce_bytes[0] &= 0x7f; // a positive INTEGER
  std::unique_ptr<ASN1_INTEGER, TsFree> nonce(ASN1_INTEGER_new());
  BIGNUM* bn = BN_bin2bn(nonce_bytes, sizeof nonce_bytes, nullptr);
  const bool nonce_ok = nonce && bn && BN_to_ASN1_INTEGER(bn, nonce.get());
  BN_free(bn);
  if (!nonce_ok ||
      X509_ALGOR_set0(algo.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) != 1 ||
      TS_MSG_IMPRINT_set_algo(imprint.get(), algo.get()) != 1 ||
      TS_MSG_IMPRINT_set_msg(
          imprint.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(sha256.constData())),
          int(sha256.size())) != 1 ||
      TS_REQ_set_version(req.get(), 1) != 1 ||
      TS_REQ_set_msg_imprint(req.get(), imprint.get()) != 1 ||
      TS_REQ_set_nonce(req.get(), nonce.get()) != 1 || TS_REQ_set_cert_req(req.get(), 1) != 1)
    refuse(tr("richiesta non creata"));
  return req;
}

} // namespace

QUrl configured_tsa_url() {
  const QSettings settings(QStringLiteral("Morvena"), QStringLiteral("Morvena"));
  // A missing or blank setting gives an empty QUrl.
  const QString value = settings.value(QStringLiteral("tsa_url")).toString().trimmed();
  return value.isEmpty() ? QUrl() : QUrl(value);
}

QByteArray token_from_response(const QByteArray& request_der, const QByteArray& response_der) {
  ERR_clear_error();
  const unsigned char* rp = reinterpret_cast<const unsigned char*>(request_der.constData());
  std::unique_ptr<TS_REQ, TsFree> req(d2i_TS_REQ(nullptr, &rp, long(request_der.size())));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(response_der.constData());
  std::unique_ptr<TS_RESP, TsFree> resp(d2i_TS_RESP(nullptr, &p, long(response_der.size())));
  if (!req)
    refuse(tr("richiesta non creata"));
  if (!resp)
    refuse(tr("risposta illeggibile"));
  TS_STATUS_INFO* status = TS_RESP_get_status_info(resp.get());
  // A missing status becomes -1 and is refused like any other value but 0 and 1.
  const long granted = status ? ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(status)) : -1;
  if (granted != 0 && granted != 1) // granted, granted with mods
    refuse(fill(tr("l'autorità ha rifiutato la richiesta (stato {})"), {QString::number(granted)}));
  // The token still belongs to resp, so it is not freed separately.
  PKCS7* token = TS_RESP_get_token(resp.get());
  if (!token)
    refuse(tr("risposta illeggibile"));

  // Version, imprint (the digest and its algorithm) and nonce as the request sent them; the
  // token's signature by a timestamping certificate it carries.
  std::unique_ptr<TS_VERIFY_CTX, TsFree> ctx(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
  StorePtr own(X509_STORE_new());
  if (!ctx || !own)
    refuse(tr("richiesta non creata"));
  // The type is tested first because d is a union: d.sign has meaning only for signed data.
  STACK_OF(X509)* certs =
      PKCS7_type_is_signed(token) && token->d.sign ? token->d.sign->cert : nullptr;
  if (!certs || sk_X509_num(certs) == 0)
    refuse(tr("manca il certificato dell'autorità"));
  // The store is filled from the token's own certificates, at most 32. Verification therefore
  // shows that the token is consistent with a certificate it carries, not that the authority
  // chains to a system anchor.
  for (int i = 0; i < sk_X509_num(certs) && i < 32; ++i)
    X509_STORE_add_cert(own.get(), sk_X509_value(certs, i));
  X509_STORE_set_flags(own.get(), X509_V_FLAG_PARTIAL_CHAIN);
  // The context made from the request leaves the signature check off, so it is switched on here;
  // that check needs the store set next.
  TS_VERIFY_CTX_add_flags(ctx.get(), TS_VFY_SIGNATURE);
  // The context takes ownership of the store, hence release: keeping it in own would free it
  // twice.
  TS_VERIFY_CTX_set_store(ctx.get(), own.release());
  if (TS_RESP_verify_response(ctx.get(), resp.get()) != 1) {
    // Taken before refuse, which clears the queue.
    const QString cause = take_openssl_error();
    refuse(tr("la risposta non corrisponde alla richiesta") +
           (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')));
  }

  unsigned char* der = nullptr;
  // Only the token is encoded again; the response's status wrapper is dropped.
  const int size = i2d_PKCS7(token, &der);
  if (size <= 0)
    refuse(tr("risposta illeggibile"));
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

QByteArray request_timestamp(const QUrl& tsa, const QByteArray& sha256, int timeout_ms) {
  // Raw bytes are expected: a hex digest has 64 characters and is rejected as a programming error.
  if (sha256.size() != 32)
    throw std::logic_error("request_timestamp needs a SHA-256 digest");
  std::unique_ptr<TS_REQ, TsFree> req = make_request(sha256);
  const QByteArray request = der_of_request(req.get());
  QByteArray answer;
  // The try covers only the exchange, so refusals from token_from_response keep their own message
  // instead of being reported as an unreachable authority.
  try {
    answer = net::post(tsa, "application/timestamp-query", request, timeout_ms, MAX_RESPONSE_BYTES);
  } catch (const MorvenaError& e) {
    throw MorvenaError(
        fill(tr("autorità di marca temporale non raggiungibile: {}"), {e.message()}));
  }
  return token_from_response(request, answer);
}

} // namespace signing
