// Signing as a professional signer does it: an empty field of the document signed by name,
// timestamps from a local authority (signature and document timestamps, and the checks of
// the authority's answer), certification signatures. Checked with pypdf, pdfsig, qpdf and
// pyHanko's validator.
#include "core/platform/errors.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_field.h"
#include "core/signing/signature_verify.h"
#include "core/signing/timestamp_client.h"
#include "core/signing/timestamp_document.h"
#include "support/form_fixtures.h"
#include "support/local_services.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::TestIdentity;

// The key pair, the local authority and the temporary directory are made once for the suite and
// shared by the tests through static pointers. All files land in that one directory, so each test
// picks its own file names. The authority's tamper hook is the state that a test may change, and
// it is put back after each test.
class SigningPro : public ::testing::Test {
protected:
  // The directory has to exist first, because both the identity and the authority are built from
  // its path.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    id_ = new TestIdentity(fixtures::chained_identity(dir_->path()));
    tsa_ = new fixtures::LocalTsa(dir_->path());
  }
  // Runs in reverse order of creation: the directory goes last, since the other two were given its
  // path.
  static void TearDownTestSuite() {
    delete tsa_;
    delete id_;
    delete dir_;
  }
  // Runs even when an ASSERT has left the test body early. A hook may capture locals of its test
  // by reference, so it must not outlive that test in the shared authority.
  void TearDown() override { tsa_->tamper = nullptr; }
  // Takes and returns whole documents as bytes, so a result can be passed in again to add a
  // further signature. With default options there is no field name, authority or certification
  // level set here.
  static QByteArray sign(const QByteArray& pdf, SignOptions options = {}) {
    return sign_pdf(pdf, fixtures::read_file(id_->p12), id_->password, options);
  }
  // Returns the full path, because the outside validators need a file and not bytes.
  static QString write(const QString& name, const QByteArray& data) {
    const QString path = QDir(dir_->path()).filePath(name);
    fixtures::write_file(path, data);
    return path;
  }
  // pyHanko's validator over every signature of `path`, one line per signature:
  // "<field> <kind> intact=… valid=… trusted=… ts=… docmdp=…"; the trust roots are our test
  // CA and the authority's CA.
  static QString pyhanko(const QString& path) {
    // Python started with -c leaves sys.argv[0] for itself, so argv[1] is the PDF and the rest are
    // trust roots. Fetching is off, which keeps the verdict independent of the network. In the ts
    // field, the part before the slash means intact and valid, the part after it means trusted:
    // "True/True" is a full pass, and "-" means no timestamp.
    const QString script = QStringLiteral(R"(
import sys, logging, warnings
logging.disable(logging.CRITICAL)
warnings.simplefilter('ignore')
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign.validation import validate_pdf_signature, validate_pdf_timestamp
from pyhanko.keys import load_cert_from_pemder
from pyhanko_certvalidator import ValidationContext
roots = [load_cert_from_pemder(p) for p in sys.argv[2:]]
def vc(): return ValidationContext(trust_roots=roots, allow_fetching=False)
with open(sys.argv[1], 'rb') as f:
    r = PdfFileReader(f, strict=False)
    for s in r.embedded_signatures:
        if s.sig_object_type == '/DocTimeStamp':
            st = validate_pdf_timestamp(s, validation_context=vc())
            print(s.field_name, 'doc', 'intact=%s' % st.intact, 'valid=%s' % st.valid,
                  'trusted=%s' % st.trusted, 'ts=-', 'docmdp=-')
        else:
            st = validate_pdf_signature(s, signer_validation_context=vc(), ts_validation_context=vc())
            tsv = st.timestamp_validity
            ts = '-' if tsv is None else ('%s/%s' % (tsv.intact and tsv.valid, tsv.trusted))
            lvl = s.docmdp_level
            print(s.field_name, 'sig', 'intact=%s' % st.intact, 'valid=%s' % st.valid,
                  'trusted=%s' % st.trusted, 'ts=%s' % ts,
                  'docmdp=%s' % ('-' if lvl is None else int(lvl.value)),
                  'docmdp_ok=%s' % st.docmdp_ok, 'coverage=%s' % st.coverage.name,
                  'mod=%s' % (st.modification_level.name if st.modification_level else '-'))
)");
    QProcess p;
    // Errors are merged into the output, so a Python traceback ends up in the returned report and
    // is printed by the failing expectation.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(fixtures::test_venv_python(), {"-c", script, path, id_->ca, tsa_->ca_cert()});
    p.waitForFinished(120000);
    // Trimming removes the final newline; callers match the report's start or search in it, and
    // the first line belongs to the first signature.
    return QString::fromUtf8(p.readAll()).trimmed();
  }

  // Static because SetUpTestSuite runs before there is a fixture object, while gtest creates a new
  // object for every test.
  static QTemporaryDir* dir_;
  static TestIdentity* id_;
  static fixtures::LocalTsa* tsa_;
};
QTemporaryDir* SigningPro::dir_ = nullptr;
TestIdentity* SigningPro::id_ = nullptr;
fixtures::LocalTsa* SigningPro::tsa_ = nullptr;

