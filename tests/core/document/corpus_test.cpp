// The third-party corpus: every file opens (damaged ones with repair warnings) or fails
// with one clear line, never crashing or hanging; every normalized page is sound; the
// encrypted files follow the password rules.
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace doccore_test;

namespace {

// One row of the manifest. The child-process test picks the expected outcome from pages, features
// and password; the other two tests use the password fields to skip a row or to tell user-password
// files from owner-only ones.
struct Entry {
  QString path;  // relative to the corpus
  // Kept as text because toInt() would turn "error" into 0.
  QString pages; // a number, or "error"
  QStringList features;
  QString user_password; // empty when the file opens without one
  // True when the ninth column holds any text, even without a user= part, so together with an
  // empty user_password it can mark a file that has only an owner password.
  bool has_password_column = false;
};

QList<Entry> manifest(const QString& corpus) {
  QList<Entry> out;
  const QStringList lines =
      QString::fromUtf8(fixtures::read_file(corpus + "/MANIFEST.tsv")).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cols = lines.at(i).split('\t');
    // Guards cols.at(8) below, and drops the single empty column that a final newline leaves
    // behind.
    if (cols.size() < 9)
      continue;
    // The values follow the order of the fields in Entry; the empty braces hold the password's
    // place until the match below.
    Entry e{cols.at(0), cols.at(6), cols.at(7).split(';'), {}, !cols.at(8).isEmpty()};
    // The password runs to the next white space: "user=abc owner=def" gives "abc".
    const QRegularExpressionMatch m = QRegularExpression("user=(\\S+)").match(cols.at(8));
    if (m.hasMatch())
      e.user_password = m.captured(1);
    out.append(e);
  }
  return out;
}

// Trimming first lets the usual closing newline pass: "bad file\n" is one line, "bad\nfile" is
// not, and blank output fails.
bool one_clear_line(const QString& err) {
  const QString t = err.trimmed();
  return !t.isEmpty() && !t.contains('\n');
}

} // namespace

TEST(Corpus, EveryFileOpensOrFailsClearlyInAChildProcess) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QList<Entry> entries = manifest(corpus);
  // Without this floor an empty list would skip the loop and the test would pass having checked
  // nothing.
  ASSERT_GE(entries.size(), 60);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.path.toStdString());
    const QString path = corpus + "/" + e.path;
    // A separate process turns a crash or a hang into a flag on the result instead of taking the
    // test program down with it.
    const CliResult r = run_cli({"info", path}, 120000);
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.code;
    if (r.code == 1) {
      EXPECT_TRUE(one_clear_line(r.err)) << r.err.toStdString();
      EXPECT_TRUE(r.out.isEmpty());
    }
    // This branch has to come before the check for exit code 0 further down, since these files
    // have just been refused for lack of a password.
    if (!e.user_password.isEmpty()) {
      // Refused without the password, with a message that says so; opened with it.
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.contains("password")) << r.err.toStdString();
      const CliResult ok = run_cli({"info", path, "--password", e.user_password}, 120000);
      ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
      const QJsonObject info = QJsonDocument::fromJson(ok.out.toUtf8()).object();
      EXPECT_TRUE(info.value("encrypted").toBool());
      EXPECT_EQ(info.value("pages").toInt(), e.pages.toInt());
      continue;
    }
    if (e.pages == "error") {
      EXPECT_EQ(r.code, 1);
      continue;
    }
    if (e.features.contains("page-tree-cycle"))
      continue; // may open or fail; either way it did so cleanly above
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(info.value("pages").toInt(), e.pages.toInt());
    EXPECT_EQ(info.value("sizes").toArray().size(), e.pages.toInt());
    // Checked one way only: a file not marked repairable may also give warnings.
    if (e.features.contains("repairable")) {
      EXPECT_FALSE(info.value("warnings").toArray().isEmpty());
    }
    if (e.features.contains("owner-password-only") ||
        e.features.contains("encrypted-aes128-owner-only")) {
      EXPECT_TRUE(info.value("encrypted").toBool());
    }
  }
}

