// PAdES signing and verification, checked against poppler's pdfsig and qpdf --check, with
// identities made by openssl in the test and files signed by openssl itself.
#include "core/signing/identity.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

using fixtures::TestIdentity;

// Fixture shared by the whole suite: one temporary directory and two identities are made once,
// because running openssl for each test would repeat the same work. Tests only read the
// identities, and each writes its output under file names that no other test here uses, so none
// depends on what another left behind.
class Signing : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The directory has to exist first, since both identities are created inside it.
    dir_ = new QTemporaryDir();
    self_ = new TestIdentity(fixtures::self_signed_identity(dir_->path()));
    chain_ = new TestIdentity(fixtures::chained_identity(dir_->path()));
  }
  static void TearDownTestSuite() {
    delete self_;
    delete chain_;
    // Deleted last: destroying a QTemporaryDir removes the folder and with it the identity files.
    delete dir_;
  }
  static QByteArray p12(const TestIdentity& id) { return fixtures::read_file(id.p12); }
  // Signs with the self-signed identity. A test that needs the chained one calls sign_pdf itself.
  static QByteArray sign(const QByteArray& pdf, const SignOptions& options = {}) {
    return sign_pdf(pdf, p12(*self_), self_->password, options);
  }
  static QString write(const QString& name, const QByteArray& data) {
    const QString path = QDir(dir_->path()).filePath(name);
    fixtures::write_file(path, data);
    return path;
  }
  // Returns what pdfsig printed and ignores its exit code, so callers look for phrases in the
  // report and an absent phrase is the sign of failure.
  static QString pdfsig(const QString& path) {
    QByteArray out;
    fixtures::run_program("pdfsig", {path}, &out);
    return QString::fromUtf8(out);
  }
  static int qpdf_check(const QString& path) {
    return fixtures::run_program("qpdf", {"--check", path});
  }

  // Static because googletest builds a new fixture object for each test, while these must survive
  // from SetUpTestSuite to TearDownTestSuite.
  static QTemporaryDir* dir_;
  static TestIdentity* self_;
  static TestIdentity* chain_;
};
QTemporaryDir* Signing::dir_ = nullptr;
TestIdentity* Signing::self_ = nullptr;
TestIdentity* Signing::chain_ = nullptr;

// Verifies `pdf` and expects exactly one signature. A wrong count is recorded without stopping the
// test; with an empty list value(0) is an invalid variant, so the caller gets an empty map and its
// own checks fail instead of reading out of bounds.
QVariantMap only_entry(const QByteArray& pdf) {
  const QVariantList list = list_signatures(pdf);
  EXPECT_EQ(list.size(), 1);
  return list.value(0).toMap();
}

// The signature dictionary of the only (or the last) signature field.
QPDFObjectHandle signature_dict(QPDF& doc) {
  // Stays an uninitialized handle if no field has type /Sig. Otherwise each match overwrites the
  // one before it, so the last field wins.
  QPDFObjectHandle v;
  for (QPDFFormFieldObjectHelper& f : QPDFAcroFormDocumentHelper(doc).getFormFields())
    if (f.getFieldType() == "/Sig")
      v = f.getValue();
  return v;
}

// `signed_pdf` with its /ByteRange text replaced by `ranges` (same length, padded).
QByteArray with_byte_range(QByteArray signed_pdf, const QByteArray& ranges) {
  // The search text is 12 characters long, so adding 11 lands on the opening bracket itself, which
  // `ranges` must therefore supply. Searching from the end picks the last /ByteRange in the file.
  const qsizetype at = signed_pdf.lastIndexOf("/ByteRange [") + 11;
  const qsizetype end = signed_pdf.indexOf("/Contents", at);
  // leftJustified pads but does not shorten: a longer `ranges` would push the rest of the file
  // along and make the offsets wrong for a second reason. The check below reports that case.
  const QByteArray text = ranges.leftJustified(end - at, ' ');
  EXPECT_EQ(text.size(), end - at);
  signed_pdf.replace(at, end - at, text);
  return signed_pdf;
}

