// Loading archives that are damaged or built to do harm: each one fails with a readable
// reason (or loads harmlessly) instead of crashing, escaping the folder or eating memory.
#include "core/platform/errors.h"
#include "core/project/project.h"
#include "support/pdf_fixtures.h"
#include "zip_builder.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// The archives of a test all go to the same path, x.morvena in a temporary folder of its own, so a
// test has to load one before it writes the next. `pdf` is a valid one-page document, which lets a
// test damage one part while the rest of the archive stays sound.
class HostileProject : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QByteArray pdf = fixtures::blank_pdf(100, 200, 1);
  QString write(const QByteArray& bytes) const {
    const QString p = dir.filePath("x.morvena");
    fixtures::write_file(p, bytes);
    return p;
  }
  // The message of the failure, or "" when the load succeeded.
  static QString failure(const QString& path, qint64 limit = PROJECT_MAX_UNPACKED) {
    // Only MorvenaError becomes text. An exception of an unrelated type passes through to
    // GoogleTest, which fails the test, so it can't be mistaken for a readable reason.
    try {
      load_project(path, limit);
    } catch (const MorvenaError& e) {
      return e.message();
    }
    return {};
  }
};

TEST_F(HostileProject, DamagedOrIncompleteArchivesFailWithTheirReason) {
  // `reason` is a fragment that must occur in the message; `what` only labels a failed check. The
  // truncated archive loses its last 30 bytes: the end record of a ZIP without a comment takes 22,
  // so the cut removes it whole and reaches into the central directory.
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"not a zip", "%PDF-1.7 not an archive at all", "non è un archivio ZIP"},
      {"empty file", "", "non è un archivio ZIP"},
      {"truncated zip",
       ziptest::build({{"project.json", ziptest::project_json_for(1)}, {"working.pdf", pdf}})
           .chopped(30),
       "ZIP"},
      {"no project.json", ziptest::build({{"working.pdf", pdf}}), "\"project.json\""},
      {"no working.pdf", ziptest::build({{"project.json", ziptest::project_json_for(1)}}),
       "\"working.pdf\""},
      {"working.pdf not a pdf",
       ziptest::build({{"project.json", ziptest::project_json_for(1)}, {"working.pdf", "nope"}}),
       ""},
  };
  for (const Case& c : cases) {
    const QString msg = failure(write(c.bytes));
    EXPECT_FALSE(msg.isEmpty()) << c.what;
    EXPECT_TRUE(msg.contains(QString::fromUtf8(c.reason))) << c.what << ": " << msg.toStdString();
  }
}

// The working copy of a protected source is stored protected (saving a project must not lift
// the protection): it needs its password, and the document keeps the protection for its
// outputs.
TEST_F(HostileProject, AnEncryptedWorkingCopyNeedsItsPasswordAndStaysProtected) {
  QPDF q;
  q.processMemoryFile("blank", pdf.constData(), size_t(pdf.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setR6EncryptionParameters("utente", "proprietario", true, true, true, true, true, true,
                              qpdf_r3p_full, true);
  w.write();
  const auto buf = w.getBufferSharedPointer();
  const QByteArray locked(reinterpret_cast<const char*>(buf->getBuffer()),
                          qsizetype(buf->getSize()));
  const QString p = write(
      ziptest::build({{"project.json", ziptest::project_json_for(1)}, {"working.pdf", locked}}));
  EXPECT_THROW(load_project(p), PasswordError);
  EXPECT_THROW(load_project(p, project_unpack_budget(), "sbagliata"), PasswordError);
  const LoadedProject project = load_project(p, project_unpack_budget(), "utente");
  EXPECT_EQ(project.doc->page_count(), 1);
  EXPECT_TRUE(project.doc->source_encrypted());
  EXPECT_NE(project.doc->output_bytes(), project.doc->tobytes()); // written protected
}

TEST_F(HostileProject, BrokenJsonAndWrongTypesFailWithTheReason) {
  // The cases go from text that does not parse, through a wrong root and wrong field types, to bad
  // overlays. A page is reported by its position counted from 1, so the 7 at index 0 has to give
  // "pagina 1". The last case nests 5000 arrays, which a recursive parser without a depth limit
  // would follow all the way down.
  struct Case {
    QByteArray json;
    const char* reason;
  } cases[] = {
      {"{\"pages\": [", "project.json"},
      {"", "project.json"},
      {"\xff\xfe{}", "project.json"},
      {"[1, 2]", "oggetto"},
      {R"({"schema": "1"})", "\"schema\""},
      {R"({"pages": 5})", "\"pages\""},
      {R"({"pages": [7]})", "pagina 1"},
      {R"({"pages": [{"width": 1, "height": 2}]})", "\"id\""},
      {R"({"pages": [{"id": 3, "width": 1, "height": 2}]})", "\"id\""},
      {R"({"pages": [{"id": "a", "height": 2}]})", "\"width\""},
      {R"({"pages": [{"id": "a", "width": "1", "height": 2}]})", "\"width\""},
      {R"({"pages": [{"id": "a", "width": 1, "height": null}]})", "\"height\""},
      {R"({"pages": [{"id": "a", "width": 1, "height": 2}], "overlays": []})", "\"overlays\""},
      {R"({"pages": [{"id": "a", "width": 1, "height": 2}], "overlays": {"a": {}}})", "a"},
      {R"({"pages": [{"id": "a", "width": 1, "height": 2}], "overlays": {"a": [1]}})", "overlay"},
      {QByteArray(5000, '[') + QByteArray(5000, ']'), "project.json"},
  };
  for (const Case& c : cases) {
    // working.pdf is valid in each case, so the failure has to come from the JSON.
    const QString msg =
        failure(write(ziptest::build({{"project.json", c.json}, {"working.pdf", pdf}})));
    EXPECT_TRUE(!msg.isEmpty() && msg.contains(QString::fromUtf8(c.reason)))
        << c.json.left(80).toStdString() << " -> " << msg.toStdString();
  }
}

TEST_F(HostileProject, EntryNamesNeverReachTheFileSystem) {
  QTemporaryDir cwd;
  const QString old = QDir::currentPath();
  // A loader that unpacked relative names would write below the current folder, so that is pointed
  // at an empty one which can be searched afterwards.
  QDir::setCurrent(cwd.path());
  const QString p = write(ziptest::build(
      {{"project.json", ziptest::project_json_using({"../../evil.png", "C:\\x.png", "/etc/y.png"})},
       {"working.pdf", pdf},
       {"assets/../../evil.png", "E"},
       {"../outside.txt", "O"},
       {"/tmp/assoluto.txt", "A"},
       {"C:/Windows/x.dll", "W"},
       {"assets/C:\\x.png", "C"},
       {"assets//etc/y.png", "Y"}}));
  LoadedProject loaded = load_project(p);
  QDir::setCurrent(old);
  // Asset keys are the entry names with the leading "assets/" cut off and nothing else changed:
  // "assets//etc/y.png" becomes "/etc/y.png". Entries outside that prefix, such as
  // "../outside.txt", do not appear.
  EXPECT_EQ(loaded.assets,
            (AssetMap{{"../../evil.png", "E"}, {"C:\\x.png", "C"}, {"/etc/y.png", "Y"}}));
  // Nothing was written anywhere near the archive or the working folder.
  QDirIterator it(cwd.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"x.morvena"});
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("../outside.txt")));
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("../../evil.png")));
}

