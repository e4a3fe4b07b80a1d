// Long-term validation: B-LT and B-LTA signatures and `ltv` on signed files, against a
// certification authority of the test's own whose OCSP responder, CRL and timestamp
// authority answer on this machine. Checked with pyHanko's validator (offline, revocation
// data only from the file, hard failure without it), pdfsig and qpdf --check.
#include "core/platform/errors.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "core/signing/timestamp_document.h"
#include "core/signing/validation_data.h"
#include "support/local_services.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Ltv : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    pki_ = new fixtures::LocalPki(dir_->path());
  }
  static void TearDownTestSuite() {
    delete pki_;
    delete dir_;
  }
  void TearDown() override { pki_->set_revocation_down(false); }
  static QByteArray sign(const QByteArray& pdf, PadesLevel level,
                         const fixtures::TestIdentity& id = pki_->signer()) {
    SignOptions options;
    options.level = level;
    options.tsa_url = QUrl(pki_->tsa_url());
    return sign_pdf(pdf, fixtures::read_file(id.p12), id.password, options);
  }
  static QString write(const QString& name, const QByteArray& data) {
    const QString path = QDir(dir_->path()).filePath(name);
    fixtures::write_file(path, data);
    return path;
  }
  // The PAdES level pyHanko's validator grants each signature, one line each:
  // "<field> <level> <details>". B-B: the signature is valid and trusted; B-T: and its
  // timestamp too; B-LT: and both validate again offline, with revocation checking that
  // fails hard, from the document's own store alone; B-LTA: and a document timestamp
  // validated the same way covers the store.
  static QString pyhanko_levels(const QString& path) {
    const QString script = QStringLiteral(R"(
import io, sys, logging, warnings
logging.disable(logging.CRITICAL)
warnings.simplefilter('ignore')
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign.validation import validate_pdf_signature, validate_pdf_timestamp
from pyhanko.sign.validation.dss import DocumentSecurityStore
from pyhanko.keys import load_cert_from_pemder
from pyhanko_certvalidator import ValidationContext
roots = [load_cert_from_pemder(sys.argv[2])]
def plain(): return ValidationContext(trust_roots=roots, allow_fetching=False)
with open(sys.argv[1], 'rb') as f:
    r = PdfFileReader(f, strict=False)
    try:
        dss = DocumentSecurityStore.read_dss(r)
    except Exception:
        dss = None
    def offline():
        return dss.as_validation_context({'trust_roots': roots, 'allow_fetching': False,
                                          'revocation_mode': 'hard-fail'})
    sigs = r.embedded_signatures
    data = open(sys.argv[1], 'rb').read()
    # A document timestamp covers the store when the bytes it signed already hold /DSS.
    def covers_dss(s):
        br = s.sig_object['/ByteRange']
        head = PdfFileReader(io.BytesIO(data[:br[2] + br[3]]), strict=False)
        return '/DSS' in head.root
    lta = any(s.sig_object_type == '/DocTimeStamp' and covers_dss(s) for s in sigs)
    for s in sigs:
        if s.sig_object_type == '/DocTimeStamp':
            st = validate_pdf_timestamp(s, validation_context=offline() if dss else plain())
            print(s.field_name, 'doc', 'valid=%s' % (st.intact and st.valid and st.trusted))
            continue
        st = validate_pdf_signature(s, signer_validation_context=plain(), ts_validation_context=plain())
        level = None
        revoked = st.revoked
        if st.intact and st.valid and st.trusted:
            level = 'B-B'
            tsv = st.timestamp_validity
            if tsv is not None and tsv.intact and tsv.valid and tsv.trusted:
                level = 'B-T'
        if dss is not None:
            lt = validate_pdf_signature(s, signer_validation_context=offline(),
                                        ts_validation_context=offline())
            revoked = lt.revoked
            ltsv = lt.timestamp_validity
            if level == 'B-T' and lt.intact and lt.valid and lt.trusted and ltsv and ltsv.valid and ltsv.trusted:
                level = 'B-LTA' if lta else 'B-LT'
        print(s.field_name, level, 'revoked=%s' % revoked)
)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(fixtures::test_venv_python(), {"-c", script, path, pki_->ca_cert()});
    p.waitForFinished(180000);
    return QString::fromUtf8(p.readAll()).trimmed();
  }
  static QString pdfsig(const QString& path) {
    QByteArray out;
    fixtures::run_program("pdfsig", {path}, &out);
    return QString::fromUtf8(out);
  }

  static QTemporaryDir* dir_;
  static fixtures::LocalPki* pki_;
};
QTemporaryDir* Ltv::dir_ = nullptr;
fixtures::LocalPki* Ltv::pki_ = nullptr;

