/*
 * Judges the certificate behind a signature and builds the store of anchors its chain is tested
 * against. Findings pile up as problem names, and validity means that list stayed empty. Trust is
 * worked out separately from the chain, so a signer can be valid yet untrusted, or expired yet
 * trusted. OpenSSL's error queue is cleared after steps that may fail harmlessly, so leftovers
 * don't surface in a later message.
 */
#include "core/signing/signer_checks.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFile>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace signing {

namespace {

// Whether `when` lies in the certificate's validity; which edge it misses otherwise.
bool within(X509* cert, const QDateTime& when, bool& too_early, bool& too_late) {
  // X509_cmp_time never answers "equal": a date equal to t gives -1, so the notBefore second is
  // already inside and the notAfter second already outside.
  time_t t = when.toSecsSinceEpoch();
  too_early = X509_cmp_time(X509_get0_notBefore(cert), &t) > 0;
  too_late = X509_cmp_time(X509_get0_notAfter(cert), &t) < 0;
  return !too_early && !too_late;
}

void add_once(QStringList& list, const QString& item) {
  if (!list.contains(item))
    list.append(item);
}

} // namespace

QDateTime asn1_time(const ASN1_TIME* t) {
  struct tm tm = {};
  // Null must be caught first, because ASN1_TIME_to_tm fills in the current time for it.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

StorePtr trust_store(const QStringList& extra_anchor_files) {
  StorePtr store(X509_STORE_new());
  if (!store)
    throw MorvenaError(take_openssl_error());
  X509_STORE_set_default_paths(store.get());
  ERR_clear_error();
  for (const QString& path : extra_anchor_files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      throw ArgumentError(fill(::tr("{}: certificato non leggibile"), {path}));
    const QByteArray pem = f.readAll();
    // The BIO reads pem's memory without copying it, so pem has to outlive it.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    int added = 0;
    // A failed read ends the loop, whether the data ran out or a block was malformed; certificates
    // added before it stay.
    while (bio) {
      CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
      if (!cert)
        break;
      if (X509_STORE_add_cert(store.get(), cert.get()) == 1)
        ++added;
    }
    ERR_clear_error();
    if (added == 0) {
      // A DER certificate is accepted too.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(pem.constData());
      // d2i_X509 advances the pointer it is given, hence the separate p.
      CertPtr der(d2i_X509(nullptr, &p, long(pem.size())));
      if (der && X509_STORE_add_cert(store.get(), der.get()) == 1)
        ++added;
      ERR_clear_error();
    }
    if (added == 0)
      throw ArgumentError(fill(::tr("{}: certificato non leggibile"), {path}));
  }
  return store;
}

SignerFindings check_signer(X509* signer, const QDateTime& signing_time, const QString& digest,
                            STACK_OF(X509) * intermediates, X509_STORE* store) {
  SignerFindings f;
  bool early = false, late = false;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Both moments count: a certificate valid 2020 to 2022 that signed in 2021 is still "expired"
  // when checked in 2024.
  within(signer, now, early, late);
  if (early)
    add_once(f.problems, QStringLiteral("not_yet_valid"));
  if (late)
    add_once(f.problems, QStringLiteral("expired"));
  if (signing_time.isValid()) {
    within(signer, signing_time, early, late);
    if (early)
      add_once(f.problems, QStringLiteral("not_yet_valid"));
    if (late)
      add_once(f.problems, QStringLiteral("expired"));
  }
  // Without a key-usage extension a certificate may be used for anything.
  if ((X509_get_extension_flags(signer) & EXFLAG_KUSAGE) != 0 &&
      (X509_get_key_usage(signer) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
    add_once(f.problems, QStringLiteral("key_usage"));
  const QString md = digest.toLower();
  if (md == QLatin1String("md5") || md == QLatin1String("sha1")) {
    f.weak.append(md);
    add_once(f.problems, QStringLiteral("weak_digest"));
  }
  // The key is borrowed from the certificate and not freed here. A 1024-bit RSA key yields
  // "rsa_1024"; other key types get no size check.
  if (EVP_PKEY* key = X509_get0_pubkey(signer);
      key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_get_bits(key) < 2048) {
    f.weak.append(QStringLiteral("rsa_%1").arg(EVP_PKEY_get_bits(key)));
    add_once(f.problems, QStringLiteral("weak_key"));
  }
  // Has to follow the last check that adds a problem.
  f.valid = f.problems.isEmpty();
  f.self_signed = X509_check_issued(signer, signer) == X509_V_OK;
  ERR_clear_error();

  // Trust is the chain to an anchor; whether the certificate was in force is the validity
  // above, so the chain is built without looking at the time.
  StoreCtxPtr ctx(X509_STORE_CTX_new());
  // Without a store, trusted stays false and trust_error stays empty.
  if (store && ctx && X509_STORE_CTX_init(ctx.get(), store, signer, intermediates) == 1) {
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_depth(param, 16);
    // Partial chains let a certificate in the store end the chain even when it isn't a self-signed
    // root.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN);
    f.trusted = X509_verify_cert(ctx.get()) == 1;
    if (f.trusted) {
      STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
      // The chain runs from signer to anchor, so the anchor is its last element.
      if (chain && sk_X509_num(chain) > 0)
        f.anchor = subject_text(sk_X509_value(chain, sk_X509_num(chain) - 1));
    } else {
      f.trust_error =
          QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get())));
    }
  }
  ERR_clear_error();
  return f;
}

} // namespace signing
