/*
 * Builds a certificate chain for each signature field, fetching issuers that are not at hand, then
 * gets revocation data for the chains and writes everything into a new /DSS. The network part
 * ends, or throws, before the first object is added to the document. The vector pool owns the
 * certificates, while the chains and the revocation map hold plain pointers to them, so nothing
 * may be removed from pool while those are in use.
 */
#include "core/signing/validation_data.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/bounded_stream.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/signature_certificates.h"

#include <QCryptographicHash>
#include <QMap>
#include <map>
#include <openssl/err.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

namespace {

using namespace signing;

// Deeper chains than any real one; the rest is not followed.
constexpr int MAX_CHAIN = 10;

// i2d_X509 allocates the buffer when it is given null, so the bytes are copied out and the buffer
// freed with OPENSSL_free. A failure gives empty bytes.
QByteArray der_of(X509* cert) {
  unsigned char* der = nullptr;
  const int size = i2d_X509(cert, &der);
  if (size <= 0)
    return {};
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

// One kind of stored item (/Certs, /OCSPs, /CRLs): its streams by content, the old ones
// first, so nothing is stored twice.
struct Store {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  QMap<QByteArray, QPDFObjectHandle> by_bytes;
  int added = 0;

  void load(QPDFObjectHandle existing) {
    if (!existing.isArray())
      return;
    for (QPDFObjectHandle item : existing.getArrayAsVector()) {
      array.appendItem(item);
      if (std::optional<QByteArray> data = bounded_stream_data(item))
        by_bytes.insert(*data, item); // an unreadable stored item stays, not reused
    }
  }
  // Bytes that are already stored give back their stream, so a certificate shared by two
  // signatures is one stream with two references. The counter added grows only for new streams.
  QPDFObjectHandle put(IncrementalWriter& writer, const QByteArray& bytes) {
    auto it = by_bytes.find(bytes);
    if (it != by_bytes.end())
      return it.value();
    QPDFObjectHandle stream =
        writer.add(QPDFObjectHandle::newStream(&writer.pdf(), bytes.toStdString()));
    array.appendItem(stream);
    by_bytes.insert(bytes, stream);
    ++added;
    return stream;
  }
};

// The map creates an empty entry on first use; asked tells a certificate not yet handled from one
// whose fetches brought nothing.
struct Revocation {
  QByteArray ocsp, crl;
  bool asked = false;
};

} // namespace

ValidationDataResult add_validation_data(const QByteArray& pdf, const FetchLimits& limits) {
  IncrementalWriter writer(pdf);
  QPDF& doc = writer.pdf();

  struct Entry {
    std::string contents;
    std::vector<X509*> chain; // the certificates this signature needs, end first
  };
  std::vector<Entry> entries;
  std::vector<CertPtr> pool; // every certificate met or fetched
  QPDFAcroFormDocumentHelper acroform(doc);
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields()) {
    if (field.getFieldType() != "/Sig")
      continue;
    QPDFObjectHandle value = field.getValue();
    if (!value.isDictionary() || !value.getKey("/Contents").isString())
      continue;
    Entry e;
    e.contents = value.getKey("/Contents").getStringValue();
    const bool token = value.getKey("/SubFilter").isNameAndEquals("/ETSI.RFC3161");
    SignatureCertificates found = signature_certificates(e.contents, token);
    // The plain pointers are collected before the owners move into pool; moving an owner leaves
    // the certificate at its address.
    std::vector<X509*> ends;
    for (CertPtr& c : found.ends)
      ends.push_back(c.get());
    for (CertPtr& c : found.ends)
      pool.push_back(std::move(c));
    for (CertPtr& c : found.pool)
      pool.push_back(std::move(c));
    QStringList ignored;
    // Climbs from each end certificate to a self-issued one. Where two chains meet, the search
    // keeps the shared part from being listed twice, and the depth limit also ends a loop of
    // certificates that issue each other.
    for (X509* end : ends) {
      X509* cert = end;
      for (int depth = 0; cert && depth < MAX_CHAIN; ++depth) {
        if (std::find(e.chain.begin(), e.chain.end(), cert) == e.chain.end())
          e.chain.push_back(cert);
        if (self_issued(cert))
          break;
        X509* issuer = issuer_in(cert, pool);
        if (!issuer) {
          // A failed fetch is not an error yet: the chain just stops here, and the revocation
          // loop, finding no issuer either, lists the certificate as missing.
          const QByteArray der = fetch_issuer(cert, limits, ignored);
          const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
          if (X509* fetched = der.isEmpty() ? nullptr : d2i_X509(nullptr, &p, long(der.size()))) {
            pool.emplace_back(fetched);
            issuer = fetched;
          }
        }
        cert = issuer;
      }
    }
    entries.push_back(std::move(e));
  }
  ERR_clear_error();
  if (entries.empty())
    throw ArgumentError(tr("il documento non contiene firme digitali"));

