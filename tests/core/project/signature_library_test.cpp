// The signature library folder: naming of new entries, listing, deletion, and names from
// the user that try to leave the folder.
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/project/signature_library.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SignatureLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    QDir(SIG_DIR()).removeRecursively();
    ASSERT_TRUE(ensure_sig_dir());
  }
  // Every file under the data folder, relative to it.
  static QStringList files_in_data_folder() {
    QStringList out;
    QDirIterator it(data_folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      out << QDir(data_folder()).relativeFilePath(it.next());
    out.sort();
    return out;
  }
};

TEST_F(SignatureLibrary, FolderIsSignaturesInTheDataFolder) {
  EXPECT_EQ(SIG_DIR(), QDir(data_folder()).filePath("signatures"));
  // A data folder not made yet, in a place of its own: removing the shared one would take
  // the error log that the other tests of the process read from under the logger.
  struct Restore {
    QByteArray saved = qgetenv("APPDATA");
    ~Restore() { qputenv("APPDATA", saved); }
  } restore;
  QTemporaryDir elsewhere;
  qputenv("APPDATA", elsewhere.path().toLocal8Bit());
  ASSERT_FALSE(QFileInfo::exists(data_folder()));
  EXPECT_TRUE(ensure_sig_dir()); // parents too
  EXPECT_TRUE(QFileInfo(SIG_DIR()).isDir());
  EXPECT_TRUE(SIG_DIR().startsWith(elsewhere.path()));
}

TEST_F(SignatureLibrary, CountersFillTheFirstFreeName) {
  EXPECT_EQ(add_signature("Firma", "1"), "Firma.png");
  EXPECT_EQ(add_signature("Firma", "2"), "Firma_1.png");
  EXPECT_EQ(add_signature("Firma.png", "3"), "Firma_2.png");
  EXPECT_EQ(list_signatures(), (QStringList{"Firma.png", "Firma_1.png", "Firma_2.png"}));
  delete_signature("Firma_1.png");
  EXPECT_EQ(add_signature("Firma", "4"), "Firma_1.png");
  EXPECT_EQ(fixtures::read_file(signature_path("Firma_1.png")), "4");
  EXPECT_EQ(fixtures::read_file(signature_path("Firma.png")), "1"); // never overwritten
  EXPECT_EQ(add_signature("Mario %2 %1", "5"), "Mario %2 %1.png");
  EXPECT_EQ(add_signature("Mario %2 %1", "6"), "Mario %2 %1_1.png");
}

TEST_F(SignatureLibrary, ListHoldsOnlyPngFilesSorted) {
  add_signature("b", "x");
  add_signature("A", "x");
  fixtures::write_file(signature_path("c.PNG"), "x");
  fixtures::write_file(signature_path("note.txt"), "x");
  QDir(SIG_DIR()).mkdir("cartella.png");
  EXPECT_EQ(list_signatures(), (QStringList{"A.png", "b.png", "c.PNG"}));
  EXPECT_EQ(add_signature("c.PNG", "y"), "c_1.png");
  QDir(SIG_DIR()).removeRecursively();
  EXPECT_TRUE(list_signatures().isEmpty());
  delete_signature("A.png"); // missing file: ignored
}

TEST_F(SignatureLibrary, NamesFromTheUserStayInsideTheFolder) {
  fixtures::write_file(QDir(data_folder()).filePath("error.log"), "log");
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {
      {"Nora/Valdi", "Nora_Valdi.png"},
      {"../../fuori", ".._.._fuori.png"},
      {"/etc/passwd", "_etc_passwd.png"},
      {"..", "__.png"},
      {"a\nb", "a_b.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(add_signature(c.name, "x"), c.stored) << c.name;
  for (const QString& f : files_in_data_folder())
    EXPECT_TRUE(f == "error.log" || f.startsWith("signatures/")) << f.toStdString();
  EXPECT_EQ(QDir(SIG_DIR()).entryList(QDir::Files | QDir::Hidden).size(), 5);

  // Paths and deletions never point outside the folder either.
  for (const char* name : {"..", ".", "../error.log", "../../x", "a/../../b"}) {
    const QString p = QFileInfo(signature_path(name)).absoluteFilePath();
    EXPECT_TRUE(p.startsWith(SIG_DIR() + "/") && QFileInfo(p).absolutePath() == SIG_DIR())
        << name << " -> " << p.toStdString();
    delete_signature(name);
  }
  delete_signature(""); // the folder itself is never removed
  EXPECT_TRUE(QFile::exists(QDir(data_folder()).filePath("error.log")));
  EXPECT_TRUE(QFileInfo(SIG_DIR()).isDir());
}

TEST(SignatureAssetName, SigPrefixEightHexDigits) {
  const QRegularExpression re("^sig_[0-9a-f]{8}\\.png$");
  const QString a = new_signature_asset_name(), b = new_signature_asset_name();
  EXPECT_TRUE(re.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

} // namespace