// The identity of `pkcs12` written again with `count` more, distinct, self-issued
// certificates in its chain.
QByteArray with_filler_certificates(const QByteArray& pkcs12, const QString& password, int count) {
  signing::Identity id = signing::load_identity(pkcs12, password);
  // One key serves all the fillers. They differ by serial number and name, which is enough to make
  // them distinct certificates.
  signing::KeyPtr filler_key(EVP_EC_gen("P-256"));
  for (int i = 0; i < count; ++i) {
    X509* cert = X509_new();
    // Serials run from 1 to `count`, while the names count from 0: the first filler is serial 1,
    // "Filler 0".
    ASN1_INTEGER_set(X509_get_serialNumber(cert), i + 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid from now for 86400 seconds, one day.
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn = "Filler " + QByteArray::number(i);
    // The length of -1 makes OpenSSL measure the string itself, which works because QByteArray
    // data ends with a zero byte.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equal to subject, and signed below with its own key, so no filler needs a parent
    // certificate. Signing comes last because the signature covers all the fields set before it.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, filler_key.get());
    X509_sign(cert, filler_key.get(), EVP_sha256());
    // The stack keeps this pointer without taking a reference of its own, so `cert` must not be
    // freed here.
    sk_X509_push(id.chain.get(), cert);
  }
  const QByteArray pass = password.toUtf8();
  // The zeros leave the encryption algorithms and iteration counts to OpenSSL's defaults.
  PKCS12* p12 = PKCS12_create(pass.constData(), "many", id.key.get(), id.cert.get(), id.chain.get(),
                              0, 0, 0, 0, 0);
  // Starting from null makes i2d_PKCS12 allocate the buffer. The bytes are copied into `out`
  // before that buffer is released with OPENSSL_free.
  unsigned char* der = nullptr;
  const int size = i2d_PKCS12(p12, &der);
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  PKCS12_free(p12);
  return out;
}

} // namespace

TEST_F(Signing, SignedFileIsAcceptedByPdfsigAndQpdfAndKeepsTheOriginalBytes) {
  const QByteArray original = fixtures::blank_pdf(595, 842, 2);
  const QByteArray signed_pdf = sign(original);
  // Signing appends a revision and rewrites nothing, so the input must be an exact prefix of the
  // output. Earlier signatures depend on this, as their digests cover those bytes.
  EXPECT_TRUE(signed_pdf.startsWith(original));
  const QString path = write("signed.pdf", signed_pdf);
  EXPECT_EQ(qpdf_check(path), 0);
  const QString report = pdfsig(path);
  EXPECT_TRUE(report.contains("Signature is Valid")) << report.toStdString();
  EXPECT_TRUE(report.contains("SHA-256")) << report.toStdString();
  EXPECT_TRUE(report.contains("Mario Rossi")) << report.toStdString();
  EXPECT_TRUE(report.contains("ETSI.CAdES.detached")) << report.toStdString();
  EXPECT_TRUE(report.contains("Total document signed")) << report.toStdString();

  // The same file is now read by our own verifier, whose verdict must agree with that of the
  // outside tools.
  const QVariantMap e = only_entry(signed_pdf);
  EXPECT_EQ(e.value("field").toString(), "Firma");
  EXPECT_TRUE(e.value("signer").toString().contains("CN=Mario Rossi"));
  EXPECT_EQ(e.value("intact"), QVariant(true));
  EXPECT_EQ(e.value("covers_whole_file"), QVariant(true));
  EXPECT_EQ(e.value("trusted"), QVariant(false)); // self-signed: no CA of the system
  // The key is left out, not set to false, when nothing follows the signed revision.
  EXPECT_FALSE(e.contains("appended_after_signing"));
}

