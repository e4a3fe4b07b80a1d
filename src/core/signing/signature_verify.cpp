/*
 * Checks the signatures and document timestamps of a PDF and turns what it finds into one record
 * per signed field. Each one's byte ranges are first matched against the raw file, then its CMS is
 * checked over those bytes, giving findings that keep "broken" apart from "cannot be checked". A
 * second pass starts only when all of them are known, because judging later revisions needs the
 * full set of verified signatures and the certification in force. The verdict functions read
 * nothing but the finished records, so the keys written here are their contract.
 */
#include "core/signing/signature_verify.h"

#include "core/platform/errors.h"
#include "core/signing/docmdp.h"
#include "core/signing/openssl_ptr.h"
#include "core/signing/revision_changes.h"
#include "core/signing/revocation_status.h"
#include "core/signing/signer_checks.h"
#include "core/signing/timestamp_verify.h"

#include <QMap>
#include <QVariantMap>
#include <map>
#include <openssl/err.h>
#include <openssl/ts.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <vector>

namespace {

using namespace signing;

// More certificates than any real chain needs; the rest of a CMS's certificates are ignored
// when the chain is built.
constexpr int MAX_CHAIN_POOL = 64;

// The first range starts at 0, so only its length is kept. For /ByteRange [0 100 300 50] the gap
// is bytes 100 to 299.
struct Ranges {
  qsizetype first_len = 0;
  qsizetype second_at = 0;
  qsizetype second_len = 0;
  // One past the last signed byte, 350 in that example. Anything in the file from here on was
  // added after signing.
  qsizetype end() const { return second_at + second_len; }
};

// The hex digits of a string written between `<` and `>`: white space may stand anywhere
// and an odd last digit counts as followed by 0. Empty on anything else.
std::optional<QByteArray> hex_digits(const QByteArray& written) {
  QByteArray digits;
  digits.reserve(written.size());
  for (char c : written) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits.append(c);
    else if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\0')
      return std::nullopt;
  }
  // "4 8 6" is read as "486" and completed to "4860", the bytes 48 and 60.
  if (digits.size() % 2 != 0)
    digits.append('0');
  return digits;
}

// Exists only for ranges that passed every check in sane_ranges, so its users index the file
// without testing bounds again.
struct Signed {
  Ranges ranges;
  std::string cms; // the DER the gap holds
};

// The two byte ranges when they are sane: [0 a b c] with the gap a … b exactly the hex
// string holding the signature's /Contents (qpdf leaves a signature's /Contents undecrypted in
// a protected file), and the second range inside the file.
std::optional<Signed> sane_ranges(QPDFObjectHandle byte_range, QPDFObjectHandle contents,
                                  const QByteArray& data) {
  if (!byte_range.isArray() || byte_range.getArrayNItems() != 4 || !contents.isString())
    return std::nullopt;
  qlonglong v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = byte_range.getArrayItem(i);
    if (!item.isInteger() || item.getIntValue() < 0)
      return std::nullopt;
    v[i] = item.getIntValue();
  }
  const qlonglong size = data.size();
  // The order matters: `size - v[2]` and `v[1] + 2` are reached only once both values are known to
  // lie within the file, so neither can overflow. The gap needs at least two bytes, for the `<`
  // and the `>`.
  if (v[0] != 0 || v[1] > size || v[2] > size || v[3] > size - v[2] || v[2] < v[1] + 2)
    return std::nullopt;
  if (data[qsizetype(v[1])] != '<' || data[qsizetype(v[2] - 1)] != '>')
    return std::nullopt;
  // Takes what lies between the brackets: for a gap from 100 up to 300, the 198 characters
  // starting at 101.
  const std::optional<QByteArray> hex =
      hex_digits(data.mid(qsizetype(v[1] + 1), qsizetype(v[2] - v[1] - 2)));
  if (!hex)
    return std::nullopt;
  const QByteArray der = QByteArray::fromHex(*hex);
  // The gap must hold the same bytes as the /Contents that qpdf parsed. Otherwise the ranges could
  // leave out a part of the file that is not this signature.
  if (der != QByteArray::fromStdString(contents.getStringValue()))
    return std::nullopt;
  return Signed{{qsizetype(v[1]), qsizetype(v[2]), qsizetype(v[3])}, der.toStdString()};
}

