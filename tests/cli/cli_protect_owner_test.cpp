// Restrictions the user sets are the user's to lift: `protect` takes them only with an owner
// password of the user's own, distinct from the opening password, and `unprotect` lifts them
// with it. Checked with qpdf's own view of the encryption.
#include "core/document/qpdf_io.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {
QString qpdf_encryption(const QString& path, const QString& password) {
  QProcess p;
  p.start("qpdf", {"--show-encryption", "--password=" + password, path});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(CliProtectOwner, RestrictionsNeedADistinctOwnerPasswordThatLiftsThem) {
  REQUIRE_PROGRAM("qpdf");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 2));
  const QString out = dir.filePath("out.pdf");
  struct Refused {
    QStringList extra;
    const char* says;
  };
  for (const Refused& c :
       {Refused{{"--no-print"}, "--owner-password"},
        Refused{{"--no-copy", "--owner-password", ""}, "--owner-password"},
        Refused{{"--no-print", "--no-copy", "--owner-password", "apri"}, "must differ"}}) {
    const auto r =
        run_cli(QStringList{"protect", in, "--user-password", "apri", "-o", out} + c.extra);
    EXPECT_EQ(r.code, 2) << c.extra.join(' ').toStdString() << ": " << r.err.toStdString();
    // The reason first, then the usage.
    EXPECT_TRUE(r.err.left(r.err.indexOf('\n')).contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
  }

  // The old usage without restrictions still works, with one password for both.
  auto r = run_cli({"protect", in, "--user-password", "apri", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("owner_password").toString(),
            "same-as-user");

  r = run_cli({"protect", in, "--user-password", "apri", "--owner-password", "capo", "--no-print",
               "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("owner_password").toString(), "given");
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  const QString shown = qpdf_encryption(out, "apri");
  EXPECT_TRUE(shown.contains("print low resolution: not allowed")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("extract for any purpose: allowed")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Supplied password is user password")) << shown.toStdString();
  EXPECT_TRUE(qpdf_encryption(out, "capo").contains("Supplied password is owner password"));

  // The opening password does not lift the restriction; the owner password does.
  const QString plain = dir.filePath("plain.pdf");
  r = run_cli({"unprotect", out, "--password", "apri", "-o", plain});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("proprietario")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(plain));
  r = run_cli({"unprotect", out, "--password", "capo", "-o", plain});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(open_qpdf(fixtures::read_file(plain), {})->isEncrypted());
  QProcess check;
  check.start("qpdf", {"--check", plain});
  check.waitForFinished();
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

  // Protecting the restricted file anew is the owner's: the refusal says so.
  r = run_cli({"protect", out, "--password", "apri", "--user-password", "nuova", "-o", plain});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("password del proprietario")) << r.err.toStdString();
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
}
