#include "core/signing/signature_verify.h"

#include "core/platform/errors.h"
#include "core/signing/openssl_ptr.h"
#include "core/signing/revision_changes.h"
#include "core/signing/revocation_status.h"
#include "core/signing/timestamp_verify.h"

#include <QMap>
#include <QVariantMap>
#include <map>
#include <openssl/err.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <vector>

namespace {

using namespace signing;

// More certificates than any real chain needs; the rest of a CMS's certificates are ignored
// when the chain is built.
constexpr int MAX_CHAIN_POOL = 64;

struct Ranges {
  qsizetype first_len = 0;
  qsizetype second_at = 0;
  qsizetype second_len = 0;
  qsizetype gap_at() const { return first_len; }
  qsizetype end() const { return second_at + second_len; }
};

// The two byte ranges when they are sane: [0 a b c] with the gap a … b exactly the hex
// string holding `contents`, and the second range inside the file.
std::optional<Ranges> sane_ranges(QPDFObjectHandle byte_range, const std::string& contents,
                                  const QByteArray& data) {
  if (!byte_range.isArray() || byte_range.getArrayNItems() != 4)
    return std::nullopt;
  qlonglong v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = byte_range.getArrayItem(i);
    if (!item.isInteger() || item.getIntValue() < 0)
      return std::nullopt;
    v[i] = item.getIntValue();
  }
  const qlonglong size = data.size();
  if (v[0] != 0 || v[1] > size || v[2] > size || v[3] > size - v[2] || v[2] < v[1] + 2)
    return std::nullopt;
  if (data[qsizetype(v[1])] != '<' || data[qsizetype(v[2] - 1)] != '>')
    return std::nullopt;
  const QByteArray hex = data.mid(qsizetype(v[1] + 1), qsizetype(v[2] - v[1] - 2));
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return std::nullopt;
  if (hex.size() % 2 != 0 || QByteArray::fromHex(hex) != QByteArray::fromStdString(contents))
    return std::nullopt;
  return Ranges{qsizetype(v[1]), qsizetype(v[2]), qsizetype(v[3])};
}

StorePtr system_store() {
  StorePtr store(X509_STORE_new());
  if (store)
    X509_STORE_set_default_paths(store.get());
  ERR_clear_error();
  return store;
}

struct Findings {
  QString signer;
  std::optional<bool> intact;
  std::optional<bool> whole;
  std::optional<bool> trusted; // set only by a full validation
};

bool digest_matches(CMS_SignerInfo* si, const QByteArray& data, const Ranges& r, bool& known) {
  known = false;
  X509_ALGOR* digest_alg = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest_alg, nullptr);
  const ASN1_OBJECT* oid = nullptr;
  if (!digest_alg)
    return false;
  X509_ALGOR_get0(&oid, nullptr, nullptr, digest_alg);
  const EVP_MD* md = EVP_get_digestbyobj(oid);
  ASN1_OCTET_STRING* expected = static_cast<ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
      si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
  if (!md || !expected)
    return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int out_len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.constData(), size_t(r.first_len)) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.constData() + r.second_at, size_t(r.second_len)) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out, &out_len) != 1)
    return false;
  known = true;
  return int(out_len) == ASN1_STRING_length(expected) &&
         std::memcmp(out, ASN1_STRING_get0_data(expected), out_len) == 0;
}

// The full check of one signature over the sane byte ranges `r`.
Findings check_cms(const std::string& contents, const QByteArray& data, const Ranges& r,
                   X509_STORE* store) {
  Findings f;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(contents.data());
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(contents.size())));
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
      CMS_is_detached(cms.get()) != 1)
    return f; // not a detached SignedData: nothing can be established
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
  if (!infos || sk_CMS_SignerInfo_num(infos) != 1)
    return f;
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);

  bool digest_known = false;
  const bool digest_ok = digest_matches(si, data, r, digest_known);
  if (digest_known && !digest_ok)
    f.intact = false; // integrity alone already says the bytes changed

  CertStackPtr certs(CMS_get1_certs(cms.get()));
  X509* signer = nullptr;
  CertStackPtr pool(sk_X509_new_null());
  for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
    X509* c = sk_X509_value(certs.get(), i);
    if (!signer && CMS_SignerInfo_cert_cmp(si, c) == 0)
      signer = c;
    if (i < MAX_CHAIN_POOL)
      sk_X509_push(pool.get(), c);
  }
  if (!signer || !digest_known)
    return f;
  f.signer = subject_text(signer);
  CMS_SignerInfo_set1_signer_cert(si, signer);
  const bool signature_ok = CMS_SignerInfo_verify(si) == 1;
  ERR_clear_error();
  f.intact = digest_ok && signature_ok;

  bool trusted = false;
  StoreCtxPtr ctx(X509_STORE_CTX_new());
  if (store && ctx && X509_STORE_CTX_init(ctx.get(), store, signer, pool.get()) == 1) {
    X509_VERIFY_PARAM_set_depth(X509_STORE_CTX_get0_param(ctx.get()), 16);
    trusted = X509_verify_cert(ctx.get()) == 1;
  }
  ERR_clear_error();
  f.trusted = trusted;
  return f;
}

} // namespace