struct Findings {
  QString signer;
  // Three answers: true, false, or no value when the check could not be made. In the last case
  // `unverifiable` says why.
  std::optional<bool> intact;
  QString unverifiable;
  // For a timestamp, the authority's time. For a signature, the time in its CMS or, failing that,
  // the /M entry of its dictionary.
  QDateTime signing_time;
  QString digest;
  // Has no value when no signer's certificate was found, which is different from a certificate
  // that failed its checks.
  std::optional<SignerFindings> checks;
};

// Null for a missing or unknown algorithm; digest_name and range_digest both accept that null.
const EVP_MD* digest_of(const X509_ALGOR* alg) {
  if (!alg)
    return nullptr;
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  return EVP_get_digestbyobj(oid);
}

// Gives names such as "sha256", the lower-case form that check_timestamp compares with "md5" and
// "sha1".
QString digest_name(const EVP_MD* md) {
  return md ? QString::fromLatin1(OBJ_nid2sn(EVP_MD_get_type(md))).toLower() : QString();
}

// The digest of the two ranges; empty on failure.
QByteArray range_digest(const EVP_MD* md, const QByteArray& data, const Ranges& r) {
  // Two updates in a row give the digest of both ranges joined together, as if the gap were not
  // there.
  MdCtxPtr ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int out_len = 0;
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.constData(), size_t(r.first_len)) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.constData() + r.second_at, size_t(r.second_len)) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out, &out_len) != 1)
    return {};
  return QByteArray(reinterpret_cast<const char*>(out), int(out_len));
}

// An empty digest means the computation failed, so it equals nothing, not even an empty expected
// value.
bool same_bytes(const QByteArray& a, const ASN1_OCTET_STRING* b) {
  return b && !a.isEmpty() && a.size() == ASN1_STRING_length(b) &&
         std::memcmp(a.constData(), ASN1_STRING_get0_data(b), size_t(a.size())) == 0;
}

QDateTime cms_signing_time(CMS_SignerInfo* si) {
  const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
  if (at < 0)
    return {};
  X509_ATTRIBUTE* attr = CMS_signed_get_attr(si, at);
  ASN1_TYPE* value = attr ? X509_ATTRIBUTE_get0_type(attr, 0) : nullptr;
  // The attribute may use either ASN.1 time type. OpenSSL keeps both as the same string structure,
  // which allows the cast below.
  if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME))
    return {};
  return asn1_time(reinterpret_cast<const ASN1_TIME*>(value->value.asn1_string));
}

struct SignerPool {
  CertStackPtr certs;
  CertStackPtr pool;
};

SignerPool signer_pool(CMS_ContentInfo* cms) {
  SignerPool p{CertStackPtr(CMS_get1_certs(cms)), CertStackPtr(sk_X509_new_null())};
  for (int i = 0; p.certs && p.pool && i < sk_X509_num(p.certs.get()) && i < MAX_CHAIN_POOL; ++i)
    sk_X509_push(p.pool.get(), sk_X509_value(p.certs.get(), i));
  return p;
}

