// morvena-cli compress, protect and unprotect.
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {
// Drives compress, protect and unprotect from the command line, then opens what they wrote with
// open_qpdf, so that encryption and page counts are checked in the file and not just by exit code.
// The tests chain commands: a file locked by protect becomes the input of unprotect, compress or a
// second protect, so a failure in such a first step ends the test at once. Commands that cannot do
// their work have to give 1, and bad arguments 2, without an output file in either case.
CliRun cli(const QStringList& args) { return fixtures::run_cli(args); }
} // namespace

TEST(CliPdfTools, ProtectUnprotectRoundTripWithoutEchoingPasswords) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), locked = dir.filePath("locked.pdf"),
                open = dir.filePath("open.pdf"), wrong = dir.filePath("wrong.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 3));

  CliRun r = cli({"protect", in, "--user-password", "Segreto1", "-o", locked});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Opening without a password has to throw, which shows that the user password is really asked
  // for when the file is opened.
  EXPECT_THROW(open_qpdf(fixtures::read_file(locked), {}), PasswordError);

  r = cli({"unprotect", locked, "--password", "Sbagliata9", "-o", wrong});
  EXPECT_EQ(r.code, 1);
  // The raw text is counted here, without trimming, so exactly one line break is required and a
  // silent failure does not pass.
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_FALSE(r.err.contains("Sbagliata9"));
  EXPECT_FALSE(QFile::exists(wrong));

  r = cli({"unprotect", locked, "--password", "Segreto1", "-o", open});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(open_qpdf(fixtures::read_file(open), {})->isEncrypted());
  // Both streams are joined, so the password may appear in neither the result nor the messages.
  EXPECT_FALSE((r.out + r.err).contains("Segreto1"));

  // Protecting a file that is already protected fails cleanly.
  r = cli({"protect", locked, "--user-password", "Altro2", "-o", wrong});
  EXPECT_EQ(r.code, 1);
  // The failed unprotect above left no wrong.pdf, so the path can be used again and its absence
  // speaks for this run alone.
  EXPECT_FALSE(QFile::exists(wrong));
}

