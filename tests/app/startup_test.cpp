// The real executable, started headless: it comes up, survives a missing command-line path
// and writes nothing to the error log.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(Startup, HeadlessCleanStartLeavesNoLogEntry) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.remove("APPDATA");
  env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess app;
  app.setProcessEnvironment(env);
  app.start(QStringLiteral(MORVENA_BINARY_DIR "/morvena"),
            {home.path() + "/does-not-exist.pdf", "second-argument-ignored.pdf"});
  ASSERT_TRUE(app.waitForStarted(10000));
  // Give the start-up sequence time to run to the event loop; a crash ends the process.
  EXPECT_FALSE(app.waitForFinished(1500)) << app.readAllStandardError().toStdString();
  app.terminate();
  app.waitForFinished(10000);

  EXPECT_TRUE(QDir(home.path() + "/Morvena").exists());
  EXPECT_TRUE(QDir(home.path() + "/Morvena/signatures").exists());
  QFile log(home.path() + "/Morvena/error.log");
  EXPECT_TRUE(!log.exists() || log.size() == 0);
}