QVariant covers_whole_file(const std::optional<bool>& whole) {
  return whole.has_value() ? QVariant(*whole) : QVariant();
}

QVariantList list_signatures(const QByteArray& pdf) {
  QPDF doc;
  doc.setSuppressWarnings(true);
  try {
    doc.processMemoryFile("document", pdf.constData(), size_t(pdf.size()));
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      throw PasswordError();
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  QVariantList out;
  StorePtr store;
  QMap<qsizetype, bool> later_changes_ok; // by the signed part's end
  try {
    // First every signature on its own, then what the revisions after each one changed: a
    // visible signature added later has to be one of those that verified.
    struct Checked {
      QString field;
      Findings findings;
      std::optional<Ranges> ranges;
      QVariantMap timestamp;  // what a timestamp proves, when there is one
      QVariantMap revocation; // what the document's own revocation data says of the signer
      QString claimed_time;   // the signer's own /M
    };
    std::vector<Checked> checked;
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
      QPDFObjectHandle contents = value.getKey("/Contents");
      if (contents.isString())
        c.ranges = sane_ranges(value.getKey("/ByteRange"), contents.getStringValue(), pdf);
      const bool document_timestamp = value.getKey("/SubFilter").isNameAndEquals("/ETSI.RFC3161");
      if (value.getKey("/M").isString())
        c.claimed_time = signing::iso_of_pdf_date(
            QByteArray::fromStdString(value.getKey("/M").getStringValue()));
      if (contents.isString())
        c.revocation =
            signing::revocation_from_document(doc, contents.getStringValue(), document_timestamp);
      if (!c.ranges) {
        c.findings.intact = false; // byte ranges that do not describe this signature
      } else if (document_timestamp) {
        // The token is the whole container: it proves the bytes existed at its time.
        const QByteArray signed_bytes =
            pdf.left(c.ranges->first_len) + pdf.mid(c.ranges->second_at, c.ranges->second_len);
        c.timestamp = signing::document_timestamp(contents.getStringValue(), signed_bytes);
        c.findings.intact = c.timestamp.value(QStringLiteral("intact")).toBool();
        c.findings.signer = c.timestamp.value(QStringLiteral("authority")).toString();
        c.findings.trusted = c.timestamp.value(QStringLiteral("trusted")).toBool();
        c.findings.whole = c.ranges->end() == pdf.size();
      } else {
        if (!store)
          store = system_store();
        try {
          c.findings = check_cms(contents.getStringValue(), pdf, *c.ranges, store.get());
        } catch (const std::exception&) {
          c.findings = Findings{};
        }
        c.findings.whole = c.ranges->end() == pdf.size();
        c.timestamp = signing::signature_timestamp(contents.getStringValue());
      }
      if (c.findings.intact.value_or(false) && value.isIndirect())
        verified.emplace(value.getObjGen(), c.ranges->end());
      checked.push_back(std::move(c));
    }
    for (Checked& c : checked) {
      Findings& f = c.findings;
      QVariantMap entry;
      entry.insert(QStringLiteral("field"), c.field);
      entry.insert(QStringLiteral("signer"), f.signer);
      bool appended = false;
      if (f.intact.value_or(false) && f.whole == false) {
        const qsizetype end = c.ranges->end();
        if (!later_changes_ok.contains(end))
          later_changes_ok.insert(end,
                                  signing::only_signing_changes_after(doc, pdf, end, verified));
        if (!later_changes_ok.value(end)) {
          f.intact = false;
          appended = true;
        }
      }
      entry.insert(QStringLiteral("intact"), f.intact ? QVariant(*f.intact) : QVariant());
      entry.insert(QStringLiteral("covers_whole_file"), covers_whole_file(f.whole));
      if (f.trusted)
        entry.insert(QStringLiteral("trusted"), *f.trusted);
      if (appended)
        entry.insert(QStringLiteral("appended_after_signing"), true);
      if (!c.timestamp.isEmpty())
        entry.insert(QStringLiteral("timestamp"), c.timestamp);
      if (!c.revocation.isEmpty())
        entry.insert(QStringLiteral("revocation"), c.revocation);
      if (!c.claimed_time.isEmpty())
        entry.insert(QStringLiteral("claimed_time"), c.claimed_time);
      out.append(entry);
    }
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return out;
}
