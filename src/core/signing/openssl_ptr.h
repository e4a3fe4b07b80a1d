// RAII owners for the OpenSSL objects the signing code holds, and the text of OpenSSL's
// most recent error.
#pragma once

#include <QString>
#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace signing {

struct OpensslFree {
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};

using BioPtr = std::unique_ptr<BIO, OpensslFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OpensslFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpensslFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpensslFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpensslFree>;
using CertPtr = std::unique_ptr<X509, OpensslFree>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), OpensslFree>;
using StorePtr = std::unique_ptr<X509_STORE, OpensslFree>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, OpensslFree>;

// The reason of the oldest error on this thread's OpenSSL queue (empty when there is none);
// the queue is emptied.
QString take_openssl_error();

// A certificate's subject as one readable line ("CN=…, O=…, C=…", UTF-8).
QString subject_text(const X509* cert);
// The common name of a certificate's subject, or the whole subject when it has none.
QString common_name(const X509* cert);

} // namespace signing
