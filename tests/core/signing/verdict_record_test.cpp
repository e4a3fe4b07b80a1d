// The verdict record's less common parts: document timestamps (checked through their message
// imprint, and "non verificabile" — never intact — when they cannot be), SHA-1 digests
// reported weak, signatures of a password-protected file (verify --password), reason,
// location and signing time. Files are signed with our signer and with pyHanko's library.
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The script that makes files with pyHanko. Its path is fixed at compile time from the source
// directory, so the tests do not depend on the working directory.
const QString MAKE = QStringLiteral(MORVENA_SOURCE_DIR "/tests/support/python/pyhanko_make.py");

// Each test gets a directory and a self-signed identity of its own, so names such as "plain.pdf"
// can be used again from one test to the next.
class VerdictRecord : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is written to a
    // directory that does not exist.
    ASSERT_TRUE(dir_.isValid());
    id_ = fixtures::self_signed_identity(dir_.path());
  }
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QTemporaryDir dir_;
  fixtures::TestIdentity id_;
};

} // namespace

TEST_F(VerdictRecord, ATimestampThatCannotBeCheckedIsNeverIntact) {
  // Our signature told to be a document timestamp: its CMS holds no timestamp token.
  QByteArray pdf = sign_pdf(fixtures::blank_pdf(), fixtures::read_file(id_.p12), id_.password, {});
  const QByteArray from = "/SubFilter /ETSI.CAdES.detached";
  // Seven spaces make up for the shorter name, 24 characters against 31, so every byte offset in
  // the file stays right.
  const QByteArray to = QByteArray("/SubFilter /ETSI.RFC3161").leftJustified(from.size(), ' ');
  // Without this check a change in how the dictionary is written would turn the replacement into a
  // no-op, and the test would look at an ordinary signature.
  ASSERT_TRUE(pdf.contains(from));
  pdf.replace(from, to);
  const QVariantMap e = list_signatures(pdf).value(0).toMap();
  EXPECT_EQ(e.value("type").toString(), "timestamp");
  // Undecided, not false, and the reason is given in its own entry. With no decision on the
  // signature, the question of later modifications is left open as well.
  EXPECT_FALSE(e.value("intact").isValid());
  EXPECT_FALSE(e.value("unverifiable_reason").toString().isEmpty());
  EXPECT_FALSE(e.value("modification").isValid());
  EXPECT_FALSE(verdict_is_good(e));
}

TEST_F(VerdictRecord, CorpusTimestampAfterASignatureIsCheckedAndAllowed) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "the shared corpus is not present";
  const QVariantList list =
      list_signatures(fixtures::read_file(corpus + "/signed/pades-lta-dss-timestamp.pdf"));
  ASSERT_EQ(list.size(), 2);
  const QVariantMap signature = list[0].toMap(), timestamp = list[1].toMap();
  EXPECT_EQ(signature.value("type").toString(), "signature");
  EXPECT_EQ(signature.value("intact"), QVariant(true));
  // Later revisions that only add a timestamp and validation data do not count against the
  // signature, and the same rule applies to the timestamp below.
  EXPECT_EQ(signature.value("modification").toString(), "signatures"); // timestamp and DSS
  EXPECT_EQ(timestamp.value("type").toString(), "timestamp");
  EXPECT_EQ(timestamp.value("intact"), QVariant(true));
  EXPECT_EQ(timestamp.value("covers_whole_file"), QVariant(false));
  EXPECT_EQ(timestamp.value("modification").toString(), "signatures"); // a later DSS
  // Only the century is compared, enough to show that a plausible time was read from the token.
  EXPECT_TRUE(timestamp.value("signing_time").toString().startsWith("20"));
  EXPECT_TRUE(timestamp.value("signer").toString().contains("Time Stamping Authority"));
}

// Rewriting metadata is a change outside the signature objects, yet as part of signing again it
// must be put in the "signatures" class and stay permitted.
TEST_F(VerdictRecord, TheMetadataUpdateOfASecondSignatureLeavesTheFirstUnmodified) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "the shared corpus is not present";
  // Its second revision signs again and rewrites the XMP metadata stream.
  const QVariantList list =
      list_signatures(fixtures::read_file(corpus + "/signed/signed-twice-incremental.pdf"));
  ASSERT_EQ(list.size(), 2);
  const QVariantMap first = list[0].toMap();
  EXPECT_EQ(first.value("intact"), QVariant(true));
  EXPECT_EQ(first.value("modification").toString(), "signatures");
  EXPECT_FALSE(first.contains("appended_after_signing"));
  EXPECT_EQ(first.value("permitted"), QVariant(true));
  // Nothing comes after the last signature, so there is nothing to classify.
  EXPECT_EQ(list[1].toMap().value("modification").toString(), "none");
}