TEST_F(HostileProject, HugeDeclaredSizeIsRefusedBeforeReading) {
  // 3 GiB declared for a tiny asset: refused from the header alone, with the default limit.
  QByteArray zip = ziptest::build({{"project.json", ziptest::project_json_using({"bomb.png"})},
                                   {"working.pdf", pdf},
                                   {"assets/bomb.png", QByteArray(1000, 'z')}});
  zip = ziptest::with_declared_size(zip, "assets/bomb.png", 0xC0000000u);
  const QString msg = failure(write(zip));
  EXPECT_TRUE(msg.contains("assets/bomb.png") && msg.contains("1 GiB")) << msg.toStdString();
}

TEST_F(HostileProject, InflationIsCountedAgainstTheLimitWhateverTheHeaderSays) {
  constexpr qint64 kLimit = 1024 * 1024;
  const QByteArray zeros(4 * kLimit, '\0'); // deflates to a few KiB
  // Honest header: refused from the declared size.
  QByteArray honest = ziptest::build({{"project.json", ziptest::project_json_using({"zeros.png"})},
                                      {"working.pdf", pdf},
                                      {"assets/zeros.png", zeros}});
  // 4 MiB are declared here, and the message quotes the limit passed in, not the default.
  EXPECT_TRUE(failure(write(honest), kLimit).contains("1 MiB"));
  // Lying header (declares 10 bytes, libzip inflates the real stream regardless): only the
  // running count stops it.
  const QByteArray lying = ziptest::with_declared_size(honest, "assets/zeros.png", 10);
  EXPECT_TRUE(failure(write(lying), kLimit).contains("assets/zeros.png"));
  // The limit is for the whole archive: three entries under it one by one, over it together.
  const QByteArray part(400 * 1024, 'a');
  const QByteArray three =
      ziptest::build({{"project.json", ziptest::project_json_using({"1.png", "2.png", "3.png"})},
                      {"working.pdf", pdf},
                      {"assets/1.png", part},
                      {"assets/2.png", part},
                      {"assets/3.png", part}});
  EXPECT_TRUE(failure(write(three), kLimit).contains("assets/3.png"));
  // The same archive loads with 4 MiB, which shows that the limit alone caused the refusal.
  EXPECT_TRUE(failure(write(three), 4 * kLimit).isEmpty());
  // An asset no record names is never inflated: a bomb left in the archive costs nothing.
  QByteArray unused = ziptest::build({{"project.json", ziptest::project_json_for(1)},
                                      {"working.pdf", pdf},
                                      {"assets/zeros.png", zeros}});
  unused = ziptest::with_declared_size(unused, "assets/zeros.png", 10);
  const QString path = write(unused);
  EXPECT_TRUE(failure(path, kLimit).isEmpty());
  const LoadedProject loaded = load_project(path, kLimit);
  EXPECT_TRUE(loaded.assets.isEmpty());
  // The size listed is the declared 10, not the 4194304 bytes of the content: it comes from the
  // header, without inflating.
  EXPECT_EQ(loaded.unused_assets, (QMap<QString, qint64>{{"zeros.png", 10}}));
}

} // namespace