TEST_F(Signing, SignatureDictionaryCarriesOnlyWhatWasGiven) {
  QPDF plain;
  const QByteArray a = sign(fixtures::blank_pdf());
  // QPDF reads from this buffer instead of copying it, so `a` has to stay alive and unchanged
  // while objects are being looked up.
  plain.processMemoryFile("a", a.constData(), size_t(a.size()));
  QPDFObjectHandle sig = signature_dict(plain);
  EXPECT_EQ(sig.getKey("/SubFilter").getName(), "/ETSI.CAdES.detached");
  EXPECT_EQ(sig.getKey("/Filter").getName(), "/Adobe.PPKLite");
  EXPECT_TRUE(sig.getKey("/M").isString());
  // An option that was not given leaves no key at all, as opposed to an empty string.
  EXPECT_FALSE(sig.hasKey("/Reason"));
  EXPECT_FALSE(sig.hasKey("/Location"));

  SignOptions options;
  // The accented letter checks that text outside ASCII survives the trip through a PDF string;
  // getUTF8Value below decodes it whatever encoding was used.
  options.reason = "Approvazione è definitiva";
  options.location = "Torino";
  options.field_name = "Revisore";
  const QByteArray b = sign(fixtures::blank_pdf(), options);
  QPDF with;
  with.processMemoryFile("b", b.constData(), size_t(b.size()));
  sig = signature_dict(with);
  EXPECT_EQ(sig.getKey("/Reason").getUTF8Value(), "Approvazione è definitiva");
  EXPECT_EQ(sig.getKey("/Location").getUTF8Value(), "Torino");
  EXPECT_EQ(only_entry(b).value("field").toString(), "Revisore");
}

// Looks inside the CMS with the openssl program, so the attributes are not judged by the code that
// wrote them. The signing time belongs in the dictionary's /M entry in PAdES, which is why the CMS
// attribute must be absent.
TEST_F(Signing, CmsHasTheBaselineAttributesAndNoSigningTime) {
  const QByteArray signed_pdf = sign(fixtures::blank_pdf());
  QPDF doc;
  doc.processMemoryFile("s", signed_pdf.constData(), size_t(signed_pdf.size()));
  const std::string cms = signature_dict(doc).getKey("/Contents").getStringValue();
  // The string still includes the zero padding after the CMS. That does no harm here: DER states
  // its own length, so openssl stops reading at the end of the structure.
  const QString der = write("sig.der", QByteArray::fromStdString(cms));
  QByteArray dump;
  ASSERT_EQ(fixtures::run_program(
                "openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", der}, &dump),
            0);
  EXPECT_TRUE(dump.contains("contentType")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("messageDigest"));
  EXPECT_TRUE(dump.contains("id-smime-aa-signingCertificateV2"));
  EXPECT_FALSE(dump.contains("signingTime"));
  EXPECT_TRUE(dump.contains("sha256"));
}

TEST_F(Signing, ChainIsEmbeddedAndTrustFollowsTheSystemStore) {
  // The test's sign() helper always uses the self-signed identity, so the chained one is passed to
  // sign_pdf directly.
  const QByteArray signed_pdf = sign_pdf(fixtures::blank_pdf(), p12(*chain_), chain_->password, {});
  QVariantMap e = only_entry(signed_pdf);
  EXPECT_EQ(e.value("intact"), QVariant(true));
  EXPECT_EQ(e.value("trusted"), QVariant(false));
  EXPECT_TRUE(e.value("signer").toString().contains("Giulia Bianchi"));
  // OpenSSL's default paths follow SSL_CERT_FILE: with the test CA as the system's store the
  // chain from the signature's own certificates reaches it.
  const QByteArray saved = qgetenv("SSL_CERT_FILE");
  // Has to be set before the next verification, which looks up the system's store again.
  qputenv("SSL_CERT_FILE", chain_->ca.toLocal8Bit());
  // The same bytes as before, verified anew: only the environment changed, so the trust result can
  // come from nowhere but the store.
  e = only_entry(signed_pdf);
  // A null value means the variable was not set, so it is removed again and not left as an empty
  // string. This is done before the final checks so that later tests in the process see the
  // original environment.
  if (saved.isNull())
    qunsetenv("SSL_CERT_FILE");
  else
    qputenv("SSL_CERT_FILE", saved);
  EXPECT_EQ(e.value("trusted"), QVariant(true));
  EXPECT_EQ(e.value("intact"), QVariant(true));
}

