/*
 * Reads a signer's revocation status from the validation data stored in the PDF, without the
 * network. The signature's certificates and those in /DSS form a pool in which the signer's issuer
 * is sought. Stored OCSP responses are then tried, and CRLs only if no response settles the
 * matter. The first item that verifies against the issuer and gives a definite status decides;
 * otherwise the result is "unknown".
 */
#include "core/signing/revocation_status.h"

#include "core/signing/bounded_stream.h"
#include "core/signing/signature_certificates.h"

#include <QDateTime>
#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <qpdf/Buffer.hh>

namespace signing {

namespace {

// More stored items than any real store holds; the rest are not looked at.
constexpr int MAX_ITEMS = 256;

// ISO text in UTC, or empty if there is no readable time. The null test is needed because
// ASN1_TIME_to_tm would take null as the current time. `tm` counts years from 1900 and months from
// 0: 124 and 0 become January 2024.
QString iso(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC)
      .toString(Qt::ISODate);
}

std::vector<QByteArray> stored(QPDF& pdf, const char* key) {
  std::vector<QByteArray> out;
  QPDFObjectHandle array = pdf.getRoot().getKey("/DSS").getKey(key);
  if (!array.isArray())
    return out;
  // The limit counts array positions, so items without usable data use it up too; it applies to
  // each array separately.
  for (int i = 0; i < array.getArrayNItems() && i < MAX_ITEMS; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (std::optional<QByteArray> data = bounded_stream_data(item))
      out.push_back(std::move(*data));
  }
  return out;
}

QVariantMap record(const char* status, const char* source, const QString& time,
                   const QString& revoked_at = {}) {
  QVariantMap m;
  m.insert(QStringLiteral("status"), QString::fromLatin1(status));
  m.insert(QStringLiteral("source"), QString::fromLatin1(source));
  m.insert(QStringLiteral("time"), time);
  // The key is left out when there is no date, so a "revoked" record may lack it if its date could
  // not be read.
  if (!revoked_at.isEmpty())
    m.insert(QStringLiteral("revoked_at"), revoked_at);
  return m;
}

} // namespace

QVariantMap revocation_from_document(QPDF& pdf, const std::string& contents, bool is_token) {
  SignatureCertificates found = signature_certificates(contents, is_token);
  const QVariantMap unknown = record("unknown", "", QString());
  if (found.ends.empty())
    return unknown;
  // `cert` is borrowed from `found.ends`, so `found` must live until the return; only its pool is
  // moved out.
  X509* cert = found.ends.front().get();
  std::vector<CertPtr> pool = std::move(found.pool);
  try {
    for (const QByteArray& der : stored(pdf, "/Certs")) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
      if (X509* c = d2i_X509(nullptr, &p, long(der.size())))
        pool.emplace_back(c);
    }
    X509* issuer = issuer_in(cert, pool);
    // Without an issuer there is no key to check stored items against, and a self-issued
    // certificate has no separate authority to vouch for it.
    if (!issuer || self_issued(cert)) {
      ERR_clear_error();
      return unknown;
    }
    StorePtr store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), issuer);
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    CertStackPtr chain(sk_X509_new_null());
    X509_up_ref(issuer);
    sk_X509_push(chain.get(), issuer);
    std::unique_ptr<OCSP_CERTID, decltype(&OCSP_CERTID_free)> id(
        OCSP_cert_to_id(EVP_sha1(), cert, issuer), &OCSP_CERTID_free);
    for (const QByteArray& der : stored(pdf, "/OCSPs")) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
      std::unique_ptr<OCSP_RESPONSE, decltype(&OCSP_RESPONSE_free)> resp(
          d2i_OCSP_RESPONSE(nullptr, &p, long(der.size())), &OCSP_RESPONSE_free);
      if (!resp || OCSP_response_status(resp.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        continue;
      std::unique_ptr<OCSP_BASICRESP, decltype(&OCSP_BASICRESP_free)> basic(
          OCSP_response_get1_basic(resp.get()), &OCSP_BASICRESP_free);
      int status = -1, reason = -1;
      ASN1_GENERALIZEDTIME *revoked = nullptr, *this_update = nullptr, *next_update = nullptr;
      // A response about another certificate is passed over first; the signature is checked only
      // for one that names `cert`.
      if (!basic || !id ||
          OCSP_resp_find_status(basic.get(), id.get(), &status, &reason, &revoked, &this_update,
                                &next_update) != 1 ||
          OCSP_basic_verify(basic.get(), chain.get(), store.get(), 0) != 1) {
        ERR_clear_error();
        continue;
      }
      // The time reported is the answer's thisUpdate, not the moment of this call. A status of
      // "unknown" matches neither test, and the next response is tried.
      if (status == V_OCSP_CERTSTATUS_GOOD)
        return record("not_revoked", "ocsp", iso(this_update));
      if (status == V_OCSP_CERTSTATUS_REVOKED)
        return record("revoked", "ocsp", iso(this_update), iso(revoked));
    }
    for (const QByteArray& der : stored(pdf, "/CRLs")) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
      std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(
          d2i_X509_CRL(nullptr, &p, long(der.size())), &X509_CRL_free);
      if (!crl || X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_issuer_name(cert)) != 0 ||
          X509_CRL_verify(crl.get(), X509_get0_pubkey(issuer)) != 1) {
        ERR_clear_error();
        continue;
      }
      X509_REVOKED* entry = nullptr;
      const QString time = iso(X509_CRL_get0_lastUpdate(crl.get()));
      // The lookup gives 1 for a revoked entry, 0 for none and 2 for an entry marked as removed
      // from the list; the last two both count as not revoked.
      if (X509_CRL_get0_by_cert(crl.get(), &entry, cert) == 1 && entry)
        return record("revoked", "crl", time, iso(X509_REVOKED_get0_revocationDate(entry)));
      return record("not_revoked", "crl", time);
    }
  } catch (const std::exception&) {
  }
  // Reached when no stored item settled the status or an exception cut the search short.
  ERR_clear_error();
  return unknown;
}

} // namespace signing
