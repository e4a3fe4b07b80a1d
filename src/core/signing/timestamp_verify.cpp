/*
 * Finds the timestamp token inside a signature's CMS and checks it over the signature's value. A
 * CMS that cannot be decoded, is not signed data, does not have exactly one signer or has no token
 * attribute gives an empty map. Once the attribute is found a record is returned, with both flags
 * false when its value does not have the expected form.
 */
#include "core/signing/timestamp_verify.h"

#include "core/signing/openssl_ptr.h"
#include "core/signing/timestamp_token.h"

#include <openssl/err.h>

namespace signing {

QVariantMap signature_timestamp(const std::string& cms_der, X509_STORE* anchors) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cms_der.data());
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(cms_der.size())));
  ERR_clear_error();
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
    return {};
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
  if (!infos || sk_CMS_SignerInfo_num(infos) != 1)
    return {};
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);
  const int at = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1);
  if (at < 0)
    return {};
  TokenCheck check;
  X509_ATTRIBUTE* attr = CMS_unsigned_get_attr(si, at);
  ASN1_TYPE* value =
      attr && X509_ATTRIBUTE_count(attr) == 1 ? X509_ATTRIBUTE_get0_type(attr, 0) : nullptr;
  ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(si);
  if (value && value->type == V_ASN1_SEQUENCE && signature) {
    // For a SEQUENCE the ASN1_TYPE keeps the whole encoding, tag and length included, which is the
    // DER the token check decodes.
    const QByteArray token(reinterpret_cast<const char*>(value->value.sequence->data),
                           value->value.sequence->length);
    const QByteArray signed_value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(signature)),
                                  ASN1_STRING_length(signature));
    check = check_token_over_data(token, signed_value, anchors);
  }
  QVariantMap record = check.record();
  record.insert(QStringLiteral("kind"), QStringLiteral("signature"));
  return record;
}

} // namespace signing