// Two subjects share one test because both start from the same plain file and need the pyHanko
// script.
TEST_F(VerdictRecord, Sha1IsWeakAndProtectedFilesAreVerifiedWithTheirPassword) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("qpdf");
  const QString plain = path("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  const QString sha1 = path("sha1.pdf");
  ASSERT_EQ(
      fixtures::run_program(fixtures::test_venv_python(), {MAKE, "sign", plain, sha1, id_.p12,
                                                           id_.password, "S", "--md", "sha1"}),
      0);
  const QVariantMap weak = list_signatures(fixtures::read_file(sha1)).value(0).toMap();
  // The weak digest does not affect intactness, since the bytes still match. It is held against
  // the signer instead: "weak_digest" is among the problems and signer_valid is false.
  EXPECT_EQ(weak.value("intact"), QVariant(true));
  EXPECT_EQ(weak.value("digest").toString(), "sha1");
  EXPECT_EQ(weak.value("weak").toStringList(), QStringList{"sha1"});
  EXPECT_TRUE(weak.value("signer_problems").toStringList().contains("weak_digest"));
  EXPECT_EQ(weak.value("signer_valid"), QVariant(false));

  const QString locked = path("locked.pdf");
  // "utente" is the password for opening the file, "padrone" the owner's, and 256 the key length
  // in bits. The file is encrypted first and signed afterwards, so the signature covers the
  // encrypted bytes.
  ASSERT_EQ(
      fixtures::run_program("qpdf", {"--encrypt", "utente", "padrone", "256", "--", plain, locked}),
      0);
  const QString signed_locked = path("signed-locked.pdf");
  ASSERT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                  {MAKE, "sign", locked, signed_locked, id_.p12, id_.password, "S",
                                   "--open-password", "utente"}),
            0);
  // Without a password the command fails and prints nothing on standard output, so a script cannot
  // mistake the result for a file without signatures.
  fixtures::CliRun r = fixtures::run_cli({"verify", signed_locked});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.isEmpty());
  r = fixtures::run_cli({"verify", signed_locked, "--password", "sbagliata"});
  EXPECT_EQ(r.code, 1);
  r = fixtures::run_cli({"verify", signed_locked, "--password", "utente"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The command prints a JSON array with one object for each signature; this file has one.
  const QJsonObject j = QJsonDocument::fromJson(r.out).array().at(0).toObject();
  EXPECT_EQ(j.value("intact"), QJsonValue(true));
  EXPECT_EQ(j.value("modification"), QJsonValue("none"));
}

TEST_F(VerdictRecord, ReasonLocationAndSigningTimeAreRead) {
  SignOptions options;
  options.reason = "Approvazione";
  options.location = "Trento";
  // A fixed time in UTC, so the expected text below does not depend on the clock or the time zone
  // of the machine.
  options.when = QDateTime(QDate(2026, 5, 4), QTime(10, 30, 0), Qt::UTC);
  const QVariantMap e =
      list_signatures(
          sign_pdf(fixtures::blank_pdf(), fixtures::read_file(id_.p12), id_.password, options))
          .value(0)
          .toMap();
  EXPECT_EQ(e.value("reason").toString(), "Approvazione");
  EXPECT_EQ(e.value("location").toString(), "Trento");
  EXPECT_EQ(e.value("signing_time").toString(), "2026-05-04T10:30:00Z");
  EXPECT_EQ(e.value("type").toString(), "signature");
  // An ordinary signature is not a certifying one, and the entry is then left out altogether.
  EXPECT_FALSE(e.contains("certification"));
}

// Two text fields are added, and the signature locks only "Nome". Filling either is the same kind
// of change, so the results differ in whether it was permitted, not in how it is classified.
TEST_F(VerdictRecord, AFieldLockedBySignatureMayNotChangeAfterIt) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  const QString python = fixtures::test_venv_python();
  const QString plain = path("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  const QString form = path("form.pdf"), locked = path("locked.pdf");
  ASSERT_EQ(fixtures::run_program(python, {MAKE, "add-text-field", plain, form, "Nome"}), 0);
  ASSERT_EQ(
      fixtures::run_program(python, {MAKE, "add-text-field", form, path("form2.pdf"), "Altro"}), 0);
  // Both fields must exist before this step, so that filling one later is the only change after
  // signing.
  ASSERT_EQ(fixtures::run_program(python, {MAKE, "sign", path("form2.pdf"), locked, id_.p12,
                                           id_.password, "S", "--lock", "Nome"}),
            0);
  struct Case {
    const char* field;
    bool permitted;
  };
  // Both cases start from the same signed file and write to separate outputs, so neither sees the
  // other's change.
  for (const Case& c : {Case{"Nome", false}, Case{"Altro", true}}) {
    const QString filled = path(QString("filled-%1.pdf").arg(c.field));
    ASSERT_EQ(fixtures::run_program(python, {MAKE, "fill", locked, filled, c.field, "Mario"}), 0);
    const QVariantMap e = list_signatures(fixtures::read_file(filled)).value(0).toMap();
    EXPECT_EQ(e.value("intact"), QVariant(true)) << c.field;
    EXPECT_EQ(e.value("modification").toString(), "form_filling") << c.field;
    EXPECT_EQ(e.value("permitted"), QVariant(c.permitted)) << c.field;
    // The reason must name the field, so that the user can tell which lock was broken.
    if (!c.permitted)
      EXPECT_TRUE(e.value("permitted_reason").toString().contains("Nome")) << c.field;
  }
}

TEST_F(VerdictRecord, ContentsWrittenWithWhiteSpaceIsReadAsTheStandardAllows) {
  REQUIRE_PROGRAM("pdfsig");
  const QByteArray pdf =
      sign_pdf(fixtures::blank_pdf(), fixtures::read_file(id_.p12), id_.password, {});
  // The end of the hex string is the CMS's zero padding, outside the signed bytes.
  const qsizetype end = pdf.indexOf('>', pdf.indexOf("/Contents <"));
  ASSERT_GT(end, 0);
  // Makes sure those digits are padding. If the CMS filled the reserved space, overwriting them
  // would damage the signature itself.
  ASSERT_EQ(pdf.mid(end - 8, 8), "00000000");
  // The second leaves an odd number of digits: the last one counts as followed by 0.
  for (const QByteArray& spaced : {QByteArray("00 00\n00"), QByteArray("0\r\n0\t000")}) {
    QByteArray changed = pdf;
    // Both variants are exactly eight characters, so the file keeps its length and /ByteRange
    // still fits. The first holds six digits and the second five.
    changed.replace(end - 8, 8, spaced);
    const QVariantMap e = list_signatures(changed).value(0).toMap();
    EXPECT_EQ(e.value("intact"), QVariant(true)) << spaced.toStdString();
    EXPECT_EQ(e.value("modification").toString(), "none") << spaced.toStdString();
    const QString file = path("spaced.pdf");
    fixtures::write_file(file, changed);
    QByteArray out;
    fixtures::run_program("pdfsig", {file}, &out);
    EXPECT_TRUE(out.contains("Signature is Valid")) << out.toStdString();
  }
  // Anything but hex digits and white space is not a signature's value.
  QByteArray broken = pdf;
  broken.replace(end - 8, 8, "0000zz00");
  // Here the answer is false and not undecided, even though the bad characters lie in the padding
  // and the signed bytes are untouched.
  EXPECT_EQ(list_signatures(broken).value(0).toMap().value("intact"), QVariant(false));
}

// A document timestamp whose token a certificate not made for timestamping signed: its bytes
// verify, yet it proves no time and its signer is not valid.
TEST_F(VerdictRecord, ATimestampFromACertificateThatIsNoAuthorityProvesNothing) {
  // The token is signed with the ordinary self-signed identity, whose certificate is not meant for
  // timestamping.
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  const QString plain = path("plain.pdf"), stamped = path("stamped.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  ASSERT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                  {MAKE, "doc-timestamp", plain, stamped, id_.p12, id_.password}),
            0);
  VerifyOptions options;
  // Making the certificate its own trust anchor removes lack of trust as a cause, so the signer
  // can only fail over what the certificate may be used for.
  options.trust_anchor_files = {id_.cert};
  const QVariantMap e = list_signatures(fixtures::read_file(stamped), options).value(0).toMap();
  EXPECT_EQ(e.value("type").toString(), "timestamp");
  EXPECT_EQ(e.value("intact"), QVariant(true)); // the imprint and the CMS signature hold
  EXPECT_TRUE(e.value("trusted").toBool());
  EXPECT_FALSE(e.value("signer_valid").toBool());
  EXPECT_TRUE(e.value("signer_problems").toStringList().contains("key_usage"));
  // This nested record judges the time statement, the outer one the signature's bytes. So `intact`
  // is true outside and false in here, and the overall verdict follows the stricter view.
  const QVariantMap ts = e.value("timestamp").toMap();
  EXPECT_EQ(ts.value("kind").toString(), "document");
  EXPECT_FALSE(ts.value("intact").toBool());
  EXPECT_FALSE(verdict_is_good(e));
}