  // Revocation data for every certificate below a root, asked once each.
  std::map<X509*, Revocation> revocation;
  QStringList missing, problems;
  for (const Entry& e : entries)
    for (X509* cert : e.chain) {
      Revocation& r = revocation[cert];
      if (r.asked || self_issued(cert))
        continue;
      r.asked = true;
      X509* issuer = issuer_in(cert, pool);
      if (!issuer) {
        missing.append(common_name(cert));
        continue;
      }
      // One of the two answers is enough; a certificate counts as missing only when both are
      // empty.
      r.ocsp = fetch_ocsp(cert, issuer, limits, problems);
      r.crl = fetch_crl(cert, issuer, limits, problems);
      if (r.ocsp.isEmpty() && r.crl.isEmpty())
        missing.append(common_name(cert));
    }
  if (!missing.isEmpty())
    throw MorvenaError(fill(
        tr("dati di revoca non disponibili per: {}"),
        {missing.join(QStringLiteral(", ")) +
         (problems.isEmpty()
              ? QString()
              : QStringLiteral(" (") + problems.join(QStringLiteral("; ")) + QLatin1Char(')'))}));

  QPDFObjectHandle root = doc.getRoot();
  QPDFObjectHandle old = root.getKey("/DSS");
  Store certs, ocsps, crls;
  // The new /DSS takes the place of the old one, so the old streams are carried over first;
  // otherwise the new store would no longer refer to them.
  if (old.isDictionary()) {
    certs.load(old.getKey("/Certs"));
    ocsps.load(old.getKey("/OCSPs"));
    crls.load(old.getKey("/CRLs"));
  }
  // The shallow copy keeps the entries already there, while replaceKey below changes only the new
  // dictionary.
  QPDFObjectHandle vri = old.isDictionary() && old.getKey("/VRI").isDictionary()
                             ? old.getKey("/VRI").shallowCopy()
                             : QPDFObjectHandle::newDictionary();
  for (const Entry& e : entries) {
    QPDFObjectHandle vri_certs = QPDFObjectHandle::newArray();
    QPDFObjectHandle vri_ocsps = QPDFObjectHandle::newArray();
    QPDFObjectHandle vri_crls = QPDFObjectHandle::newArray();
    for (X509* cert : e.chain) {
      vri_certs.appendItem(certs.put(writer, der_of(cert)));
      const Revocation& r = revocation[cert];
      if (!r.ocsp.isEmpty())
        vri_ocsps.appendItem(ocsps.put(writer, r.ocsp));
      if (!r.crl.isEmpty())
        vri_crls.appendItem(crls.put(writer, r.crl));
    }
    // The responders' own certificates travel inside their answers; readers find them there.
    QPDFObjectHandle item = QPDFObjectHandle::newDictionary();
    item.replaceKey("/Cert", vri_certs);
    if (vri_ocsps.getArrayNItems() > 0)
      item.replaceKey("/OCSP", vri_ocsps);
    if (vri_crls.getArrayNItems() > 0)
      item.replaceKey("/CRL", vri_crls);
    // The entry is named by the SHA-1 of the /Contents bytes, in 40 uppercase hex digits. A
    // signature that already had an entry under that name gets it replaced.
    const QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(e.contents), QCryptographicHash::Sha1)
            .toHex()
            .toUpper();
    vri.replaceKey("/" + key.toStdString(), item);
  }

  QPDFObjectHandle dss = QPDFObjectHandle::newDictionary();
  dss.replaceKey("/Type", QPDFObjectHandle::newName("/DSS"));
  dss.replaceKey("/Certs", certs.array);
  if (ocsps.array.getArrayNItems() > 0)
    dss.replaceKey("/OCSPs", ocsps.array);
  if (crls.array.getArrayNItems() > 0)
    dss.replaceKey("/CRLs", crls.array);
  dss.replaceKey("/VRI", vri);
  // The /DSS is a new object and goes through add; the catalog is an existing one altered in
  // place, so the writer is told that it changed.
  root.replaceKey("/DSS", writer.add(dss));
  writer.changed(root);

  ValidationDataResult result;
  result.pdf = writer.write().bytes;
  result.certificates = certs.added;
  result.ocsp_responses = ocsps.added;
  result.crls = crls.added;
  return result;
}
