#include "core/platform/log.h"
#include "core/platform/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// What the log holds past `from` bytes (tests that ran before in this process may have
// written to it).
QString read_log(qint64 from = 0) {
  QFile f(LOG_FILE());
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
    return {};
  return QString::fromUtf8(f.readAll());
}
qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

// Puts APPDATA back as it was when the test is over: the other tests of the process log
// into the hermetic data folder it names.
struct AppdataRestorer {
  QByteArray saved = qgetenv("APPDATA");
  bool was_set = qEnvironmentVariableIsSet("APPDATA");
  ~AppdataRestorer() {
    if (was_set)
      qputenv("APPDATA", saved);
    else
      qunsetenv("APPDATA");
  }
};

} // namespace

TEST(DataFolder, FollowsAppdataThenHome) {
  const AppdataRestorer restore;
  QTemporaryDir dir;
  qputenv("APPDATA", dir.path().toLocal8Bit());
  EXPECT_EQ(data_folder(), dir.path() + "/Morvena");
  qunsetenv("APPDATA");
  EXPECT_EQ(data_folder(), QDir::homePath() + "/Morvena");
  ASSERT_TRUE(ensure_data_folder());
  EXPECT_TRUE(QDir(QDir::homePath() + "/Morvena").exists());
  EXPECT_EQ(LOG_FILE(), QDir::homePath() + "/Morvena/error.log");
}

TEST(Warn, WritesTimestampedLinesInOrderWithTheHandledException) {
  const qint64 before = log_size();
  warn("primo avviso");
  try {
    throw std::runtime_error("disco pieno");
  } catch (...) {
    warn("secondo avviso");
  }
  const QStringList lines = read_log(before).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << read_log(before).toStdString();
  const QRegularExpression stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} WARNING: (.*)$)");
  auto m1 = stamp.match(lines[0]);
  auto m2 = stamp.match(lines[1]);
  ASSERT_TRUE(m1.hasMatch()) << lines[0].toStdString();
  ASSERT_TRUE(m2.hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(m1.captured(1), "primo avviso");
  EXPECT_EQ(m2.captured(1), "secondo avviso");
  EXPECT_TRUE(lines[2].contains("disco pieno"));
  EXPECT_TRUE(lines[2].contains("runtime_error"));
  EXPECT_FALSE(read_log(before).contains("----------"));
}

TEST(Warn, ALogRemovedOrMadeAgainByAnotherProcessKeepsItsEntries) {
  warn("prima della rimozione");
  ASSERT_TRUE(QFile::remove(LOG_FILE()));
  warn("dopo la rimozione");
  EXPECT_TRUE(read_log().contains("dopo la rimozione"));
  // Another process (a morvena-cli run) removes the log and makes a new one.
  ASSERT_TRUE(QFile::remove(LOG_FILE()));
  QFile other(LOG_FILE());
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("altro processo\n");
  other.close();
  warn("dopo l'altro processo");
  EXPECT_TRUE(read_log().contains("altro processo\n"));
  EXPECT_TRUE(read_log().contains("dopo l'altro processo"));
}

TEST(Warn, UnwritableDataFolderLosesEntriesSilently) {
  // A plain file where the data folder should be: the folder cannot be created.
  const AppdataRestorer restore;
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/Morvena");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("APPDATA", dir.path().toLocal8Bit());
  EXPECT_FALSE(ensure_data_folder());
  warn("nessuno lo leggerà"); // must neither throw nor crash
  log_failure_report("report");
  SUCCEED();
}

TEST(FailureReport, EndsWithEmptyLineAndSixtyHyphens) {
  log_failure_report("std::runtime_error: boom\n  frame");
  const QString log = read_log();
  EXPECT_TRUE(log.endsWith("frame\n\n" + QString(60, '-') + "\n")) << log.toStdString();
}

TEST(Version, ParseAndCompare) {
  EXPECT_EQ(APP_VERSION, "1.0.2");
  struct Case {
    const char* text;
    QList<int> expected;
  } cases[] = {
      {"1.0.2", {1, 0, 2}}, {"  2.1 ", {2, 1}}, {"1.x", {0}}, {"", {0}},
      {"1..2", {0}},        {"-1.2", {0}},      {"10", {10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse(c.text), c.expected) << c.text;
  EXPECT_LT(parse("1.0"), parse("1.0.2"));
  EXPECT_LT(parse("1.0.2"), parse("1.0.10"));
}