// A detached SignedData over the two ranges.
Findings check_signature(const Signed& s, const QByteArray& data, X509_STORE* store,
                         const QDateTime& claimed_time) {
  Findings f;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.cms.data());
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(s.cms.size())));
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
    f.unverifiable = QStringLiteral("the signature is not a CMS SignedData");
    return f;
  }
  // A CMS with content of its own would be signed over that content, which says nothing about the
  // bytes of the file.
  if (CMS_is_detached(cms.get()) != 1) {
    f.unverifiable = QStringLiteral("the CMS carries its own content (not a detached signature)");
    return f;
  }
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
  // With several signers there would be no single signer, time or digest to report in the record.
  if (!infos || sk_CMS_SignerInfo_num(infos) != 1) {
    f.unverifiable = QStringLiteral("the CMS does not hold exactly one signer");
    return f;
  }
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);
  X509_ALGOR* digest_alg = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest_alg, nullptr);
  const EVP_MD* md = digest_of(digest_alg);
  f.digest = digest_name(md);
  // The -3 makes OpenSSL demand that the attribute occurs once and holds a single value; anything
  // else gives null. A CMS without signed attributes also ends up here with null, and is reported
  // as unverifiable.
  ASN1_OCTET_STRING* expected = static_cast<ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
      si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
  const QByteArray actual = range_digest(md, data, s.ranges);
  if (!md || !expected || actual.isEmpty()) {
    f.unverifiable = QStringLiteral("the digest algorithm or the signed digest is missing");
    return f;
  }
  // Two links are needed. This one ties the file to the signed digest; the signature check further
  // down ties that digest to the signer's key.
  const bool digest_ok = same_bytes(actual, expected);
  if (!digest_ok)
    f.intact = false; // integrity alone already says the bytes changed

  SignerPool pool = signer_pool(cms.get());
  X509* signer = nullptr;
  // The search runs over all certificates of the CMS, so a signer placed after the first
  // MAX_CHAIN_POOL is still found.
  for (int i = 0; pool.certs && i < sk_X509_num(pool.certs.get()); ++i)
    if (CMS_SignerInfo_cert_cmp(si, sk_X509_value(pool.certs.get(), i)) == 0) {
      signer = sk_X509_value(pool.certs.get(), i);
      break;
    }
  if (!signer) {
    // Tests whether `intact` has a value, not whether it is true. After a digest mismatch it is
    // already false and that answer stands; only a matching digest with no certificate is left
    // undecided.
    if (!f.intact)
      f.unverifiable = QStringLiteral("the signer's certificate is not in the signature");
    return f;
  }
  f.signer = subject_text(signer);
  // The verification below takes its public key from this certificate, so it has to be set first.
  CMS_SignerInfo_set1_signer_cert(si, signer);
  // Checks the signature over the signed attributes, not over the file; the file was covered by
  // the digest comparison.
  const bool signature_ok = CMS_SignerInfo_verify(si) == 1;
  ERR_clear_error();
  f.intact = digest_ok && signature_ok;
  f.signing_time = cms_signing_time(si);
  // The time inside the CMS is preferred because it is among the signed attributes. The caller's
  // value is used only when that one is missing or unreadable.
  if (!f.signing_time.isValid())
    f.signing_time = claimed_time;
  f.checks = check_signer(signer, f.signing_time, f.digest, pool.pool.get(), store);
  return f;
}

// A document timestamp: a SignedData holding a TSTInfo whose message imprint is the digest
// of the two ranges.
Findings check_timestamp(const Signed& s, const QByteArray& data, X509_STORE* store) {
  Findings f;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.cms.data());
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(s.cms.size())));
  // The outer type alone is not enough: an ordinary signature is a SignedData too, so the type of
  // its content must be that of a timestamp.
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
      OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_id_smime_ct_TSTInfo) {
    f.unverifiable = QStringLiteral("the timestamp is not a CMS SignedData holding a TSTInfo");
    return f;
  }
  ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
  if (!content || !*content) {
    f.unverifiable = QStringLiteral("the timestamp holds no TSTInfo");
    return f;
  }
  const unsigned char* q = ASN1_STRING_get0_data(*content);
  std::unique_ptr<TS_TST_INFO, decltype(&TS_TST_INFO_free)> tst(
      d2i_TS_TST_INFO(nullptr, &q, ASN1_STRING_length(*content)), &TS_TST_INFO_free);
  if (!tst) {
    f.unverifiable = QStringLiteral("the timestamp's TSTInfo cannot be read");
    return f;
  }
  TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(tst.get());
  const EVP_MD* md = digest_of(TS_MSG_IMPRINT_get_algo(imprint));
  const QByteArray actual = range_digest(md, data, s.ranges);
  // An unknown algorithm yields a null `md`, which range_digest answers with an empty digest.
  if (actual.isEmpty()) {
    f.unverifiable = QStringLiteral("the timestamp's digest algorithm is unknown");
    return f;
  }
  f.digest = digest_name(md);
  f.signing_time = asn1_time(TS_TST_INFO_get_time(tst.get()));
  // Ties the token to this file. The signature check that follows only shows that the token itself
  // is genuine, which would also hold for one made over other data.
  const bool imprint_ok = same_bytes(actual, TS_MSG_IMPRINT_get_msg(imprint));
  SignerPool pool = signer_pool(cms.get());
  // The chain is judged below like a signer's; here only the signature over the TSTInfo.
  const bool signature_ok = CMS_verify(cms.get(), pool.pool.get(), nullptr, nullptr, nullptr,
                                       CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
  ERR_clear_error();
  f.intact = imprint_ok && signature_ok;
  // The signers are known to the CMS only after CMS_verify has matched certificates to them, so
  // this must come after it. The returned stack is the caller's to free, its certificates are not.
  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  X509* signer = signers && sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
  if (signer) {
    f.signer = subject_text(signer);
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    X509_ALGOR* digest_alg = nullptr;
    if (infos && sk_CMS_SignerInfo_num(infos) > 0)
      CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(infos, 0), nullptr, nullptr, &digest_alg,
                               nullptr);
    QString signer_digest = digest_name(digest_of(digest_alg));
    // The weaker of the imprint's and the signer's digest is the one that counts.
    if (f.digest == QLatin1String("md5") || f.digest == QLatin1String("sha1"))
      signer_digest = f.digest;
    f.checks = check_signer(signer, f.signing_time, signer_digest, pool.pool.get(), store);
    // An authority's certificate is one for timestamping: its extended key usage says so.
    X509_check_purpose(signer, -1, 0); // computes the extension flags
    // Both tests are needed: for a certificate without the extension OpenSSL reports every usage
    // bit as set, so the second test alone would accept it.
    if (!(X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) ||
        !(X509_get_extended_key_usage(signer) & XKU_TIMESTAMP)) {
      // check_signer may have reported the same problem already; it should appear once in the
      // list.
      if (!f.checks->problems.contains(QStringLiteral("key_usage")))
        f.checks->problems << QStringLiteral("key_usage");
      f.checks->valid = false;
    }
  }
  sk_X509_free(signers);
  return f;
}

