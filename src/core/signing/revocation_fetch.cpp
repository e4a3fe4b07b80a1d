/*
 * Asks the network for revocation proof and for a missing issuer certificate, in three fetchers of
 * one shape. Addresses come out of the certificate's own extensions, are narrowed to web ones and
 * tried in the order listed. The first answer that passes its cryptographic checks is returned as
 * DER. An address that fails adds a line to `problems` and the next one is tried. A certificate
 * that names no web address gives an empty result and leaves `problems` as it was.
 */
#include "core/signing/revocation_fetch.h"

#include "core/platform/errors.h"
#include "core/signing/openssl_ptr.h"
#include "core/update/net_request.h"

#include <QUrl>
#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace signing {

namespace {

// One deleter serves all the OpenSSL types here: the pointer's type picks the overload, so each
// object reaches its matching free function. The two stack overloads free the elements along with
// the stack.
struct OcspFree {
  void operator()(OCSP_REQUEST* p) const { OCSP_REQUEST_free(p); }
  void operator()(OCSP_RESPONSE* p) const { OCSP_RESPONSE_free(p); }
  void operator()(OCSP_BASICRESP* p) const { OCSP_BASICRESP_free(p); }
  void operator()(OCSP_CERTID* p) const { OCSP_CERTID_free(p); }
  void operator()(X509_CRL* p) const { X509_CRL_free(p); }
  void operator()(STACK_OF(OPENSSL_STRING) * p) const { X509_email_free(p); }
  void operator()(STACK_OF(DIST_POINT) * p) const { CRL_DIST_POINTS_free(p); }
  void operator()(AUTHORITY_INFO_ACCESS* p) const { AUTHORITY_INFO_ACCESS_free(p); }
};

QString who(X509* cert) { return common_name(cert); }

// The http(s) addresses among `urls`, in order.
QList<QUrl> web_addresses(const QStringList& urls) {
  // LDAP and other schemes that certificates may list are dropped without an entry in `problems`.
  QList<QUrl> out;
  for (const QString& u : urls) {
    const QUrl url(u);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
      out.append(url);
  }
  return out;
}

QStringList crl_addresses(X509* cert) {
  QStringList out;
  std::unique_ptr<STACK_OF(DIST_POINT), OcspFree> points(static_cast<STACK_OF(DIST_POINT)*>(
      X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr)));
  // `points` is null when the extension is absent or cannot be decoded; the loop then does not run
  // and the list stays empty.
  for (int i = 0; points && i < sk_DIST_POINT_num(points.get()); ++i) {
    DIST_POINT* dp = sk_DIST_POINT_value(points.get(), i);
    // Type 0 is a full name, the only form that holds complete addresses; a name relative to the
    // CRL issuer has no URI to read, and `name.fullname` would be the wrong union member.
    if (!dp->distpoint || dp->distpoint->type != 0)
      continue;
    GENERAL_NAMES* names = dp->distpoint->name.fullname;
    for (int k = 0; k < sk_GENERAL_NAME_num(names); ++k) {
      GENERAL_NAME* name = sk_GENERAL_NAME_value(names, k);
      if (name->type == GEN_URI)
        out.append(QString::fromLatin1(
            reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.uniformResourceIdentifier)),
            ASN1_STRING_length(name->d.uniformResourceIdentifier)));
    }
  }
  return out;
}

QStringList ca_issuer_addresses(X509* cert) {
  QStringList out;
  std::unique_ptr<AUTHORITY_INFO_ACCESS, OcspFree> aia(static_cast<AUTHORITY_INFO_ACCESS*>(
      X509_get_ext_d2i(cert, NID_info_access, nullptr, nullptr)));
  for (int i = 0; aia && i < sk_ACCESS_DESCRIPTION_num(aia.get()); ++i) {
    ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(aia.get(), i);
    // The same extension also lists OCSP responders, so the access method has to be compared as
    // well as the name type.
    if (OBJ_obj2nid(ad->method) == NID_ad_ca_issuers && ad->location->type == GEN_URI)
      out.append(
          QString::fromLatin1(reinterpret_cast<const char*>(
                                  ASN1_STRING_get0_data(ad->location->d.uniformResourceIdentifier)),
                              ASN1_STRING_length(ad->location->d.uniformResourceIdentifier)));
  }
  return out;
}

template <typename T> QByteArray der_of(T* object, int (*encode)(const T*, unsigned char**)) {
  // A null `der` makes the i2d function allocate the buffer itself; the bytes are copied into the
  // QByteArray before that buffer is freed. An encoding failure gives an empty array.
  unsigned char* der = nullptr;
  const int size = encode(object, &der);
  if (size <= 0)
    return {};
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

} // namespace

