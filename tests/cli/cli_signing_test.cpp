// morvena-cli sign and verify.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;
using fixtures::run_cli;

// Signs PDFs with a self-signed identity made for each test and reads the signatures back with
// verify. The exit code of verify says whether the file could be read, not whether its signatures
// hold: a changed file and an unsigned one both give 0, and the verdict is in the intact flag of
// each entry. A sign command that fails has to leave no output.
TEST(CliSigning, SignVerifyAndSignAgain) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString in = dir.filePath("in.pdf"), once = dir.filePath("once.pdf"),
                twice = dir.filePath("twice.pdf"), pw = dir.filePath("pw.txt");
  fixtures::write_file(in, fixtures::blank_pdf(595, 842, 2));
  // The line break is not part of the password, so the first signing works only if the command
  // strips it.
  fixtures::write_file(pw, id.password.toUtf8() + "\n");

  CliRun r = run_cli({"sign", in, "--p12", id.p12, "--password-file", pw, "--reason", "Visto",
                      "--visible-page", "2", "-o", once});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE((r.out + r.err).contains(id.password.toUtf8()));
  // This signs the already signed file under another field name, with the password given directly
  // this time. The first signature has to stay intact, which the loop over the verify result
  // checks.
  r = run_cli({"sign", once, "--p12", id.p12, "--password", id.password, "--field", "Secondo", "-o",
               twice});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  r = run_cli({"verify", twice});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(r.out).array();
  ASSERT_EQ(list.size(), 2);
  // The first run named no field, so it gets the default Firma. Entries are expected in signing
  // order.
  EXPECT_EQ(list[0].toObject().value("field").toString(), "Firma");
  EXPECT_EQ(list[1].toObject().value("field").toString(), "Secondo");
  for (const QJsonValue& v : list) {
    EXPECT_TRUE(v.toObject().value("intact").toBool());
    EXPECT_TRUE(v.toObject().value("signer").toString().contains("Mario Rossi"));
  }
}

TEST(CliSigning, FailuresWriteNothingAndBrokenSignaturesStillExitZero) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf());

  CliRun r = run_cli({"sign", in, "--p12", id.p12, "--password", "sbagliata", "-o", out});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_TRUE(r.err.contains("certificato o password non validi"));
  EXPECT_FALSE(r.err.contains("sbagliata"));
  EXPECT_FALSE(QFile::exists(out));

  EXPECT_EQ(run_cli({"sign", in, "-o", out}).code, 2); // no --p12
  // Visible pages count from 1, so 0 is rejected as a bad argument.
  EXPECT_EQ(run_cli({"sign", in, "--p12", id.p12, "--visible-page", "0", "-o", out}).code, 2);
  EXPECT_EQ(run_cli({"verify"}).code, 2);
  EXPECT_EQ(run_cli({"sign", "--help"}).code, 0);

  r = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QByteArray bytes = fixtures::read_file(out);
  // Offset 2 from the slash is the letter e, so the name becomes /MxdiaBox. The length stays the
  // same and byte offsets still fit, so the signature is still found but no longer matches the
  // content.
  bytes[bytes.indexOf("/MediaBox") + 2] = 'x';
  fixtures::write_file(out, bytes);
  r = run_cli({"verify", out});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(QJsonDocument::fromJson(r.out).array()[0].toObject().value("intact").toBool());

  fixtures::write_file(dir.filePath("junk.pdf"), "no pdf here");
  r = run_cli({"verify", dir.filePath("junk.pdf")});
  EXPECT_EQ(r.code, 1);
  // A PDF without signatures is no error: the result is an empty list.
  r = run_cli({"verify", in});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.trimmed(), "[]");
}