// The "timestamp" record of a document timestamp, from its findings: what the authority proves,
// in the shape of a signature's own timestamp (core/signing/timestamp_token.h).
QVariantMap document_timestamp_record(const Findings& f) {
  // "sha256" → "SHA-256", as people write it.
  QString hash = f.digest.toUpper();
  if (hash.startsWith(QLatin1String("SHA")) && hash.size() > 3 && hash[3].isDigit())
    hash.insert(3, QLatin1Char('-'));
  QVariantMap m;
  m.insert(QStringLiteral("kind"), QStringLiteral("document"));
  m.insert(QStringLiteral("time"),
           f.signing_time.isValid() ? f.signing_time.toUTC().toString(Qt::ISODate) : QString());
  m.insert(QStringLiteral("authority"), f.signer);
  // As for a signature's own timestamp, the token holds only when an authority made it: a
  // certificate that may not make timestamps proves no time.
  m.insert(QStringLiteral("intact"), f.intact.value_or(false) && f.checks.has_value() &&
                                         !f.checks->problems.contains(QStringLiteral("key_usage")));
  m.insert(QStringLiteral("trusted"), f.checks.has_value() && f.checks->trusted);
  m.insert(QStringLiteral("hash"), hash);
  return m;
}

// "D:YYYYMMDDHHmmSS+HH'mm'" (every part after the year optional) → UTC.
QDateTime pdf_date(QPDFObjectHandle value) {
  // Returns an invalid date for anything unreadable, which callers treat as no time at all.
  if (!value.isString())
    return {};
  QString s = QString::fromStdString(value.getUTF8Value());
  if (s.startsWith(QLatin1String("D:")))
    s = s.mid(2);
  // A part that is cut short or not a number takes its fallback, so "D:2027" reads as 1 January
  // 2027, 00:00:00.
  auto part = [&](int at, int len, int fallback) {
    bool ok = false;
    const int v = s.mid(at, len).toInt(&ok);
    return ok && s.size() >= at + len ? v : fallback;
  };
  if (s.size() < 4)
    return {};
  QDateTime t(QDate(part(0, 4, 0), part(4, 2, 1), part(6, 2, 1)),
              QTime(part(8, 2, 0), part(10, 2, 0), part(12, 2, 0)), Qt::UTC);
  if (!t.isValid())
    return {};
  // The zone sign stands at index 14, after the fourteen digits of date and time. Without a sign
  // there, the time is taken as UTC.
  if (s.size() > 14 && (s[14] == QLatin1Char('+') || s[14] == QLatin1Char('-'))) {
    // Hours are at 15 and minutes at 18, as an apostrophe stands between them. For
    // "D:20270103140500+01'00'" the offset is 3600 seconds, and 14:05 becomes 13:05 UTC.
    const int offset = (part(15, 2, 0) * 60 + part(18, 2, 0)) * 60;
    t = t.addSecs(s[14] == QLatin1Char('+') ? -offset : offset);
  }
  return t;
}