// Both failures arrive as IdentityError but with different texts: the wrong password gives exactly
// the fixed message, while an unreadable file gives that message followed by a colon and some
// detail.
TEST_F(Signing, WrongPasswordAndBadFilesAreIdentityErrors) {
  try {
    sign_pdf(fixtures::blank_pdf(), p12(*self_), "sbagliata", {});
    FAIL() << "a wrong password signed";
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.message(), "certificato o password non validi");
  }
  try {
    sign_pdf(fixtures::blank_pdf(), "not a pkcs12 file", self_->password, {});
    FAIL() << "garbage signed";
  } catch (const IdentityError& e) {
    // Only the beginning is compared, because the rest of the message is detail that this test
    // does not pin down.
    EXPECT_TRUE(e.message().startsWith("certificato o password non validi: "))
        << e.message().toStdString();
  }
}

TEST_F(Signing, TwoSignaturesInARowAreBothIntact) {
  const QByteArray first = sign(fixtures::blank_pdf());
  // The input is already signed, so the second signature must be appended after the first one's
  // revision and take a free field name: "Firma" is in use, hence "Firma_2".
  const QByteArray second = sign(first);
  EXPECT_TRUE(second.startsWith(first));
  const QVariantList list = list_signatures(second);
  ASSERT_EQ(list.size(), 2);
  const QVariantMap a = list[0].toMap(), b = list[1].toMap();
  EXPECT_EQ(a.value("field").toString(), "Firma");
  EXPECT_EQ(b.value("field").toString(), "Firma_2");
  EXPECT_EQ(a.value("intact"), QVariant(true));
  // The first signature no longer reaches the end of the file, yet nothing is reported as
  // appended: a later revision that only adds a signature is not counted as a change to the
  // document.
  EXPECT_EQ(a.value("covers_whole_file"), QVariant(false));
  EXPECT_FALSE(a.contains("appended_after_signing"));
  EXPECT_EQ(b.value("intact"), QVariant(true));
  EXPECT_EQ(b.value("covers_whole_file"), QVariant(true));
  const QString path = write("twice.pdf", second);
  EXPECT_EQ(qpdf_check(path), 0);
  EXPECT_EQ(pdfsig(path).count("Signature is Valid"), 2) << pdfsig(path).toStdString();
}

