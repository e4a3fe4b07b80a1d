// The signer of a signature, judged: certificates made with openssl that expired, are not yet
// valid, may not sign, have a weak key, sign themselves, or reach a root only through an
// intermediate. The verdict is read from list_signatures and from morvena-cli verify --trust;
// pdfsig is asked about the dates too.
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/signer_identities.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariantMap verdict(const QByteArray& pdf, const QStringList& anchors = {}) {
  VerifyOptions options;
  options.trust_anchor_files = anchors;
  const QVariantList list = list_signatures(pdf, options);
  EXPECT_EQ(list.size(), 1);
  return list.value(0).toMap();
}

} // namespace

TEST(SignerChecks, ValidityKeyUsageWeakKeysAndTheChainAreJudged) {
  REQUIRE_PROGRAM("openssl");
  REQUIRE_PROGRAM("pdfsig");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fixtures::TestCa ca(dir.path());
  struct Case {
    fixtures::LeafSpec spec;
    bool signer_valid;
    QString problem; // expected in signer_problems
    QString weak;    // expected in weak
    QString pdfsig;  // expected in pdfsig's certificate validation, when not empty
  };
  const QList<Case> cases{
      {{"Valida"}, true, {}, {}, {}},
      {{"Scaduta", "20200101000000Z", "20210101000000Z"}, false, "expired", {}, "Expired"},
      {{"Futura", "20990101000000Z", "21000101000000Z"}, false, "not_yet_valid", {}, {}},
      {{"SoloCifratura", {}, {}, "critical,keyEncipherment"}, false, "key_usage", {}, {}},
      {{"Debole", {}, {}, "critical,digitalSignature", 1024}, false, "weak_key", "rsa_1024", {}},
  };
  for (const Case& c : cases) {
    const std::string name = c.spec.name.toStdString();
    const fixtures::TestIdentity id = ca.issue(c.spec);
    const QByteArray pdf =
        sign_pdf(fixtures::blank_pdf(), fixtures::read_file(id.p12), id.password, {});
    const QVariantMap plain = verdict(pdf);
    EXPECT_EQ(plain.value("intact"), QVariant(true)) << name;
    EXPECT_EQ(plain.value("signer_valid"), QVariant(c.signer_valid)) << name;
    if (!c.problem.isEmpty())
      EXPECT_TRUE(plain.value("signer_problems").toStringList().contains(c.problem))
          << name << ": " << plain.value("signer_problems").toStringList().join(',').toStdString();
    else
      EXPECT_TRUE(plain.value("signer_problems").toStringList().isEmpty()) << name;
    if (!c.weak.isEmpty())
      EXPECT_TRUE(plain.value("weak").toStringList().contains(c.weak)) << name;
    EXPECT_EQ(plain.value("self_signed"), QVariant(false)) << name;
    EXPECT_EQ(plain.value("trusted"), QVariant(false)) << name; // the root is nobody's anchor
    EXPECT_FALSE(verdict_is_good(plain)) << name;

    // With the root as an anchor the chain closes through the intermediate the signature
    // carries; trust is the chain, the dates are the signer's validity.
    const QVariantMap anchored = verdict(pdf, {ca.root_cert()});
    EXPECT_EQ(anchored.value("trusted"), QVariant(true)) << name;
    EXPECT_TRUE(anchored.value("trust_anchor").toString().contains("Morvena Test Root")) << name;
    EXPECT_EQ(verdict_is_good(anchored), c.signer_valid) << name;

    if (!c.pdfsig.isEmpty()) {
      const QString path = QDir(dir.path()).filePath(c.spec.name + ".pdf");
      fixtures::write_file(path, pdf);
      EXPECT_TRUE(fixtures::pdfsig_report(path).contains(c.pdfsig))
          << name << ": " << fixtures::pdfsig_report(path).toStdString();
    }
  }
}

TEST(SignerChecks, SelfSignedIsNamedAndTrustedOnlyAsAnAnchorOfItsOwn) {
  REQUIRE_PROGRAM("openssl");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fixtures::TestIdentity self = fixtures::self_signed_identity(dir.path());
  const QByteArray pdf =
      sign_pdf(fixtures::blank_pdf(), fixtures::read_file(self.p12), self.password, {});
  const QString path = QDir(dir.path()).filePath("self.pdf");
  fixtures::write_file(path, pdf);

  fixtures::CliRun r = fixtures::run_cli({"verify", path});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QJsonObject j = QJsonDocument::fromJson(r.out).array().at(0).toObject();
  EXPECT_EQ(j.value("self_signed"), QJsonValue(true));
  EXPECT_EQ(j.value("signer_valid"), QJsonValue(true));
  EXPECT_EQ(j.value("trusted"), QJsonValue(false));
  EXPECT_FALSE(j.value("trust_error").toString().isEmpty());

  // --trust repeats; the certificate itself as an anchor.
  const fixtures::TestCa ca(dir.path());
  r = fixtures::run_cli({"verify", path, "--trust", ca.root_cert(), "--trust", self.cert});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  j = QJsonDocument::fromJson(r.out).array().at(0).toObject();
  EXPECT_EQ(j.value("trusted"), QJsonValue(true));
  EXPECT_TRUE(j.value("trust_anchor").toString().contains("Mario Rossi"));

  // An anchor that cannot be read is a failure of the command, not an untrusted verdict.
  const QString junk = QDir(dir.path()).filePath("junk.pem");
  fixtures::write_file(junk, "not a certificate");
  r = fixtures::run_cli({"verify", path, "--trust", junk});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(QString::fromUtf8(r.err).contains("junk.pem")) << r.err.toStdString();
}
