// Commands that rewrite a signed document say which of its signatures the output no longer
// carries intact: a line on stderr and, for a JSON object result, "signatures_not_kept".
// Signing again (one revision appended) keeps them, and an unsigned input says nothing.
#include "core/signing/pades_sign.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CliSignatureReport, RewritingCommandsNameTheSignaturesTheyBreak) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf(595, 842, 2));
  const QString in = dir.filePath("signed.pdf");
  fixtures::write_file(
      in, sign_pdf(fixtures::read_file(plain), fixtures::read_file(id.p12), id.password, {}));
  const QString out = dir.filePath("out.pdf");
  struct Case {
    QStringList args; // the input and -o OUT are added
    bool object;      // the command prints a JSON object
  };
  const QList<Case> cases{
      {{"rotate", "--pages", "1", "--degrees", "90"}, false}, // prints no JSON
      {{"decorate", "--numbers", "{n}"}, true},
      {{"compress"}, true},
      {{"protect", "--user-password", "segreta"}, true},
      {{"flatten"}, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.args.first().toStdString();
    QStringList args = c.args;
    args.insert(1, in);
    args << "-o" << out;
    fixtures::CliRun r = fixtures::run_cli(args);
    ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        "il file scritto non conserva valide queste firme: Firma"))
        << name << ": " << r.err.toStdString();
    if (c.object)
      EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("signatures_not_kept").toArray(),
                QJsonArray{"Firma"})
          << name << ": " << r.out.toStdString();

    // The same command on an unsigned file says nothing of signatures.
    args[1] = plain;
    r = fixtures::run_cli(args);
    ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("firme")) << name;
    EXPECT_FALSE(r.out.contains("signatures_not_kept")) << name;
  }
  const fixtures::CliRun r =
      fixtures::run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(r.out.contains("signatures_not_kept")) << r.out.toStdString();
  EXPECT_FALSE(r.err.contains("non conserva")) << r.err.toStdString();
}