TEST_F(Ltv, LevelsAsPyhankoGrantsThem) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  const struct {
    PadesLevel level;
    const char* expected;
  } cases[] = {{PadesLevel::B_T, "Firma B-T"},
               {PadesLevel::B_LT, "Firma B-LT"},
               {PadesLevel::B_LTA, "Firma B-LTA"}};
  for (const auto& c : cases) {
    const QByteArray signed_pdf = sign(fixtures::blank_pdf(), c.level);
    const QString path = write(QStringLiteral("level-%1.pdf").arg(c.expected + 6), signed_pdf);
    const QString report = pyhanko_levels(path);
    EXPECT_TRUE(report.startsWith(c.expected)) << c.expected << "\n" << report.toStdString();
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", path}), 0) << c.expected;
    const QString sig = pdfsig(path);
    EXPECT_TRUE(sig.contains("Signature is Valid.")) << sig.toStdString();

    const QVariantList entries = list_signatures(signed_pdf);
    ASSERT_FALSE(entries.isEmpty());
    const QVariantMap first = entries[0].toMap();
    EXPECT_TRUE(first.value("intact").toBool()) << c.expected;
    EXPECT_TRUE(first.value("timestamp").toMap().value("intact").toBool()) << c.expected;
    const QVariantMap revocation = first.value("revocation").toMap();
    if (c.level == PadesLevel::B_T) {
      EXPECT_EQ(revocation.value("status").toString(), "unknown"); // nothing embedded
    } else {
      EXPECT_EQ(revocation.value("status").toString(), "not_revoked");
      EXPECT_EQ(revocation.value("source").toString(), "ocsp");
      EXPECT_FALSE(revocation.value("time").toString().isEmpty());
    }
    if (c.level == PadesLevel::B_LTA) {
      ASSERT_EQ(entries.size(), 2);
      EXPECT_TRUE(report.contains("MarcaTemporale doc valid=True")) << report.toStdString();
      EXPECT_TRUE(entries[1].toMap().value("intact").toBool());
    }
  }
}