QString text_of(QPDFObjectHandle value) {
  return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// Either entry is enough to have the value treated as a document timestamp.
bool is_timestamp(QPDFObjectHandle value) {
  return value.getKey("/Type").isNameAndEquals("/DocTimeStamp") ||
         value.getKey("/SubFilter").isNameAndEquals("/ETSI.RFC3161");
}

} // namespace

// A null value stands for "not known", when the byte ranges could not be used.
QVariant covers_whole_file(const std::optional<bool>& whole) {
  return whole.has_value() ? QVariant(*whole) : QVariant();
}

// A record without a modification level, as for a signature that does not verify, reads as an
// empty string here and fails.
bool verdict_signed_as_shown(const QVariantMap& r) {
  const QString m = r.value(QStringLiteral("modification")).toString();
  return r.value(QStringLiteral("intact")).toBool() &&
         (m == QLatin1String("none") || m == QLatin1String("signatures"));
}

// A signature without a timestamp does not fail, and a document timestamp is left out because its
// own "intact" already counts in the verdict.
bool verdict_timestamp_fails(const QVariantMap& r) {
  const QVariantMap ts = r.value(QStringLiteral("timestamp")).toMap();
  return r.value(QStringLiteral("type")).toString() != QLatin1String("timestamp") &&
         !ts.isEmpty() && !ts.value(QStringLiteral("intact")).toBool();
}

// A revocation counts unless an intact timestamp proves that the signature existed before it. With
// a timestamp of 3 January and a revocation on 1 February the signature stands; with the dates
// swapped, or equal, it does not.
bool verdict_signer_revoked(const QVariantMap& r) {
  const QVariantMap revocation = r.value(QStringLiteral("revocation")).toMap();
  if (revocation.value(QStringLiteral("status")).toString() != QLatin1String("revoked"))
    return false;
  const QVariantMap ts = r.value(QStringLiteral("timestamp")).toMap();
  if (!ts.value(QStringLiteral("intact")).toBool())
    return true;
  const QDateTime proven =
      QDateTime::fromString(ts.value(QStringLiteral("time")).toString(), Qt::ISODate);
  const QDateTime revoked =
      QDateTime::fromString(revocation.value(QStringLiteral("revoked_at")).toString(), Qt::ISODate);
  // When either date is missing or unreadable the order cannot be shown, so the signer counts as
  // revoked.
  return !proven.isValid() || !revoked.isValid() || revoked <= proven;
}

bool verdict_is_good(const QVariantMap& r) {
  // A missing "permitted" counts as allowed, while a missing "intact", "signer_valid" or "trusted"
  // counts as false.
  return verdict_signed_as_shown(r) && r.value(QStringLiteral("permitted"), true).toBool() &&
         r.value(QStringLiteral("signer_valid")).toBool() &&
         r.value(QStringLiteral("trusted")).toBool() && !verdict_timestamp_fails(r) &&
         !verdict_signer_revoked(r);
}