QByteArray fetch_ocsp(X509* cert, X509* issuer, const FetchLimits& limits, QStringList& problems) {
  std::unique_ptr<STACK_OF(OPENSSL_STRING), OcspFree> urls(X509_get1_ocsp(cert));
  QStringList listed;
  for (int i = 0; urls && i < sk_OPENSSL_STRING_num(urls.get()); ++i)
    listed.append(QString::fromLatin1(sk_OPENSSL_STRING_value(urls.get(), i)));
  for (const QUrl& url : web_addresses(listed)) {
    ERR_clear_error();
    std::unique_ptr<OCSP_REQUEST, OcspFree> req(OCSP_REQUEST_new());
    OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), cert, issuer);
    // On success the request takes ownership of `id`; on failure it is still ours and must be
    // freed here. The return skips the remaining addresses because the id depends on the two
    // certificates, not on the URL.
    if (!req || !id || !OCSP_request_add0_id(req.get(), id)) {
      OCSP_CERTID_free(id);
      problems.append(QStringLiteral("OCSP %1: request not made").arg(who(cert)));
      return {};
    }
    // Null and -1 ask OpenSSL for a random nonce of its default length. It has to be added before
    // the request is encoded.
    OCSP_request_add1_nonce(req.get(), nullptr, -1);
    const QByteArray request = der_of<OCSP_REQUEST>(req.get(), i2d_OCSP_REQUEST);
    QByteArray answer;
    try {
      answer =
          net::post(url, "application/ocsp-request", request, limits.timeout_ms, limits.max_bytes);
    } catch (const MorvenaError& e) {
      problems.append(QStringLiteral("OCSP %1: %2").arg(who(cert), e.message()));
      continue;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(answer.constData());
    std::unique_ptr<OCSP_RESPONSE, OcspFree> resp(
        d2i_OCSP_RESPONSE(nullptr, &p, long(answer.size())));
    // This status tells whether the responder handled the request, not whether the certificate is
    // good: "try later" or "unauthorized" ends here.
    if (!resp || OCSP_response_status(resp.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL) {
      problems.append(QStringLiteral("OCSP %1: unsuccessful answer").arg(who(cert)));
      continue;
    }
    std::unique_ptr<OCSP_BASICRESP, OcspFree> basic(OCSP_response_get1_basic(resp.get()));
    // Signed by the issuer or a responder the issuer authorised; about this certificate;
    // answering this request (a replayed answer carries another nonce).
    StorePtr store(X509_STORE_new());
    CertStackPtr chain(sk_X509_new_null());
    // sk_X509_push takes no reference of its own, so one is added for the stack; the store counts
    // its own.
    X509_up_ref(issuer);
    sk_X509_push(chain.get(), issuer);
    X509_STORE_add_cert(store.get(), issuer);
    // Lets `issuer` end the chain even when it is an intermediate; without the flag OpenSSL would
    // look for a self-signed root, which this store does not hold.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    std::unique_ptr<OCSP_CERTID, OcspFree> check_id(OCSP_cert_to_id(EVP_sha1(), cert, issuer));
    int status = -1, reason = -1;
    ASN1_GENERALIZEDTIME *revoked = nullptr, *this_update = nullptr, *next_update = nullptr;
    // The order matters: find_status fills the two dates that check_validity reads. The nonce
    // check gives 0 only for two differing nonces, so a responder that sends none (-1) passes.
    // Dates may be off by 300 seconds, and -1 sets no maximum age. `status` is not tested: an
    // answer saying "revoked" is returned too.
    const bool ok = basic && OCSP_basic_verify(basic.get(), chain.get(), store.get(), 0) == 1 &&
                    OCSP_check_nonce(req.get(), basic.get()) != 0 &&
                    OCSP_resp_find_status(basic.get(), check_id.get(), &status, &reason, &revoked,
                                          &this_update, &next_update) == 1 &&
                    OCSP_check_validity(this_update, next_update, 300, -1) == 1;
    ERR_clear_error();
    if (!ok) {
      problems.append(QStringLiteral("OCSP %1: answer not accepted").arg(who(cert)));
      continue;
    }
    return answer;
  }
  return {};
}

QByteArray fetch_crl(X509* cert, X509* issuer, const FetchLimits& limits, QStringList& problems) {
  for (const QUrl& url : web_addresses(crl_addresses(cert))) {
    QByteArray answer;
    try {
      answer = net::get(url, limits.timeout_ms, limits.max_bytes);
    } catch (const MorvenaError& e) {
      problems.append(QStringLiteral("CRL %1: %2").arg(who(cert), e.message()));
      continue;
    }
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(answer.constData());
    std::unique_ptr<X509_CRL, OcspFree> crl(d2i_X509_CRL(nullptr, &p, long(answer.size())));
    // The failed DER attempt does not matter here, as the PEM reader starts again from the first
    // byte of `answer`.
    if (!crl) { // some publish PEM
      BioPtr bio(BIO_new_mem_buf(answer.constData(), int(answer.size())));
      crl.reset(PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr));
    }
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    // The signature must fit the issuer's key and the list's issuer name must equal the one
    // written in `cert`, so a list from another authority is refused.
    const bool ok = crl && key && X509_CRL_verify(crl.get(), key) == 1 &&
                    X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_issuer_name(cert)) == 0;
    ERR_clear_error();
    if (!ok) {
      problems.append(QStringLiteral("CRL %1: list not accepted").arg(who(cert)));
      continue;
    }
    // Encoding the parsed list again gives DER whichever form was downloaded.
    return der_of<X509_CRL>(crl.get(), i2d_X509_CRL);
  }
  return {};
}

QByteArray fetch_issuer(X509* cert, const FetchLimits& limits, QStringList& problems) {
  for (const QUrl& url : web_addresses(ca_issuer_addresses(cert))) {
    QByteArray answer;
    try {
      // A single certificate is small, so a fixed 1 MiB (1048576 bytes) applies here instead of
      // `limits.max_bytes`.
      answer = net::get(url, limits.timeout_ms, 1024 * 1024);
    } catch (const MorvenaError& e) {
      problems.append(QStringLiteral("issuer of %1: %2").arg(who(cert), e.message()));
      continue;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(answer.constData());
    CertPtr issuer(d2i_X509(nullptr, &p, long(answer.size())));
    ERR_clear_error();
    // check_issued compares names and extensions without touching the signature; X509_verify then
    // proves that this key signed `cert`.
    if (issuer && X509_check_issued(issuer.get(), cert) == X509_V_OK &&
        X509_verify(cert, X509_get0_pubkey(issuer.get())) == 1)
      return der_of<X509>(issuer.get(), i2d_X509);
    problems.append(QStringLiteral("issuer of %1: not the issuer").arg(who(cert)));
  }
  return {};
}

} // namespace signing
