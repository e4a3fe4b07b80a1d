// The real executable, started headless: it comes up, survives a missing command-line path
// and writes nothing to the error log; --version and --startup-check report on it.
#include "core/platform/version.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A headless environment with its own HOME.
QProcessEnvironment headless_env(const QString& home) {
  // Starts from the inherited environment, so PATH and library paths still reach the child, then
  // replaces what must differ. HOME points into the caller's temporary directory, so each test
  // gets its own Morvena folder and log there.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.remove("APPDATA");
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

struct Finished {
  // -1 stands for a run that crashed or was killed, so it can match neither of the exit codes 0
  // and 1 the tests expect.
  int code = -1;
  QByteArray out, err;
};

Finished run_app(const QProcessEnvironment& env, const QStringList& args) {
  QProcess app;
  app.setProcessEnvironment(env);
  app.start(QStringLiteral(MORVENA_BINARY_DIR "/morvena"), args);
  // EXPECT, because the ASSERT macros return without a value and do not compile in a function that
  // returns a result.
  EXPECT_TRUE(app.waitForStarted(10000));
  EXPECT_TRUE(app.waitForFinished(60000)) << "still running: " << args.join(' ').toStdString();
  // A run that hangs past the minute is killed and waited for, so no live child outlasts the
  // QProcess. The kill counts as a crash exit and gives -1 below.
  if (app.state() != QProcess::NotRunning) {
    app.kill();
    app.waitForFinished(10000);
  }
  // exitCode() means something only after a normal exit, hence the test of exitStatus() first.
  return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1,
          app.readAllStandardOutput(), app.readAllStandardError()};
}

} // namespace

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
  // The exit status after the request to end is not checked. The wait keeps the child from still
  // writing while the files under HOME are examined.
  app.terminate();
  app.waitForFinished(10000);

  EXPECT_TRUE(QDir(home.path() + "/Morvena").exists());
  EXPECT_TRUE(QDir(home.path() + "/Morvena/signatures").exists());
  // The log need not exist: a missing file and an empty one both pass, and any byte written fails.
  QFile log(home.path() + "/Morvena/error.log");
  EXPECT_TRUE(!log.exists() || log.size() == 0);
}

TEST(Startup, VersionNeedsNoDisplay) {
  QTemporaryDir home;
  QProcessEnvironment env = headless_env(home.path());
  // Replaces the "offscreen" that headless_env() set; insert() overwrites an existing key.
  env.insert("QT_QPA_PLATFORM", "xcb"); // no display: an application object would abort
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  const Finished r = run_app(env, {"--version"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  // Compares the whole of standard output, so any extra line there fails too.
  EXPECT_EQ(QString::fromUtf8(r.out), APP_VERSION + "\n");
}

TEST(Startup, CheckReportsTheShownWindowWithItsFile) {
  QTemporaryDir home;
  // The space in the name checks that the path arrives as one argument; QProcess passes the list
  // without a shell.
  const QString pdf = home.filePath("three pages.pdf");
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(fixtures::blank_pdf(300, 200, 3));
  // Closing flushes the buffered bytes; before that the child could read a truncated PDF.
  f.close();
  const Finished r = run_app(headless_env(home.path()), {"--startup-check", pdf});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Splitting empty output also gives one (empty) element, so the size check only rules out extra
  // lines. That there is a report at all is shown by the fields checked after it.
  const QList<QByteArray> lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(lines.first()).object();
  EXPECT_TRUE(report.value("visible").toBool());
  EXPECT_TRUE(report.value("exposed").toBool());
  EXPECT_EQ(report.value("pages").toInt(), 3);
  EXPECT_TRUE(report.value("window").toString().startsWith("three pages.pdf"));
  EXPECT_EQ(report.value("version").toString(), APP_VERSION);
  // Both sides are made canonical, so a build directory reached through a symbolic link still
  // compares equal.
  EXPECT_EQ(QFileInfo(report.value("app_dir").toString()).canonicalFilePath(),
            QFileInfo(MORVENA_BINARY_DIR).canonicalFilePath());
  QFile log(home.path() + "/Morvena/error.log");
  EXPECT_TRUE(!log.exists() || log.size() == 0);
}

TEST(Startup, CheckFailsOnTheBoxOfAFileThatDoesNotOpen) {
  QTemporaryDir home;
  const QString bad = home.filePath("bad.pdf");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file exists and can be read but has no PDF header, so the failure comes from opening it;
  // the second run below covers a path that is not there.
  f.write("not a PDF at all");
  f.close();
  const Finished r = run_app(headless_env(home.path()), {"--startup-check", bad});
  EXPECT_EQ(r.code, 1);
  // A failed check prints no report: standard output stays empty and the reason goes to standard
  // error.
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  const QString err = QString::fromUtf8(r.err);
  EXPECT_TRUE(err.contains("morvena --startup-check: ")) << err.toStdString();

  const Finished missing = run_app(headless_env(home.path()), {"--startup-check", bad + ".nope"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(QString::fromUtf8(missing.err).contains("no such file"));
}