QVariantList list_signatures(const QByteArray& pdf, const VerifyOptions& options) {
  QPDF doc;
  doc.setSuppressWarnings(true);
  try {
    const std::string password = options.password.toStdString();
    // qpdf reads from this buffer without copying it, so `pdf` must stay unchanged for as long as
    // `doc` is used.
    doc.processMemoryFile("document", pdf.constData(), size_t(pdf.size()),
                          password.empty() ? nullptr : password.c_str());
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      throw PasswordError();
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  QVariantList out;
  // Filled when the first signature with usable ranges turns up, then shared by the rest. A
  // document without one never loads the trust anchors.
  StorePtr store;
  // Signatures whose signed parts end at the same byte share one comparison.
  std::map<qsizetype, RevisionChanges> changes_by_end; // by the signed part's end
  try {
    // First every signature on its own, then what the revisions after each one changed: a
    // visible signature added later has to be one of those that verified.
    struct Checked {
      QString field;
      QPDFObjectHandle field_object;
      QPDFObjectHandle value;
      bool timestamp = false;
      Findings findings;
      std::optional<Signed> sig;
      QVariantMap proof;      // what a timestamp proves, when there is one
      QVariantMap revocation; // what the document's own revocation data says of the signer
    };
    std::vector<Checked> checked;
    // Holds only intact signatures, and must be complete before the second pass hands it to
    // changes_after.
    std::map<QPDFObjGen, qsizetype> verified; // signature dictionary → end of its signed bytes
    QPDFAcroFormDocumentHelper acroform(doc);
    for (QPDFFormFieldObjectHelper& field : acroform.getFormFields()) {
      if (field.getFieldType() != "/Sig")
        continue;
      QPDFObjectHandle value = field.getValue();
      if (!value.isDictionary())
        continue; // an empty signature field
      Checked c;
      c.field = QString::fromStdString(field.getFullyQualifiedName());
      c.field_object = field.getObjectHandle();
      c.value = value;
      c.timestamp = is_timestamp(value);
      // Works on the raw bytes of the file, because the offsets in /ByteRange refer to those and
      // not to qpdf's parsed objects.
      c.sig = sane_ranges(value.getKey("/ByteRange"), value.getKey("/Contents"), pdf);
      QPDFObjectHandle contents = value.getKey("/Contents");
      if (contents.isString())
        c.revocation =
            signing::revocation_from_document(doc, contents.getStringValue(), c.timestamp);
      // Unusable ranges count as a failed signature, not an undecided one. `intact` can therefore
      // be true only when `c.sig` has a value, and the code below relies on that when it
      // dereferences it.
      if (!c.sig) {
        c.findings.intact = false; // byte ranges that do not describe this signature
      } else {
        if (!store)
          store = trust_store(options.trust_anchor_files);
        try {
          c.findings =
              c.timestamp ? check_timestamp(*c.sig, pdf, store.get())
                          : check_signature(*c.sig, pdf, store.get(), pdf_date(value.getKey("/M")));
        } catch (const MorvenaError&) {
          throw;
        } catch (const std::exception& e) {
          // Drops whatever was found before the exception, so that no half-finished result is
          // reported. Only this signature becomes unverifiable; the others are still checked.
          c.findings = Findings{};
          c.findings.unverifiable = QString::fromUtf8(e.what());
        }
        // A signature may carry a timestamp over its value.
        if (!c.timestamp)
          c.proof = signing::signature_timestamp(c.sig->cms, store.get());
      }
      // A document timestamp is its own proof, reported even when it cannot be checked.
      if (c.timestamp)
        c.proof = document_timestamp_record(c.findings);
      // Covers signatures whose check stopped before a time was read. A timestamp is left without
      // one, since /M is no proof from an authority.
      if (!c.findings.signing_time.isValid() && !c.timestamp)
        c.findings.signing_time = pdf_date(value.getKey("/M"));
      if (c.findings.intact.value_or(false) && value.isIndirect())
        verified.emplace(value.getObjGen(), c.sig->ranges.end());
      // The entry is moved away here, so everything that reads `c` has to come before this line.
      checked.push_back(std::move(c));
    }

    // The document's certification (the first certification signature that verifies) limits
    // what may change after it and after every later signature.
    std::optional<int> certification;
    // Has a meaning only when `certification` has a value.
    qsizetype certified_end = 0;
    // Timestamps and signatures that do not verify cannot certify. The search follows the order of
    // the form's fields.
    for (const Checked& c : checked)
      if (!c.timestamp && c.findings.intact.value_or(false))
        if (auto p = certification_permission(c.value)) {
          certification = p;
          certified_end = c.sig->ranges.end();
          break;
        }

    for (Checked& c : checked) {
      Findings& f = c.findings;
      QVariantMap entry;
      entry.insert(QStringLiteral("field"), c.field);
      entry.insert(QStringLiteral("type"),
                   c.timestamp ? QStringLiteral("timestamp") : QStringLiteral("signature"));
      entry.insert(QStringLiteral("signer"), f.signer);
      // Null when the check could not be made, so readers must not treat it as the same as false.
      entry.insert(QStringLiteral("intact"), f.intact ? QVariant(*f.intact) : QVariant());
      if (!f.intact)
        entry.insert(QStringLiteral("unverifiable_reason"), f.unverifiable);
      std::optional<bool> whole;
      if (c.sig)
        whole = c.sig->ranges.end() == pdf.size();
      entry.insert(QStringLiteral("covers_whole_file"), covers_whole_file(whole));
      if (c.sig)
        entry.insert(QStringLiteral("signed_length"), qlonglong(c.sig->ranges.end()));

      QVariant modification;
      // Set only for an intact signature; below, its absence is what marks the signature as not
      // permitted.
      std::optional<RevisionChanges> changes;
      if (f.intact.value_or(false)) {
        const qsizetype end = c.sig->ranges.end();
        // When the signed part reaches the end of the file nothing was added, so no comparison is
        // needed.
        if (end == pdf.size()) {
          changes = RevisionChanges{};
        } else {
          auto it = changes_by_end.find(end);
          if (it == changes_by_end.end())
            it = changes_by_end.emplace(end, changes_after(doc, pdf, end, verified)).first;
          changes = it->second;
        }
        modification = modification_level_name(changes->level);
        if (changes->level == ModificationLevel::other)
          entry.insert(QStringLiteral("modification_detail"), changes->reason);
        // Relies on the order of the enumeration: every level that ranks above `signatures` counts
        // as something appended.
        if (changes->level > ModificationLevel::signatures)
          entry.insert(QStringLiteral("appended_after_signing"), true);
      }
      entry.insert(QStringLiteral("modification"), modification);

      // Certification and field locks: what may change after this signature.
      bool permitted = true;
      QString permitted_reason;
      // 0: the signature does not certify the document.
      const int own_permission = c.timestamp ? 0 : certification_permission(c.value).value_or(0);
      if (changes) {
        const qsizetype end = c.sig->ranges.end();
        // The limits bind the certification signature and those whose signed part ends at or after
        // it. With a certification ending at byte 5000, a signature ending at 3000 is not held to
        // it.
        if (certification && end >= certified_end)
          permitted = within_certification(*certification, *changes, &permitted_reason);
        // The locks are looked at only while nothing has been refused, so the reason reported is
        // that of the first rule broken.
        if (permitted && !c.timestamp)
          permitted =
              within_locks(field_locks(c.value, c.field_object), *changes, &permitted_reason);
      } else {
        permitted = false;
        permitted_reason = QStringLiteral("the signature itself does not verify");
      }
      entry.insert(QStringLiteral("permitted"), permitted);
      if (!permitted)
        entry.insert(QStringLiteral("permitted_reason"), permitted_reason);
      if (own_permission != 0) {
        QVariantMap cert;
        cert.insert(QStringLiteral("permission"), own_permission);
        // Besides being permitted, the signature's level must equal the one in force. A signature
        // may be permitted and still not be respected, when another one certifies the document at
        // a different level; the fallback reason below is for that case.
        const bool respected = permitted && certification == std::optional<int>(own_permission);
        cert.insert(QStringLiteral("respected"), respected);
        if (!respected)
          cert.insert(QStringLiteral("reason"),
                      permitted_reason.isEmpty()
                          ? QStringLiteral("another signature certifies the document")
                          : permitted_reason);
        entry.insert(QStringLiteral("certification"), cert);
      }

      // Without findings an empty set stands in, so that the plain entries below can be written;
      // signer_valid and "unread" still tell the two cases apart.
      const SignerFindings checks = f.checks.value_or(SignerFindings{});
      entry.insert(QStringLiteral("signer_valid"), f.checks.has_value() && checks.valid);
      QStringList problems = checks.problems;
      if (!f.checks)
        problems << QStringLiteral("unread");
      entry.insert(QStringLiteral("signer_problems"), problems);
      entry.insert(QStringLiteral("weak"), checks.weak);
      entry.insert(QStringLiteral("digest"), f.digest);
      entry.insert(QStringLiteral("self_signed"), checks.self_signed);
      // For an unread certificate neither "trusted" nor a trust error is written, so a reader sees
      // that the question was not answered.
      if (f.checks) { // trust is only said of a signer whose certificate was read
        entry.insert(QStringLiteral("trusted"), checks.trusted);
        if (checks.trusted)
          entry.insert(QStringLiteral("trust_anchor"), checks.anchor);
        else
          entry.insert(QStringLiteral("trust_error"), checks.trust_error);
      }
      entry.insert(QStringLiteral("signing_time"),
                   f.signing_time.isValid() ? QVariant(f.signing_time.toUTC().toString(Qt::ISODate))
                                            : QVariant());
      entry.insert(QStringLiteral("reason"), text_of(c.value.getKey("/Reason")));
      entry.insert(QStringLiteral("location"), text_of(c.value.getKey("/Location")));
      if (!c.proof.isEmpty())
        entry.insert(QStringLiteral("timestamp"), c.proof);
      // Absent when /Contents is not a string, since revocation was then never looked up.
      if (!c.revocation.isEmpty())
        entry.insert(QStringLiteral("revocation"), c.revocation);
      out.append(entry);
    }
  } catch (const MorvenaError&) {
    // The program's own errors keep their type; other exceptions are turned into QpdfError, so
    // callers have one family to handle.
    throw;
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return out;
}