// Each case appends one unsigned revision to the same signed file. The signed bytes stay as they
// were, so the signature remains intact, and the test is about how the later revision is
// classified and whether the verdict is still good.
TEST_F(Signing, LaterRevisionsThatChangeTheDocumentMakeItModified) {
  struct Case {
    const char* name;
    // Edits the document held by the writer. New objects go through add(), and existing ones that
    // were edited are announced with changed().
    std::function<void(signing::IncrementalWriter&)> change;
    const char* level; // what the verdict calls the change
  };
  const QList<Case> cases{
      {"new content",
       [](signing::IncrementalWriter& w) {
         QPDFObjectHandle page = QPDFPageDocumentHelper(w.pdf()).getAllPages()[0].getObjectHandle();
         // Replaces the page's content with a filled blue square, 100 by 100 points with its
         // corner at (10, 10), so the page looks different after signing.
         QPDFObjectHandle content =
             w.add(QPDFObjectHandle::newStream(&w.pdf(), "0 0 1 rg 10 10 100 100 re f"));
         page.replaceKey("/Contents", content);
         w.changed(page);
       },
       "other"},
      {"an annotation",
       [](signing::IncrementalWriter& w) {
         QPDFObjectHandle page = QPDFPageDocumentHelper(w.pdf()).getAllPages()[0].getObjectHandle();
         QPDFObjectHandle annot = w.add(
             QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>"));
         // The existing annotations are copied over first, so this case only adds one and does not
         // also remove any.
         QPDFObjectHandle annots = QPDFObjectHandle::newArray();
         for (QPDFObjectHandle a : page.getKey("/Annots").getArrayAsVector())
           annots.appendItem(a);
         annots.appendItem(annot);
         page.replaceKey("/Annots", annots);
         w.changed(page);
       },
       "annotations"},
      {"a turned page",
       [](signing::IncrementalWriter& w) {
         QPDFObjectHandle page = QPDFPageDocumentHelper(w.pdf()).getAllPages()[0].getObjectHandle();
         // Turning the page touches neither content nor annotations, but changes what the reader
         // sees, so it ranks as "other" like new content.
         page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
         w.changed(page);
       },
       "other"},
  };
  const QByteArray signed_pdf = sign(fixtures::blank_pdf());
  for (const Case& c : cases) {
    // A fresh writer over the original signed bytes for each case, so the changes do not pile up.
    signing::IncrementalWriter writer(signed_pdf);
    c.change(writer);
    const QByteArray extended = writer.write().bytes;
    // Fatal, because the checks below mean nothing if the writer altered the signed bytes
    // themselves.
    ASSERT_TRUE(extended.startsWith(signed_pdf)) << c.name;
    EXPECT_EQ(qpdf_check(write("extended.pdf", extended)), 0) << c.name;
    const QVariantMap e = only_entry(extended);
    // The signature itself still verifies; what came after it is the verdict.
    EXPECT_EQ(e.value("intact"), QVariant(true)) << c.name;
    EXPECT_EQ(e.value("modification").toString(), c.level) << c.name;
    // An intact signature is not enough for a good verdict: the modification counts too.
    EXPECT_FALSE(verdict_is_good(e)) << c.name;
    EXPECT_EQ(e.value("covers_whole_file"), QVariant(false)) << c.name;
    EXPECT_EQ(e.value("appended_after_signing"), QVariant(true)) << c.name;
  }
}

TEST_F(Signing, OneFlippedByteInsideTheSignedRangeIsModified) {
  QByteArray signed_pdf = sign(fixtures::blank_pdf());
  const qsizetype at = signed_pdf.indexOf("/MediaBox");
  ASSERT_GT(at, 0);
  // Turns /MediaBox into /mediaBox. The length stays the same, so the byte ranges still point at
  // the right places and only the digest can give the change away.
  signed_pdf[at + 1] = 'm';
  const QVariantMap e = only_entry(signed_pdf);
  EXPECT_EQ(e.value("intact"), QVariant(false));
  // The damage is inside the signed revision and nothing was added after it.
  EXPECT_FALSE(e.contains("appended_after_signing"));
  EXPECT_FALSE(pdfsig(write("flipped.pdf", signed_pdf)).contains("Signature is Valid"));
}

// Takes the correct ranges of a signed file and spoils them one way at a time. The CMS is left
// alone, so each rejection comes from the ranges or from the digest over them.
TEST_F(Signing, InsaneByteRangesAreNeverValid) {
  const QByteArray signed_pdf = sign(fixtures::blank_pdf());
  QPDF doc;
  doc.processMemoryFile("s", signed_pdf.constData(), size_t(signed_pdf.size()));
  QPDFObjectHandle r = signature_dict(doc).getKey("/ByteRange");
  // In "[0 a b c]" the first range is the `a` bytes from the start, and the second is the `c`
  // bytes from offset `b`. The gap from `a` to `b` holds the hex string of /Contents.
  const qlonglong a = r.getArrayItem(1).getIntValue(), b = r.getArrayItem(2).getIntValue(),
                  c = r.getArrayItem(3).getIntValue();
  auto n = [](qlonglong v) { return QByteArray::number(v); };
  // "not from 0" still ends at `a` but skips the first byte. "overlapping" lets the first range
  // run 10 bytes into the second. "gap not the contents" ends 5 bytes early, leaving those bytes
  // unsigned. "extra gap" covers 10 bytes from `b`, then resumes at `b` + 20 and ends at the old
  // end, so 10 bytes in between are unsigned.
  const QList<std::pair<const char*, QByteArray>> cases{
      {"past the end", "[0 " + n(a) + " " + n(b) + " " + n(c + 100) + "]"},
      {"not from 0", "[1 " + n(a - 1) + " " + n(b) + " " + n(c) + "]"},
      {"overlapping", "[0 " + n(b + 10) + " " + n(b) + " " + n(c) + "]"},
      {"gap not the contents", "[0 " + n(a - 5) + " " + n(b) + " " + n(c) + "]"},
      {"extra gap", "[0 " + n(a) + " " + n(b) + " 10 " + n(b + 20) + " " + n(c - 20) + "]"},
      {"negative", "[0 " + n(a) + " -" + n(b) + " " + n(c) + "]"},
  };
  for (const auto& [name, ranges] : cases) {
    const QVariantMap e = only_entry(with_byte_range(signed_pdf, ranges));
    EXPECT_EQ(e.value("intact"), QVariant(false)) << name;
    // With ranges like these no statement about trust is made at all, not even a negative one.
    EXPECT_FALSE(e.contains("trusted")) << name;
  }
}

TEST_F(Signing, HugeContentsAndManyCertificatesEndWithAnAnswer) {
  // A CMS carrying a thousand certificates verifies like any other.
  const QVariantMap e = only_entry(
      sign_pdf(fixtures::blank_pdf(), with_filler_certificates(p12(*self_), self_->password, 1000),
               self_->password, {}));
  EXPECT_EQ(e.value("intact"), QVariant(true));

  // Ten megabytes of zeros in /Contents, with byte ranges that are otherwise sane: the CMS
  // cannot be read, so nothing is established.
  QByteArray head = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] "
                    ">> >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] "
                    ">> endobj\n4 0 obj << /FT /Sig /T (Firma) /Type /Annot /Subtype /Widget "
                    "/Rect [0 0 0 0] /P 3 0 R /V 5 0 R >> endobj\n5 0 obj << /Type /Sig "
                    "/Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange ";
  // Room for the longest form used in these tests: "[0 ", three numbers of up to 10 digits, two
  // spaces and the closing bracket make 36 characters.
  const QByteArray placeholder(36, ' ');
  QByteArray pdf = head + placeholder + " /Contents <";
  // The offset of "<" itself: the gap includes both angle brackets, so the first range ends just
  // before it.
  const qsizetype gap_at = pdf.size() - 1;
  // Two hex digits make one byte, so 20 MiB of text stands for 10 MiB of zeros.
  pdf += QByteArray(20 * 1024 * 1024, '0');
  pdf += ">";
  const qsizetype gap_end = pdf.size();
  pdf += " >> endobj\ntrailer << /Root 1 0 R /Size 6 >>\n%%EOF\n";
  // The sizes are taken with the placeholder still in place. They remain right because the
  // replacement below is padded to the same 36 characters.
  const QByteArray ranges = "[0 " + QByteArray::number(gap_at) + " " + QByteArray::number(gap_end) +
                            " " + QByteArray::number(pdf.size() - gap_end) + "]";
  pdf.replace(head.size(), placeholder.size(), ranges.leftJustified(placeholder.size(), ' '));
  const QVariantMap huge = only_entry(pdf);
  // An invalid variant means undecided, which differs from false: a value of false would claim
  // that the document had been altered.
  EXPECT_FALSE(huge.value("intact").isValid());
  EXPECT_FALSE(huge.contains("trusted"));
}