TEST_F(Ltv, AddedLaterKeepsEarlierSignaturesAndARevokedSignerIsReportedRevoked) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  // Anna signs, Rosa (revoked yesterday) signs after her, then a document timestamp, then
  // the validation data for all three.
  const QByteArray one = sign(fixtures::blank_pdf(), PadesLevel::B_T);
  const QByteArray two = sign(one, PadesLevel::B_T, pki_->revoked());
  const QByteArray three = timestamp_pdf(two, QUrl(pki_->tsa_url()));
  const int ocsp_before = pki_->hits("/ocsp");
  const ValidationDataResult ltv = add_validation_data(three);
  EXPECT_GT(pki_->hits("/ocsp"), ocsp_before);
  EXPECT_GE(ltv.ocsp_responses, 3); // Anna, Rosa, the authority
  EXPECT_GE(ltv.crls, 1);
  ASSERT_TRUE(ltv.pdf.startsWith(three));
  const QString path = write("ltv-later.pdf", ltv.pdf);
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", path}), 0);
  // pdfsig checks the two signatures (it leaves document timestamps unverified).
  const QString sig = pdfsig(path);
  EXPECT_EQ(sig.count("Signature is Valid."), 2) << sig.toStdString();
  EXPECT_TRUE(sig.contains("Signature #3")) << sig.toStdString();

  const QVariantList entries = list_signatures(ltv.pdf);
  ASSERT_EQ(entries.size(), 3);
  for (const QVariant& e : entries)
    EXPECT_TRUE(e.toMap().value("intact").toBool())
        << e.toMap().value("field").toString().toStdString();
  EXPECT_EQ(entries[0].toMap().value("revocation").toMap().value("status").toString(),
            "not_revoked");
  const QVariantMap rosa = entries[1].toMap().value("revocation").toMap();
  EXPECT_EQ(rosa.value("status").toString(), "revoked");
  const QDateTime revoked_at =
      QDateTime::fromString(rosa.value("revoked_at").toString(), Qt::ISODate);
  EXPECT_NEAR(double(revoked_at.secsTo(QDateTime::currentDateTimeUtc())), 86400.0, 600.0);
  // Revoked before the time her signature's timestamp proves: her signature does not stand,
  // Anna's does (as far as revocation goes).
  EXPECT_TRUE(verdict_signer_revoked(entries[1].toMap()));
  EXPECT_FALSE(verdict_is_good(entries[1].toMap()));
  EXPECT_FALSE(verdict_signer_revoked(entries[0].toMap()));
  EXPECT_EQ(entries[2].toMap().value("revocation").toMap().value("status").toString(),
            "not_revoked"); // the authority of the document timestamp

  const QString report = pyhanko_levels(path);
  // The store came after the document timestamp: long-term data, not yet archived.
  EXPECT_TRUE(report.contains("Firma B-LT revoked=False")) << report.toStdString();
  EXPECT_TRUE(report.contains("Firma_2 B-T revoked=True")) << report.toStdString();
  EXPECT_TRUE(report.contains("MarcaTemporale doc valid=True")) << report.toStdString();

  // Again: nothing new is stored twice, and the earlier signatures still hold.
  const ValidationDataResult again = add_validation_data(ltv.pdf);
  EXPECT_EQ(again.certificates, 0);
  for (const QVariant& e : list_signatures(again.pdf))
    EXPECT_TRUE(e.toMap().value("intact").toBool());
}

TEST_F(Ltv, WithoutRevocationDataNothingIsWritten) {
  const QByteArray signed_pdf = sign(fixtures::blank_pdf(), PadesLevel::B_T);
  pki_->set_revocation_down(true);
  try {
    add_validation_data(signed_pdf);
    ADD_FAILURE() << "validation data without any revocation answer";
  } catch (const MorvenaError& e) {
    EXPECT_TRUE(e.message().contains("Anna Verdi")) << e.message().toStdString();
  }
  EXPECT_THROW(sign(fixtures::blank_pdf(), PadesLevel::B_LT), MorvenaError);
  pki_->set_revocation_down(false);
  EXPECT_THROW(add_validation_data(fixtures::blank_pdf()), ArgumentError); // nothing signed
}