TEST(Corpus, NormalizedOutputIsSoundOnEveryPage) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PROGRAM("qpdf");
  const QString dir = temp_dir();
  int checked = 0;
  for (const Entry& e : manifest(corpus)) {
    // Owner-only files stay in, so the check that the output is not encrypted also meets encrypted
    // sources.
    if (!e.user_password.isEmpty() || e.path.startsWith("damaged/"))
      continue;
    SCOPED_TRACE(e.path.toStdString());
    PermissiveDoc doc(fixtures::read_file(corpus + "/" + e.path));
    const QByteArray out = doc.tobytes();
    Parsed p = parse(out); // no password: the working copy is never encrypted
    EXPECT_FALSE(p.pdf->isEncrypted());
    const std::vector<QPDFObjectHandle> pages = p.pages();
    // Fatal, because the loop below uses the index of each parsed page to ask doc for its size.
    ASSERT_EQ(static_cast<int>(pages.size()), doc.page_count());
    for (size_t i = 0; i < pages.size(); ++i) {
      QPDFObjectHandle page = pages[i];
      SCOPED_TRACE(i + 1);
      for (const char* key : {"/Rotate", "/CropBox", "/TrimBox", "/ArtBox", "/BleedBox"})
        EXPECT_FALSE(page.hasKey(key)) << key;
      const auto [w, h] = doc.page_size(static_cast<int>(i));
      // The comparison is exact: the box starts at the origin and its far corner is the reported
      // size, with no tolerance.
      EXPECT_EQ(rect(page.getKey("/MediaBox")), (QList<double>{0, 0, w, h}));
    }
    {
      // Numbered names keep files of the same name in different corpus folders apart.
      const QString file = QDir(dir).filePath(QString::number(checked) + ".pdf");
      fixtures::write_file(file, out);
      QProcess check;
      check.start("qpdf", {"--check", file});
      ASSERT_TRUE(check.waitForFinished(120000));
      // qpdf exits with 0 only when it finds neither errors nor warnings; warnings alone give 3.
      EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    ++checked;
  }
  EXPECT_GE(checked, 50);
}

TEST(Corpus, EncryptedFilesFollowThePasswordRules) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  int users = 0, owners = 0;
  for (const Entry& e : manifest(corpus)) {
    // Joining the features makes this a substring search, so "encrypted-aes128-owner-only" matches
    // too; contains() on the list itself would want the exact word.
    if (!e.has_password_column || !e.features.join(';').contains("encrypted"))
      continue;
    SCOPED_TRACE(e.path.toStdString());
    const QByteArray bytes = fixtures::read_file(corpus + "/" + e.path);
    if (e.user_password.isEmpty()) {
      PermissiveDoc doc(bytes); // owner password only: opens without asking
      EXPECT_TRUE(doc.source_encrypted());
      EXPECT_EQ(doc.page_count(), e.pages.toInt());
      ++owners;
      continue;
    }
    EXPECT_THROW(PermissiveDoc{bytes}, PasswordError);
    EXPECT_THROW(PermissiveDoc(bytes, "not-the-password"), PasswordError);
    // EXPECT_THROW discards the exception, so the file is opened once more to read its message.
    try {
      PermissiveDoc{bytes};
    } catch (const PasswordError& err) {
      EXPECT_STREQ(err.what(), "password");
    }
    PermissiveDoc doc(bytes, e.user_password);
    EXPECT_EQ(doc.page_count(), e.pages.toInt());
    // The working copy is decrypted: its bytes open without any password.
    PermissiveDoc again(doc.tobytes());
    EXPECT_FALSE(again.source_encrypted());
    EXPECT_EQ(again.page_count(), e.pages.toInt());
    ++users;
  }
  // These floors show that both branches really ran.
  EXPECT_GE(users, 6);
  EXPECT_GE(owners, 2);
}