TEST_F(SigningPro, SignsTheDocumentsEmptyFieldByName) {
  REQUIRE_PYTHON_MODULE("pypdf");
  SignOptions options;
  options.field_name = "Witness";
  const QString path = write("witness.pdf", sign(fixtures::form_with_witness(), options));
  // The field still exists but now holds a value, so it no longer counts as empty.
  EXPECT_TRUE(signing::list_empty_signature_fields(fixtures::read_file(path)).isEmpty());

  // pypdf: still one field, the same one, now holding the signature in its own box.
  QByteArray out;
  // The script prints one line per entry of /Fields, so a second field would add a line and break
  // the exact comparison below. The coordinates are rounded, so the way the numbers are written in
  // the file doesn't matter.
  ASSERT_EQ(fixtures::run_program("/usr/bin/python3",
                                  {"-c",
                                   "import sys, pypdf\n"
                                   "r = pypdf.PdfReader(sys.argv[1])\n"
                                   "fs = r.trailer['/Root']['/AcroForm']['/Fields']\n"
                                   "for f in fs:\n"
                                   "  o = f.get_object()\n"
                                   "  print(f.idnum, o['/T'], o['/V'].get_object()['/Type'],\n"
                                   "        [round(float(v)) for v in o['/Rect']])\n",
                                   path},
                                  &out),
            0);
  EXPECT_EQ(QString::fromUtf8(out).trimmed(), "4 Witness /Sig [300, 100, 500, 160]");

  const QVariantList entries = list_signatures(fixtures::read_file(path));
  // The size must be asserted before indexing, as entries[0] on an empty list is out of range.
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].toMap().value("field").toString(), "Witness");
  EXPECT_TRUE(entries[0].toMap().value("intact").toBool());

  // Signing the same name again makes a new field: the empty one is gone.
  const QByteArray twice = sign(fixtures::read_file(path), options);
  // The first entry has to stay intact as well: the second signature may only add to the document,
  // not rewrite bytes the first one covers.
  const QVariantList again = list_signatures(twice);
  ASSERT_EQ(again.size(), 2);
  EXPECT_EQ(again[1].toMap().value("field").toString(), "Witness_2");
  for (const QVariant& e : again)
    EXPECT_TRUE(e.toMap().value("intact").toBool());
}

// The form's only field is Witness, so signing as "Autore" creates a new field and leaves Witness
// empty. The second call then fills Witness, a change to an existing object that must not break
// the earlier signature.
TEST_F(SigningPro, SigningAnEmptyFieldLaterKeepsTheFirstSignature) {
  REQUIRE_PROGRAM("pdfsig");
  SignOptions first;
  first.field_name = "Autore";
  const QByteArray once = sign(fixtures::form_with_witness(), first);
  SignOptions second;
  second.field_name = "Witness";
  const QString path = write("witness-later.pdf", sign(once, second));
  const QVariantList entries = list_signatures(fixtures::read_file(path));
  ASSERT_EQ(entries.size(), 2);
  for (const QVariant& e : entries)
    EXPECT_TRUE(e.toMap().value("intact").toBool())
        << e.toMap().value("field").toString().toStdString();
  QByteArray out;
  fixtures::run_program("pdfsig", {path}, &out);
  // pdfsig prints this sentence once for each signature that verifies, so a count of 2 covers
  // both.
  EXPECT_EQ(QString::fromUtf8(out).count("Signature is Valid."), 2) << out.toStdString();
}

