#include "core/signing/cms_signer.h"

#include "core/i18n/i18n.h"

#include <algorithm>
#include <cstring>
#include <openssl/err.h>
#include <vector>

namespace signing {

namespace {

[[noreturn]] void fail(const QString& what) {
  const QString cause = take_openssl_error();
  throw MorvenaError(what + (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause));
}

// DER of the signed attributes as the SET OF that the signature covers: each attribute
// encoded, the encodings in DER order (bytewise, a prefix before its extensions), wrapped
// in a SET. OpenSSL encodes signedAttrs in the same order when it writes the SignerInfo.
QByteArray signed_attributes_der(CMS_SignerInfo* si) {
  std::vector<QByteArray> items;
  for (int i = 0; i < CMS_signed_get_attr_count(si); ++i) {
    X509_ATTRIBUTE* attr = CMS_signed_get_attr(si, i);
    unsigned char* der = nullptr;
    const int size = i2d_X509_ATTRIBUTE(attr, &der);
    if (size <= 0)
      fail(tr("codifica degli attributi firmati non riuscita"));
    items.emplace_back(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
  }
  std::sort(items.begin(), items.end(), [](const QByteArray& a, const QByteArray& b) {
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? c < 0 : a.size() < b.size();
  });
  QByteArray content;
  for (const QByteArray& item : items)
    content += item;
  QByteArray out(1, char(0x31));
  const qsizetype n = content.size();
  if (n < 0x80) {
    out += char(n);
  } else {
    QByteArray len;
    for (qsizetype v = n; v > 0; v >>= 8)
      len.prepend(char(v & 0xff));
    out += char(0x80 | len.size());
    out += len;
  }
  return out + content;
}

} // namespace

QByteArray build_detached_cms(const Identity& identity, const QByteArray& sha256,
                              const SignatureTimestamper& timestamper) {
  ERR_clear_error();
  const unsigned flags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY;
  CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  if (!cms)
    fail(tr("creazione della firma CMS non riuscita"));
  // Identity files may list a certificate twice (or the signer among the chain): each is
  // added once.
  for (int i = 0; i < sk_X509_num(identity.chain.get()); ++i) {
    X509* c = sk_X509_value(identity.chain.get(), i);
    if (X509_cmp(c, identity.cert.get()) == 0)
      continue;
    if (!CMS_add1_cert(cms.get(), c))
      ERR_clear_error(); // already present
  }
  CMS_set_detached(cms.get(), 1);
  // CMS_CADES adds signing-certificate-v2; CMS_PARTIAL keeps OpenSSL from signing (it would
  // add a signing-time attribute), so the attributes are completed and signed here.
  CMS_SignerInfo* si =
      CMS_add1_signer(cms.get(), identity.cert.get(), identity.key.get(), EVP_sha256(),
                      CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES);
  if (!si)
    fail(tr("firmatario CMS non accettato"));
  if (CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                  OBJ_nid2obj(NID_pkcs7_data), -1) <= 0 ||
      CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                  sha256.constData(), int(sha256.size())) <= 0)
    fail(tr("attributi firmati non aggiunti"));

  const QByteArray to_sign = signed_attributes_der(si);
  MdCtxPtr md(EVP_MD_CTX_new());
  size_t sig_size = 0;
  if (!md ||
      EVP_DigestSignInit_ex(md.get(), nullptr, "SHA256", nullptr, nullptr, identity.key.get(),
                            nullptr) <= 0 ||
      EVP_DigestSign(md.get(), nullptr, &sig_size,
                     reinterpret_cast<const unsigned char*>(to_sign.constData()),
                     size_t(to_sign.size())) <= 0)
    fail(tr("firma non riuscita"));
  std::vector<unsigned char> sig(sig_size);
  if (EVP_DigestSign(md.get(), sig.data(), &sig_size,
                     reinterpret_cast<const unsigned char*>(to_sign.constData()),
                     size_t(to_sign.size())) <= 0)
    fail(tr("firma non riuscita"));
  ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
  if (!ASN1_STRING_set(value, sig.data(), int(sig_size)))
    fail(tr("firma non riuscita"));
  if (timestamper) {
    const QByteArray token =
        timestamper(QByteArray(reinterpret_cast<const char*>(sig.data()), qsizetype(sig_size)));
    if (CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                      token.constData(), int(token.size())) <= 0)
      fail(tr("marca temporale non aggiunta alla firma"));
  }

  unsigned char* der = nullptr;
  const int size = i2d_CMS_ContentInfo(cms.get(), &der);
  if (size <= 0)
    fail(tr("codifica della firma CMS non riuscita"));
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

} // namespace signing