TEST_F(Signing, FileSignedByOpensslIsVerified) {
  // An adbe.pkcs7.detached signature made by the openssl program over our byte ranges.
  const QByteArray base = fixtures::blank_pdf();
  signing::IncrementalWriter writer(base);
  QPDF& doc = writer.pdf();
  QPDFObjectHandle page = QPDFPageDocumentHelper(doc).getAllPages()[0].getObjectHandle();
  // Added empty to get a reference that the widget can point to. Its text is then given word for
  // word, so that the placeholders have a known layout and can be patched after writing.
  QPDFObjectHandle sig = writer.add(QPDFObjectHandle::newDictionary());
  // In bytes of CMS. The hex string needs twice as many digits, 16384.
  const qsizetype reserve = 8192;
  writer.set_raw_body(sig, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                           "/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" +
                               QByteArray(reserve * 2, '0') + "> >>");
  QPDFObjectHandle widget = writer.add(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Esterna) /Rect [0 0 0 0] /F 132 >>"));
  widget.replaceKey("/V", sig);
  widget.replaceKey("/P", page);
  QPDFObjectHandle annots = QPDFObjectHandle::newArray();
  annots.appendItem(widget);
  page.replaceKey("/Annots", annots);
  writer.changed(page);
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  // A copy, so the form's field list and the page's annotation list are separate arrays that hold
  // the same widget.
  form.replaceKey("/Fields", annots.shallowCopy());
  form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
  doc.getRoot().replaceKey("/AcroForm", form);
  writer.changed(doc.getRoot());
  QByteArray out = writer.write().bytes;
  // Lands on the "[" of the array, since the search text has 12 characters.
  const qsizetype range_at = out.indexOf("/ByteRange [") + 11;
  // Lands on the "<", the eleventh character of the search text.
  const qsizetype gap_at = out.indexOf("/Contents <", range_at) + 10;
  // The gap is the 16384 digits plus the two angle brackets, 16386 bytes in all.
  const qsizetype gap_end = gap_at + reserve * 2 + 2;
  const QByteArray ranges = "[0 " + QByteArray::number(gap_at) + " " + QByteArray::number(gap_end) +
                            " " + QByteArray::number(out.size() - gap_end) + "]";
  // Must happen before the data is cut out for signing, because the /ByteRange text lies within
  // the signed bytes.
  out.replace(range_at, 36, ranges.leftJustified(36, ' '));
  // The signed data is the two ranges joined together, with the gap left out.
  const QString data = write("ranges.bin", out.left(gap_at) + out.mid(gap_end));
  const QString der = QDir(dir_->path()).filePath("external.der");
  // The output is a detached signature, without the data in it. The -binary option keeps openssl
  // from converting line endings, which would change the digest.
  ASSERT_EQ(fixtures::run_program("openssl", {"cms", "-sign", "-binary", "-md", "sha256",
                                              "-outform", "DER", "-in", data, "-signer",
                                              self_->cert, "-inkey", self_->key, "-out", der}),
            0);
  const QByteArray hex = fixtures::read_file(der).toHex();
  // The hex must fit in the reserved space. The digits it does not use stay zero and act as
  // padding.
  ASSERT_LT(hex.size(), reserve * 2);
  // Starts one past the "<". Overwriting equal lengths keeps the offsets valid, and the signature
  // is unaffected since the gap is not signed.
  out.replace(gap_at + 1, hex.size(), hex);
  const QString path = write("external.pdf", out);
  // Fatal, so that a mistake in assembling the file is not taken for one in our verifier.
  ASSERT_TRUE(pdfsig(path).contains("Signature is Valid")) << pdfsig(path).toStdString();

  QVariantMap e = only_entry(out);
  EXPECT_EQ(e.value("field").toString(), "Esterna");
  EXPECT_EQ(e.value("intact"), QVariant(true));
  EXPECT_TRUE(e.value("signer").toString().contains("Mario Rossi"));

  // Overwrites the "e" of /MediaBox, within the first signed range, to show that the verifier
  // checks the digest of foreign signatures too.
  out[out.indexOf("/MediaBox") + 2] = 'X';
  e = only_entry(out);
  EXPECT_EQ(e.value("intact"), QVariant(false));
}

