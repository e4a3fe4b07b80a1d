// Unpacking release archives: plain releases land whole, hostile ones are refused whole.
#include "../project/zip_builder.h"
#include "core/platform/errors.h"
#include "core/project/zip_archive.h"
#include "core/update/release_zip.h"
#include "update_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that release archives are unpacked completely or not at all. The tests build zips in
// memory, write them to a temporary folder, call the extractor and then compare the folder tree
// with the expected one. files_under supplies that tree as sorted relative paths, including
// folders and hidden entries, so leftovers of a refused extraction show up too. Rejected archives
// must throw and leave any earlier target as it was, and the last test reads an entry directly to
// see how much of the budget was used.
QStringList files_under(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}

// Besides parent and absolute paths, the refused names include backslashes and colons, which have
// meaning only on Windows; they are refused on every platform, as the cases do not depend on the
// system.
TEST(ReleaseZip, EntryNames) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"Morvena/morvena.exe", true},
      {"Morvena/assets/", true},
      {"a b/ü & c.txt", true},
      {"../evil", false},
      {"a/../../evil", false},
      {"/etc/passwd", false},
      {"\\evil", false},
      {"C:/evil", false},
      {"c:evil", false},
      {"a/./b", false},
      {"a//b", false},
      {"a\\..\\b", false},
      {"", false},
      {"a\nb", false},
      {"file.txt:stream", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update::is_safe_entry_name(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ReleaseZip, ExtractsIntoTheTargetKeepingExecutableBits) {
  QTemporaryDir dir;
  // The third value is the Unix mode: 0100755 marks a regular file with execute permission. The
  // key file gives none and must not become executable.
  const QString zip = dir.filePath("r.zip");
  updtest::write_file(zip, updtest::zip_of({{"Morvena/", {}},
                                            {"Morvena/morvena", "ELF", 0100755},
                                            {"Morvena/assets/key.pem", "key"}}));
  const QString target = dir.filePath("updates/2.0");
  updtest::write_file(target + "/stale.txt", "old"); // replaced whole
  update::extract_release(zip, target, 1 << 20);
  // The listing is exact, so stale.txt from the earlier content must be gone and not merged with
  // the new files.
  EXPECT_EQ(files_under(target), (QStringList{"Morvena", "Morvena/assets", "Morvena/assets/key.pem",
                                              "Morvena/morvena"}));
  EXPECT_TRUE(QFileInfo(target + "/Morvena/morvena").isExecutable());
  EXPECT_FALSE(QFileInfo(target + "/Morvena/assets/key.pem").isExecutable());
  // No temporary folder is left beside the target.
  EXPECT_EQ(files_under(dir.filePath("updates")).filter(".incoming").size(), 0);
}

// The target already holds a file from before, so each case checks two things: the archive is
// refused, and the existing folder survives.
TEST(ReleaseZip, HostileArchivesAreRefusedWholeAndTheTargetStays) {
  // In the symbolic link case, mode 0120777 marks a link whose content is its destination. The
  // duplicate case has two names that meet once a backslash counts as a separator. In the last
  // case each file of 4096 bytes fits under 6000, but their sum of 8192 does not, so the cap
  // applies to the whole archive.
  const struct {
    const char* what;
    QByteArray zip;
    qint64 cap;
  } cases[] = {
      {"zip slip", updtest::zip_of({{"Morvena/ok.txt", "ok"}, {"../evil.txt", "evil"}}), 1 << 20},
      {"absolute", updtest::zip_of({{"/tmp/evil.txt", "evil"}}), 1 << 20},
      {"drive letter", updtest::zip_of({{"C:/evil.txt", "evil"}}), 1 << 20},
      {"symbolic link", updtest::zip_of({{"Morvena/link", "/etc/passwd", 0120777}}), 1 << 20},
      {"duplicate", updtest::zip_of({{"a/b.txt", "1"}, {"a\\b.txt", "2"}}), 1 << 20},
      {"file over a folder", updtest::zip_of({{"a/b.txt", "1"}, {"a", "2"}}), 1 << 20},
      {"over the size cap",
       updtest::zip_of({{"a.bin", QByteArray(4096, 'x')}, {"b.bin", QByteArray(4096, 'y')}}), 6000},
  };
  for (const auto& c : cases) {
    // A fresh folder per case keeps one case's leftovers from affecting the next.
    QTemporaryDir dir;
    const QString zip = dir.filePath("r.zip");
    updtest::write_file(zip, c.zip);
    const QString target = dir.filePath("updates/2.0");
    updtest::write_file(target + "/previous.txt", "previous");
    EXPECT_THROW(update::extract_release(zip, target, c.cap), MorvenaError) << c.what;
    // Listing the parent folder also reveals a temporary folder left beside the target, or a file
    // that climbed one level up.
    EXPECT_EQ(files_under(dir.filePath("updates")), (QStringList{"2.0", "2.0/previous.txt"}))
        << c.what;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.txt"))) << c.what;
  }
}

TEST(ReleaseZip, NotAZipIsRefused) {
  QTemporaryDir dir;
  updtest::write_file(dir.filePath("r.zip"), "this is not an archive");
  EXPECT_THROW(update::extract_release(dir.filePath("r.zip"), dir.filePath("t"), 1 << 20),
               MorvenaError);
  // With no earlier target, a refused archive must not create one.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("t")));
}

} // namespace

// An entry that declares a few bytes and inflates to far more is refused as soon as it passes
// what it declares, long before the archive's budget has gone into it.
TEST(ReleaseZip, AnEntryLyingAboutItsSizeIsRefusedWhileInflating) {
  // The 1 GiB budget is far above the 64 MiB the entry really holds, so the refusal can come only
  // from the declared 100 bytes.
  constexpr qint64 kBudget = qint64(1) << 30;
  const QByteArray zeros(64 << 20, '\0'); // deflates to about 64 KiB
  const QByteArray zip = ziptest::with_declared_size(ziptest::build({{"Morvena/app.bin", zeros}}),
                                                     "Morvena/app.bin", 100);
  QTemporaryDir dir;
  const QString path = dir.filePath("r.zip");
  updtest::write_file(path, zip);
  // The reader is used directly here because its remaining budget shows how much was inflated
  // before it stopped; the bound below allows 128 KiB.
  ziparc::ZipReader reader(path, kBudget);
  try {
    reader.read(0, "Morvena/app.bin");
    FAIL() << "the lying entry was read";
  } catch (const MorvenaError& e) {
    // The message has to name the entry and its declared size, so that the error can be traced to
    // the entry at fault.
    EXPECT_TRUE(e.message().contains("Morvena/app.bin")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("100 byte")) << e.message().toStdString();
  }
  // Stopped within one piece of inflated data past the declared size.
  EXPECT_GT(reader.remaining_budget(), kBudget - (1 << 17));
  const QString target = dir.filePath("updates/2.0");
  // The same archive must fail through the full extraction path as well, without creating the
  // target.
  EXPECT_THROW(update::extract_release(path, target, kBudget), MorvenaError);
  EXPECT_FALSE(QFileInfo::exists(target));
}