TEST_F(SigningPro, TimestampedSignatureAndDocumentTimestamp) {
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  SignOptions options;
  options.level = PadesLevel::B_T;
  options.tsa_url = QUrl(tsa_->url());
  // 09:30 at an offset of 3600 seconds is 08:30 UTC, the value expected for signing_time below. A
  // fixed claimed time lets the test tell the signer's claim from the authority's time.
  options.when = QDateTime(QDate(2026, 12, 24), QTime(9, 30), Qt::OffsetFromUTC, 3600);
  const QByteArray signed_pdf = sign(fixtures::blank_pdf(), options);
  // One timestamped signature costs one request. The authority is shared by the suite, but the
  // tests above pass it to no call.
  EXPECT_EQ(tsa_->requests(), 1);
  const QString path = write("bt.pdf", signed_pdf);

  // value(0) gives an empty QVariant when the list is empty, so a missing signature fails the
  // expectations instead of crashing.
  QVariantMap entry = list_signatures(signed_pdf).value(0).toMap();
  EXPECT_TRUE(entry.value("intact").toBool());
  const QVariantMap ts = entry.value("timestamp").toMap();
  EXPECT_EQ(ts.value("kind").toString(), "signature");
  EXPECT_TRUE(ts.value("intact").toBool());
  EXPECT_TRUE(ts.value("authority").toString().contains("Morvena Test TSA"));
  EXPECT_EQ(ts.value("hash").toString(), QStringLiteral("SHA-256"));
  // The authority's time is now, not the time the signer claimed.
  const QDateTime proven = QDateTime::fromString(ts.value("time").toString(), Qt::ISODate);
  // The difference is signed, hence abs; ten minutes either way leaves room for a slow run.
  EXPECT_LT(std::abs(proven.secsTo(QDateTime::currentDateTimeUtc())), 600);
  EXPECT_EQ(entry.value("signing_time").toString(), "2026-12-24T08:30:00Z"); // the claim

  QByteArray out;
  fixtures::run_program("pdfsig", {path}, &out);
  EXPECT_TRUE(out.contains("Signature is Valid.")) << out.toStdString();
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", path}), 0);
  QString report = pyhanko(path);
  EXPECT_TRUE(report.startsWith("Firma sig intact=True valid=True trusted=True ts=True/True"))
      << report.toStdString();

  // A document timestamp over all of it: its own revision; the signature stays intact.
  const QByteArray stamped = timestamp_pdf(signed_pdf, QUrl(tsa_->url()));
  ASSERT_TRUE(stamped.startsWith(signed_pdf));
  const QString stamped_path = write("bt-doc.pdf", stamped);
  const QVariantList entries = list_signatures(stamped);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_TRUE(entries[0].toMap().value("intact").toBool());
  const QVariantMap doc = entries[1].toMap();
  EXPECT_EQ(doc.value("field").toString(), "MarcaTemporale");
  EXPECT_TRUE(doc.value("intact").toBool());
  // The timestamp is the last revision, so nothing follows the bytes it covers.
  EXPECT_TRUE(doc.value("covers_whole_file").toBool());
  EXPECT_EQ(doc.value("timestamp").toMap().value("kind").toString(), "document");
  EXPECT_TRUE(doc.value("timestamp").toMap().value("intact").toBool());
  EXPECT_FALSE(doc.value("signer_problems").toStringList().contains("key_usage")); // an authority
  EXPECT_EQ(doc.value("type").toString(), "timestamp");
  // A document timestamp claims nothing: its time is the authority's.
  EXPECT_EQ(doc.value("signing_time"), doc.value("timestamp").toMap().value("time"));
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", stamped_path}), 0);
  report = pyhanko(stamped_path);
  // The report now has a line for each of the two entries, so the lines are searched for and not
  // matched at the start.
  EXPECT_TRUE(report.contains("Firma sig intact=True valid=True trusted=True ts=True/True"))
      << report.toStdString();
  EXPECT_TRUE(report.contains("MarcaTemporale doc intact=True valid=True trusted=True"))
      << report.toStdString();
  // Output of the earlier pdfsig run must not be able to satisfy the checks that follow.
  out.clear();
  fixtures::run_program("pdfsig", {stamped_path}, &out);
  EXPECT_TRUE(out.contains("Signature #1")) << out.toStdString();
  EXPECT_TRUE(out.contains("Signature is Valid.")) << out.toStdString();
}

