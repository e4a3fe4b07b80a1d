/*
 * Reads the certificates out of a signature's bytes for code that needs to know who signed and who
 * issued whom. A token is parsed as PKCS7 by one helper, which also serves the timestamp nested in
 * an ordinary CMS signature. Both routes fill the same result with counted references, so it
 * outlives the parsed structures, and input that does not parse leaves it empty. The issuer lookup
 * then works on the pool collected here.
 */
#include "core/signing/signature_certificates.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>

namespace signing {

namespace {

// The limit is on the pool as a whole, so a nested token's certificates and the signature's own
// share it.
constexpr size_t MAX_POOL = 64;

// A null stack adds nothing. The extra reference lets the pool keep a certificate after the stack
// it came from is freed.
void take_all(STACK_OF(X509) * certs, std::vector<CertPtr>& pool) {
  for (int i = 0; certs && i < sk_X509_num(certs) && pool.size() < MAX_POOL; ++i) {
    X509* c = sk_X509_value(certs, i);
    X509_up_ref(c);
    pool.emplace_back(c);
  }
}

// The token's signer and certificates.
void from_token(const unsigned char* data, long size, SignatureCertificates& out) {
  const unsigned char* p = data;
  std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(d2i_PKCS7(nullptr, &p, size), &PKCS7_free);
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
    return;
  const size_t first = out.pool.size();
  take_all(p7->d.sign->cert, out.pool);
  CertStackPtr mine(sk_X509_new_null());
  for (size_t i = first; i < out.pool.size(); ++i)
    sk_X509_push(mine.get(), out.pool[i].get());
  if (STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), mine.get(), 0)) {
    // Exactly one signer is accepted; with several, no authority is recorded.
    if (sk_X509_num(signers) == 1) {
      X509* s = sk_X509_value(signers, 0);
      X509_up_ref(s);
      out.ends.emplace_back(s);
    }
    sk_X509_free(signers);
  }
  // `mine` only borrowed the pool's certificates.
  while (sk_X509_num(mine.get()) > 0)
    sk_X509_pop(mine.get());
}

} // namespace

SignatureCertificates signature_certificates(const std::string& contents, bool is_token) {
  SignatureCertificates out;
  const auto* data = reinterpret_cast<const unsigned char*>(contents.data());
  if (is_token) {
    from_token(data, long(contents.size()), out);
    ERR_clear_error();
    return out;
  }
  const unsigned char* p = data;
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(contents.size())));
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
    ERR_clear_error();
    return out;
  }
  CertStackPtr certs(CMS_get1_certs(cms.get()));
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
  if (infos && sk_CMS_SignerInfo_num(infos) == 1) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
      X509* c = sk_X509_value(certs.get(), i);
      // Matches the signer's identifier in the CMS against the certificate. When none matches,
      // `ends` gets no entry for the signer.
      if (CMS_SignerInfo_cert_cmp(si, c) == 0) {
        X509_up_ref(c);
        out.ends.emplace_back(c);
        break;
      }
    }
    const int at = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1);
    X509_ATTRIBUTE* attr = at >= 0 ? CMS_unsigned_get_attr(si, at) : nullptr;
    ASN1_TYPE* value = attr ? X509_ATTRIBUTE_get0_type(attr, 0) : nullptr;
    if (value && value->type == V_ASN1_SEQUENCE)
      from_token(value->value.sequence->data, value->value.sequence->length, out);
  }
  take_all(certs.get(), out.pool);
  ERR_clear_error();
  return out;
}

// A certificate is never returned as its own issuer, so a root gives nullptr.
X509* issuer_in(X509* cert, const std::vector<CertPtr>& pool) {
  // Names and key identifiers can be copied by anyone: only the key that signed the
  // certificate makes its issuer.
  for (const CertPtr& c : pool)
    if (X509_cmp(c.get(), cert) != 0 && X509_check_issued(c.get(), cert) == X509_V_OK &&
        X509_verify(cert, X509_get0_pubkey(c.get())) == 1)
      return c.get();
  ERR_clear_error();
  return nullptr;
}

bool self_issued(X509* cert) { return X509_check_issued(cert, cert) == X509_V_OK; }

} // namespace signing