TEST_F(Signing, VisibleBoxSitsWhereAskedAndIsDrawn) {
  SignOptions options;
  options.visible_page = 0;
  // The rectangle is measured from the top left corner with y growing downwards, 170 wide and 50
  // high.
  options.visible_rect = QRectF(QPointF(385, 752), QPointF(555, 802)); // 595 − 210 …, 842 − 90 …
  const QByteArray signed_pdf = sign(fixtures::blank_pdf(595, 842), options);
  QPDF doc;
  doc.processMemoryFile("v", signed_pdf.constData(), size_t(signed_pdf.size()));
  QPDFObjectHandle page = QPDFPageDocumentHelper(doc).getAllPages()[0].getObjectHandle();
  QPDFObjectHandle widget = page.getKey("/Annots").getArrayItem(0);
  const QPDFObjectHandle::Rectangle r = widget.getKey("/Rect").getArrayAsRectangle();
  EXPECT_DOUBLE_EQ(r.llx, 385);
  // PDF measures from the bottom, so the edges swap: 842 − 802 = 40 is the lower one and 842 − 752
  // = 90 the upper one.
  EXPECT_DOUBLE_EQ(r.lly, 40);
  EXPECT_DOUBLE_EQ(r.urx, 555);
  EXPECT_DOUBLE_EQ(r.ury, 90);
  EXPECT_EQ(pdf_box_of(QRectF(QPointF(385, 752), QPointF(555, 802)), QRectF(0, 0, 595, 842)),
            QRectF(QPointF(385, 40), QPointF(555, 90)));

  // poppler draws our stamp inside the box and nothing elsewhere.
  const QString path = write("visible.pdf", signed_pdf);
  const QString prefix = QDir(dir_->path()).filePath("visible");
  // At 72 dpi a pixel equals a point, so the image can be compared with the rectangle directly,
  // also counting y from the top. With -singlefile the output is named "visible.png", without a
  // page number.
  ASSERT_EQ(fixtures::run_program("pdftoppm", {"-r", "72", "-png", "-singlefile", path, prefix}),
            0);
  const QImage img(prefix + ".png");
  ASSERT_FALSE(img.isNull());
  int inside = 0, outside = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Lighter pixels count as background. The box tested below is one pixel wider on each side,
      // which allows for smoothed edges.
      if (qGray(img.pixel(x, y)) > 200)
        continue;
      (x >= 384 && x <= 556 && y >= 751 && y <= 803 ? inside : outside)++;
    }
  // More than a few stray pixels are required, as proof that something was really drawn.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

// No signatures is a normal answer, an empty list. Input that is not a PDF is an error and throws,
// so callers can tell the two apart.
TEST_F(Signing, UnsignedDocumentsHaveNoEntries) {
  EXPECT_TRUE(list_signatures(fixtures::blank_pdf()).isEmpty());
  EXPECT_THROW(list_signatures("not a pdf"), MorvenaError);
}

TEST_F(Signing, CorpusSignaturesAreVerified) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  for (const char* name : {"signed/pades-b-cades.pdf", "signed/acrobat-signed-linearized.pdf",
                           "signed/signed-pdfa3.pdf"}) {
    const QByteArray pdf = fixtures::read_file(QDir(corpus).filePath(name));
    const QVariantList list = list_signatures(pdf);
    ASSERT_FALSE(list.isEmpty()) << name;
    for (const QVariant& v : list) {
      const QVariantMap e = v.toMap();
      // Asks only that a decision was reached, yes or no, and that a signer was read. Which
      // decision it was is not checked here.
      EXPECT_TRUE(e.value("intact").isValid()) << name;
      EXPECT_FALSE(e.value("signer").toString().isEmpty()) << name;
    }
  }
}