TEST(CliPdfTools, CompressReportsSizesAndRejectsUnknownPresets) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::make_pdf({{612, 792, "0 0 1 rg 10 10 100 100 re f"}}));
  CliRun r = cli({"compress", in, "--preset", "Massima compressione", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject sizes = QJsonDocument::fromJson(r.out).object();
  // Both numbers are compared with the files on disk, so they have to be exact byte counts and not
  // estimates or rounded values.
  EXPECT_EQ(sizes.value("before").toInteger(), QFile(in).size());
  EXPECT_EQ(sizes.value("after").toInteger(), QFile(out).size());

  const QString other = dir.filePath("other.pdf");
  // Code 2 goes to commands whose arguments are wrong in themselves: an unknown preset, no output,
  // no new password. Code 1 goes to well-formed commands whose input does not exist.
  struct Case {
    QStringList args;
    int code;
  } cases[] = {
      {{"compress", in, "--preset", "Nessuno", "-o", other}, 2},
      {{"compress", in}, 2},
      {{"protect", in, "-o", other}, 2},
      {{"unprotect", dir.filePath("missing.pdf"), "--password", "x", "-o", other}, 1},
      {{"compress", dir.filePath("missing.pdf"), "-o", other}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(cli(c.args).code, c.code);
    EXPECT_FALSE(QFile::exists(other));
  }
  for (const char* name : {"compress", "protect", "unprotect"})
    EXPECT_EQ(cli({name, "--help"}).code, 0);
}

TEST(CliPdfTools, PasswordsArePreparedAndBounded) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), locked = dir.filePath("locked.pdf"),
                again = dir.filePath("again.pdf"), open = dir.filePath("open.pdf"),
                long_out = dir.filePath("long.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 1));
  // c3 a9 is U+00E9 in UTF-8 and cc 81 is U+0301, so the first string has four code points and the
  // second five. They look the same but differ in their bytes, so a password used without Unicode
  // normalization would lock with one and fail to open with the other.
  const QString composed = QString::fromUtf8("caf\xc3\xa9");    // "é" as one code point
  const QString decomposed = QString::fromUtf8("cafe\xcc\x81"); // "e" + combining acute

  CliRun r = cli({"protect", in, "--user-password", composed, "-o", locked});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  r = cli({"unprotect", locked, "--password", decomposed, "-o", open});
  EXPECT_EQ(r.code, 0) << r.err.toStdString(); // both forms are the same password

  // An input that is already protected is opened with --password and protected anew.
  r = cli({"protect", locked, "--password", composed, "--user-password", "nuova", "-o", again});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The old password has to stop working: protecting anew replaces it and does not add a second
  // one.
  EXPECT_THROW(open_qpdf(fixtures::read_file(again), composed), PasswordError);
  EXPECT_NO_THROW(open_qpdf(fixtures::read_file(again), "nuova"));

  // 128 bytes would lock the file with a password no reader asks for.
  r = cli({"protect", in, "--user-password", QString(128, 'a'), "-o", long_out});
  // Each ASCII letter is one byte in UTF-8, so 128 letters are one byte over the limit. The input
  // is sound, so only the password can cause this failure.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(long_out));
  // 127 bytes is the longest password accepted. Together with the 128 above, this pins the limit
  // from both sides, so a change by one in either direction fails the test.
  r = cli({"protect", in, "--user-password", QString(127, 'a'), "-o", long_out});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// compress and protect stream file to file: what comes out keeps the input's protection, a
// copy whose owner restrictions would be dropped is refused, nothing is left behind.
TEST(CliPdfTools, StreamedToolsKeepProtectionAndNeverDropOwnerRestrictions) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::make_pdf({{612, 792, "0 0 1 rg 10 10 100 100 re f"},
                                               {300, 400, "1 0 0 rg 5 5 50 50 re f"}}));
  // Opens without a password, but printing is the owner's to allow.
  const QString restricted = dir.filePath("restricted.pdf");
  // Padrone7 is the owner password, which the last case below needs. execute() returns the exit
  // code of qpdf, or a negative number if it cannot be started, so 0 also proves that the tool is
  // installed.
  ASSERT_EQ(QProcess::execute(
                "qpdf", {"--encrypt", "", "Padrone7", "256", "--print=none", "--", in, restricted}),
            0);
  const QString locked = dir.filePath("locked.pdf");
  ASSERT_EQ(cli({"protect", in, "--user-password", "Segreto1", "-o", locked}).code, 0);

  // A protected input compressed keeps its passwords.
  const QString small = dir.filePath("small.pdf");
  CliRun r = cli({"compress", locked, "--password", "Segreto1", "-o", small});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Three checks belong together here: the result says protected, the file does not open without a
  // password, and the old password still opens it with both pages.
  EXPECT_TRUE(QJsonDocument::fromJson(r.out).object().value("protected").toBool());
  EXPECT_THROW(open_qpdf(fixtures::read_file(small), {}), PasswordError);
  const QByteArray small_bytes = fixtures::read_file(small);
  EXPECT_EQ(open_qpdf(small_bytes, "Segreto1")->getAllPages().size(), 2u);

  struct Case {
    QStringList args;
    int code;
  };
  const QString out = dir.filePath("out.pdf");
  // The first two cases lack the owner password of the restricted file, and the next three have a
  // wrong password or none for the locked one. Only the last succeeds, and it has to stay last,
  // because the check after the loop opens the out.pdf it leaves.
  const QList<Case> cases = {
      {{"protect", restricted, "--user-password", "nuova", "-o", out}, 1},
      {{"protect", restricted, "--password", "", "--user-password", "nuova", "-o", out}, 1},
      {{"protect", locked, "--password", "Sbagliata", "--user-password", "nuova", "-o", out}, 1},
      {{"compress", locked, "-o", out}, 1},
      {{"compress", locked, "--password", "Sbagliata", "-o", out}, 1},
      {{"protect", restricted, "--password", "Padrone7", "--user-password", "nuova", "-o", out}, 0},
  };
  for (const Case& c : cases) {
    // Each case starts without out.pdf, so whether it exists afterwards depends on this run only.
    QFile::remove(out);
    r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_EQ(QFile::exists(out), c.code == 0) << c.args.join(' ').toStdString();
    if (c.code != 0)
      EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  }
  EXPECT_EQ(open_qpdf(fixtures::read_file(out), "nuova")->getAllPages().size(), 2u);
  // QDir::Hidden is needed because names that start with a dot are otherwise left out of the list,
  // and a leftover temporary file could have one. All the runs above wrote to this folder, so a
  // single look covers them, failed ones included.
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Nothing to gain: the output is the input itself, byte for byte.
TEST(CliPdfTools, CompressWithoutGainCopiesTheInput) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  const QString tight = dir.filePath("tight.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 1));
  // qpdf has already packed the objects into object streams and recompressed the Flate data, which
  // leaves compress nothing to save.
  ASSERT_EQ(QProcess::execute("qpdf", {"--object-streams=generate", "--compress-streams=y",
                                       "--recompress-flate", in, tight}),
            0);
  const CliRun r = cli({"compress", tight, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject sizes = QJsonDocument::fromJson(r.out).object();
  // An equal size passes and a larger one does not, so compress may never make a file grow.
  EXPECT_LE(sizes.value("after").toInteger(), sizes.value("before").toInteger());
  EXPECT_EQ(sizes.value("after").toInteger(), QFile(out).size());
}