TEST_F(SigningPro, AuthorityAnswersThatDoNotProveTheDigestAreRefused) {
  const QByteArray digest = QCryptographicHash::hash("document", QCryptographicHash::Sha256);
  // A genuine token for another digest, replayed: imprint and nonce differ.
  QByteArray replay;
  // The first answer passes through and is kept; each later request gets that same answer,
  // whatever it asked for.
  tsa_->tamper = [&](const QByteArray& response) {
    if (replay.isEmpty())
      replay = response;
    return replay;
  };
  // Must come first: this call succeeds and fills the replay. The next one fails on digest and
  // nonce, while the third asks for the original digest again, so that only the nonce can give the
  // replay away.
  EXPECT_NO_THROW(signing::request_timestamp(QUrl(tsa_->url()), digest));
  EXPECT_THROW(
      signing::request_timestamp(QUrl(tsa_->url()),
                                 QCryptographicHash::hash("other", QCryptographicHash::Sha256)),
      MorvenaError);
  EXPECT_THROW(signing::request_timestamp(QUrl(tsa_->url()), digest), MorvenaError); // nonce
  const struct {
    const char* name;
    std::function<QByteArray(const QByteArray&)> change;
  } cases[] = {
      {"garbage", [](const QByteArray&) { return QByteArray("not a response"); }},
      {"rejection (status 2)",
       [](const QByteArray&) { return QByteArray::fromHex("3005300302 0102"); }},
      {"a byte of the token flipped",
       [](const QByteArray& r) {
         QByteArray x = r;
         // XOR with 1 always changes the byte, and the length stays the same. The spot is 40 bytes
         // from the end, so the start of the response is as the authority sent it.
         x[x.size() - 40] = char(x[x.size() - 40] ^ 0x01);
         return x;
       }},
      {"empty", [](const QByteArray&) { return QByteArray(); }},
  };
  for (const auto& c : cases) {
    tsa_->tamper = c.change;
    EXPECT_THROW(signing::request_timestamp(QUrl(tsa_->url()), digest), MorvenaError) << c.name;
  }
  // Without the hook, the refusals below can't come from a spoiled answer.
  tsa_->tamper = nullptr;
  // Plain http away from this machine is never asked.
  EXPECT_THROW(signing::request_timestamp(QUrl("http://192.0.2.1/tsa"), digest), MorvenaError);
  // Level B_T needs an authority; with tsa_url left unset the call is refused as a wrong argument,
  // not as a failed request.
  SignOptions options;
  options.level = PadesLevel::B_T;
  EXPECT_THROW(sign(fixtures::blank_pdf(), options), ArgumentError); // no authority
}

TEST_F(SigningPro, ADocumentTimestampOverChangedBytesIsNotIntact) {
  const QByteArray stamped = timestamp_pdf(fixtures::blank_pdf(), QUrl(tsa_->url()));
  ASSERT_TRUE(list_signatures(stamped).value(0).toMap().value("intact").toBool());
  QByteArray tampered = stamped;
  const qsizetype at = tampered.indexOf("/MediaBox"); // inside the timestamped bytes
  // at is the slash, so at + 1 is the "M". Replacing one letter keeps the length, and every offset
  // in the file still holds.
  tampered[at + 1] = 'm';
  const QVariantMap entry = list_signatures(tampered).value(0).toMap();
  EXPECT_FALSE(entry.value("intact").toBool());
  EXPECT_FALSE(entry.value("timestamp").toMap().value("intact").toBool());
  // The token itself was not touched, so the authority's name can still be read from it although
  // the digest no longer matches.
  EXPECT_TRUE(entry.value("timestamp").toMap().value("authority").toString().contains("TSA"));
}

TEST_F(SigningPro, CertificationLevels) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  // These are the DocMDP levels of PDF: 1 permits no changes, 2 permits filling in forms and
  // signing, 3 also permits annotations.
  for (int level : {1, 2, 3}) {
    SignOptions options;
    options.certify = level;
    const QByteArray certified = sign(fixtures::form_with_witness(), options);
    const QString path = write(QStringLiteral("cert%1.pdf").arg(level), certified);
    const QString report = pyhanko(path);
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Firma sig intact=True valid=True trusted=True ts=- docmdp=%1").arg(level)))
        << report.toStdString();
    SignOptions again;
    again.field_name = "Witness";
    if (level == 1) {
      // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE
      // records the failure when sign returns normally.
      try {
        sign(certified, again);
        ADD_FAILURE() << "a document certified without changes was signed again";
      } catch (const ArgumentError& e) {
        EXPECT_TRUE(e.message().contains("certificato senza modifiche"))
            << e.message().toStdString();
      }
      // The steps below need a second signature, which level 1 forbids.
      continue;
    }
    const QString twice =
        write(QStringLiteral("cert%1-signed.pdf").arg(level), sign(certified, again));
    // Validates the certifying signature again after Witness was signed: it must keep its level
    // and stay valid, since levels 2 and 3 allow that change.
    const QString both = pyhanko(twice);
    EXPECT_TRUE(both.contains(
        QStringLiteral("Firma sig intact=True valid=True trusted=True ts=- docmdp=%1").arg(level)))
        << both.toStdString();
    EXPECT_TRUE(both.contains("Witness sig intact=True valid=True trusted=True"))
        << both.toStdString();
    // Only the first signature certifies.
    SignOptions late;
    late.certify = 2;
    // The document already carries a signature, so asking for certification is refused even where
    // an ordinary signature was accepted just above.
    EXPECT_THROW(sign(certified, late), ArgumentError);
  }
}

} // namespace
