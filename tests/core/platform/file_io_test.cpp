// Writing outputs whole or not at all, reading only sane inputs, never writing over an input.
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList leftovers(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

bool is_char_device(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

TEST(FileIo, WritesReplaceWholeAndLeaveNoTemporaryFile) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  write_file_atomic(out, "first");
  write_file_atomic(out, "second, longer");
  EXPECT_EQ(fixtures::read_file(out), "second, longer");
  EXPECT_TRUE(leftovers(dir.path()).isEmpty());

  // Through a symbolic link: the link stays a link and its target gets the bytes.
  const QString link = dir.filePath("link.pdf");
  ASSERT_TRUE(QFile::link(out, link));
  write_file_atomic(link, "through the link");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(fixtures::read_file(out), "through the link");

  // A folder, a missing folder: refused, nothing left behind.
  EXPECT_THROW(write_file_atomic(dir.path(), "x"), MorvenaError);
  EXPECT_THROW(write_file_atomic(dir.filePath("missing/out.pdf"), "x"), MorvenaError);
  EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST(FileIo, AFullDeviceFailsAndStaysADevice) {
  if (!is_char_device("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  EXPECT_THROW(write_file_atomic(QStringLiteral("/dev/full"), QByteArray(100000, 'x')),
               MorvenaError);
  EXPECT_TRUE(is_char_device("/dev/full")); // written in place, never renamed over
}

TEST(FileIo, AFullFileSystemKeepsThePreviousFile) {
  // A small tmpfs is a full disk that a root test can make; others skip.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to mount a small file system";
  QTemporaryDir dir;
  if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir.path()}) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  const QString out = dir.filePath("out.pdf");
  write_file_atomic(out, "the old contents");
  EXPECT_THROW(write_file_atomic(out, QByteArray(512 * 1024, 'x')), MorvenaError);
  EXPECT_EQ(fixtures::read_file(out), "the old contents");
  EXPECT_TRUE(leftovers(dir.path()).isEmpty());
  QProcess::execute("umount", {dir.path()});
}

TEST(FileIo, InputsMustBeRegularFilesOfASaneSize) {
  QTemporaryDir dir;
  const QString small = dir.filePath("small.pdf");
  fixtures::write_file(small, "0123456789");
  EXPECT_EQ(read_input_file(small), "0123456789");
  EXPECT_THROW(read_input_file(small, 9), MorvenaError); // over the limit: refused unread

  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& bad :
       {QStringLiteral("/dev/zero"), fifo, dir.path(), dir.filePath("missing.pdf")})
    EXPECT_THROW(read_input_file(bad), MorvenaError) << bad.toStdString(); // never blocks
}

TEST(FileIo, AnOutputThatIsAnInputIsRefused) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), link = dir.filePath("alias.pdf");
  fixtures::write_file(in, "x");
  ASSERT_TRUE(QFile::link(in, link));
  EXPECT_THROW(check_output_is_not_input(in, {in}), MorvenaError);
  EXPECT_THROW(check_output_is_not_input(link, {in}), MorvenaError);
  EXPECT_THROW(check_output_is_not_input(dir.path() + "/./in.pdf", {link}), MorvenaError);
  EXPECT_NO_THROW(check_output_is_not_input(dir.filePath("out.pdf"), {in, link}));
}

// An output written in pieces replaces its target only on commit; left without commit it
// leaves the target as it was and nothing behind.
TEST(FileIo, StreamedOutputReplacesOnlyOnCommit) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  write_file_atomic(out, "old");
  {
    StreamedOutput stream(out);
    stream.write("new ", 4);
    stream.write("bytes", 5);
    stream.finish();
    EXPECT_EQ(stream.size(), 9);
    EXPECT_EQ(fixtures::read_file(stream.staging_path()), "new bytes"); // readable to check
    EXPECT_EQ(fixtures::read_file(out), "old");
    EXPECT_THROW(stream.write("x", 1), MorvenaError); // finished
  }                                                   // no commit: dropped
  EXPECT_EQ(fixtures::read_file(out), "old");
  EXPECT_TRUE(leftovers(dir.path()).isEmpty());

  {
    StreamedOutput stream(out);
    stream.write("replaced", 8);
    stream.commit();
  }
  EXPECT_EQ(fixtures::read_file(out), "replaced");
  EXPECT_TRUE(leftovers(dir.path()).isEmpty());

  EXPECT_THROW(StreamedOutput{dir.path()}, MorvenaError);
  EXPECT_THROW(StreamedOutput{dir.filePath("missing/out.pdf")}, MorvenaError);
  EXPECT_THROW(StreamedOutput{QString()}, MorvenaError);
  if (is_char_device("/dev/full")) {
    StreamedOutput stream(QStringLiteral("/dev/full"));
    stream.write(QByteArray(100000, 'x').constData(), 100000);
    EXPECT_THROW(stream.commit(), MorvenaError);
    EXPECT_TRUE(is_char_device("/dev/full"));
  }
}