TEST_F(Ltv, ForgedRevocationDataFromALookalikeAuthorityIsNotBelieved) {
  REQUIRE_PROGRAM("openssl");
  // Rosa (revoked) signs without her CA in the signature; the validation data brings the CA
  // (from her certificate's caIssuers address) and the answers. An attacker then replaces the store
  // with a lookalike CA (same name, same key identifier, another key) and an OCSP answer of its own
  // saying "good".
  const QDir d(dir_->path());
  const fixtures::TestIdentity& rosa = pki_->revoked();
  const QString alone = d.filePath("rosa-alone.p12");
  ASSERT_EQ(fixtures::run_program("openssl", {"pkcs12", "-export", "-inkey", rosa.key, "-in",
                                              rosa.cert, "-out", alone, "-passout", "pass:x"}),
            0);
  // Plain B-B, then the store: nothing in the signature names the CA.
  const QByteArray genuine =
      add_validation_data(sign_pdf(fixtures::blank_pdf(), fixtures::read_file(alone), "x")).pdf;
  EXPECT_EQ(list_signatures(genuine).value(0).toMap().value("revocation").toMap().value("status"),
            "revoked");

  QByteArray ext;
  fixtures::run_program(
      "openssl", {"x509", "-in", pki_->ca_cert(), "-noout", "-ext", "subjectKeyIdentifier"}, &ext);
  const QByteArray skid = ext.split('\n').value(1).trimmed();
  ASSERT_FALSE(skid.isEmpty());
  const QString fake_key = d.filePath("fake.key"), fake_ca = d.filePath("fake.pem"),
                index = d.filePath("fake-index.txt"), req = d.filePath("fake.req"),
                resp = d.filePath("fake.resp");
  ASSERT_EQ(fixtures::run_program("openssl",
                                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                   fake_key, "-out", fake_ca, "-days", "30", "-subj",
                                   "/CN=Morvena LTV Root CA/O=Morvena Test", "-addext",
                                   "basicConstraints=critical,CA:TRUE", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign,digitalSignature",
                                   "-addext", "subjectKeyIdentifier=" + QString::fromLatin1(skid)}),
            0);
  fixtures::write_file(index,
                       "V\t301231235959Z\t\t1002\tunknown\t/CN=Rosa Revocata/O=Morvena Test\n");
  fixtures::write_file(index + ".attr", "unique_subject = no\n");
  ASSERT_EQ(fixtures::run_program("openssl", {"ocsp", "-issuer", fake_ca, "-cert", rosa.cert,
                                              "-reqout", req, "-no_nonce"}),
            0);
  ASSERT_EQ(fixtures::run_program("openssl", {"ocsp", "-index", index, "-CA", fake_ca, "-rsigner",
                                              fake_ca, "-rkey", fake_key, "-reqin", req, "-respout",
                                              resp, "-ndays", "1"}),
            0);
  QByteArray fake_der;
  fixtures::run_program("openssl", {"x509", "-in", fake_ca, "-outform", "DER"}, &fake_der);

  signing::IncrementalWriter writer(genuine);
  QPDF& doc = writer.pdf();
  auto stream = [&](const QByteArray& bytes) {
    return writer.add(QPDFObjectHandle::newStream(&doc, bytes.toStdString()));
  };
  QPDFObjectHandle dss = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle certs = QPDFObjectHandle::newArray();
  certs.appendItem(stream(fake_der));
  QPDFObjectHandle ocsps = QPDFObjectHandle::newArray();
  ocsps.appendItem(stream(fixtures::read_file(resp)));
  dss.replaceKey("/Certs", certs);
  dss.replaceKey("/OCSPs", ocsps);
  doc.getRoot().replaceKey("/DSS", writer.add(dss));
  writer.changed(doc.getRoot());
  const QByteArray forged = writer.write().bytes;
  const QVariantMap entry = list_signatures(forged).value(0).toMap();
  EXPECT_TRUE(entry.value("intact").toBool()); // a store may change; it proves nothing here
  EXPECT_NE(entry.value("revocation").toMap().value("status").toString(), "not_revoked");
}

TEST_F(Ltv, AStoreItemThatDecodesToGigabytesIsLeftAlone) {
  const QByteArray signed_pdf = sign(fixtures::blank_pdf(), PadesLevel::B_LT);
  // 64 MB of zeros, compressed to a few kilobytes, as the store's only OCSP answer.
  const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9).mid(4);
  signing::IncrementalWriter writer(signed_pdf);
  QPDF& doc = writer.pdf();
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc, bomb.toStdString());
  stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
  QPDFObjectHandle ocsps = QPDFObjectHandle::newArray();
  ocsps.appendItem(writer.add(stream));
  QPDFObjectHandle dss = doc.getRoot().getKey("/DSS").shallowCopy();
  dss.replaceKey("/OCSPs", ocsps);
  doc.getRoot().replaceKey("/DSS", writer.add(dss));
  writer.changed(doc.getRoot());
  const QByteArray hostile = writer.write().bytes;
  const QVariantMap entry = list_signatures(hostile).value(0).toMap();
  EXPECT_TRUE(entry.value("intact").toBool());
  // The CRL still answers; the bomb is skipped.
  EXPECT_EQ(entry.value("revocation").toMap().value("source").toString(), "crl");
  // Adding validation data again keeps the bomb as it is and stores the answers anew.
  const ValidationDataResult again = add_validation_data(hostile);
  EXPECT_GE(again.ocsp_responses, 1);
}

} // namespace
