#include "core/signing/identity.h"

#include "core/i18n/i18n.h"

#include <openssl/err.h>
#include <openssl/provider.h>

namespace signing {

QString take_openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0)
    return {};
  const char* reason = ERR_reason_error_string(code);
  return reason ? QString::fromUtf8(reason) : QStringLiteral("errore OpenSSL %1").arg(code);
}

QString subject_text(const X509* cert) {
  if (!cert)
    return {};
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio)
    return {};
  // RFC 2253 order reversed (most significant last reads oddly): one line, UTF-8, ", ".
  const unsigned long flags = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SPC_EQ;
  if (X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, flags) < 0)
    return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return QString::fromUtf8(data, size);
}

QString common_name(const X509* cert) {
  if (!cert)
    return {};
  X509_NAME* name = X509_get_subject_name(cert);
  const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (at < 0)
    return subject_text(cert);
  unsigned char* utf8 = nullptr;
  const int size =
      ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  if (size < 0)
    return subject_text(cert);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), size);
  OPENSSL_free(utf8);
  return text;
}

namespace {

// Identity files of many signing kits still use RC2 or RC4, which OpenSSL 3 keeps in its
// legacy provider: load it next to the default one when it is installed.
void load_legacy_ciphers() {
  static const bool loaded = [] {
    OSSL_PROVIDER_try_load(nullptr, "default", 1);
    return OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
  }();
  (void)loaded;
}

} // namespace

Identity load_identity(const QByteArray& pkcs12, const QString& password) {
  load_legacy_ciphers();
  ERR_clear_error();
  const QString invalid = tr("certificato o password non validi");
  BioPtr bio(BIO_new_mem_buf(pkcs12.constData(), int(pkcs12.size())));
  Pkcs12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
  if (!p12) {
    const QString cause = take_openssl_error();
    throw IdentityError(invalid + QStringLiteral(": ") +
                        (cause.isEmpty() ? tr("non è un file PKCS#12") : cause));
  }
  QByteArray pass = password.toUtf8();
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  // An empty password may stand for "no password" or for the empty string: PKCS12_parse
  // tries both when it is given NULL or "".
  const int ok = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, &chain);
  pass.fill('\0');
  Identity id{KeyPtr(key), CertPtr(cert), CertStackPtr(chain ? chain : sk_X509_new_null())};
  if (!ok) {
    const unsigned long code = ERR_peek_error();
    const QString cause = take_openssl_error();
    if (ERR_GET_REASON(code) == PKCS12_R_MAC_VERIFY_FAILURE || cause.isEmpty())
      throw IdentityError(invalid);
    throw IdentityError(invalid + QStringLiteral(": ") + cause);
  }
  ERR_clear_error();
  if (!id.key || !id.cert)
    throw IdentityError(invalid);
  if (X509_check_private_key(id.cert.get(), id.key.get()) != 1) {
    ERR_clear_error();
    throw IdentityError(invalid + QStringLiteral(": ") +
                        tr("la chiave non corrisponde al certificato"));
  }
  return id;
}

} // namespace signing
