// Autosave and recovery for real: a window in a child process makes edits and is killed with
// SIGKILL; a window started afterwards on the same data folder offers the work and recovers
// the same page models. Also: saving or closing cleanly leaves nothing to recover.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"

#include "core/project/project.h"
#include "core/project/recovery.h"
#include "support/pdf_fixtures.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

const char* kChildDir = "MORVENA_RECOVERY_CHILD_DIR";

// The data folder of these tests: APPDATA pointed at `dir` for as long as the guard lives.
class DataFolderAt {
public:
  explicit DataFolderAt(const QString& dir) : previous_(qgetenv("APPDATA")) {
    qputenv("APPDATA", dir.toLocal8Bit());
  }
  ~DataFolderAt() { qputenv("APPDATA", previous_); }

private:
  QByteArray previous_;
};

// 20 changes: a text box on page 2 (a change no undo step records) and 19 turns of page 1
// (270° in all), so that the 20th change writes without waiting for the two-minute timer.
void make_edits(MainWindow& w) {
  peek(w).document().set_page_items(
      1, {QVariantMap{{"type", "textbox"},
                      {"rect", QVariantList{72, 100, 300, 130}},
                      {"text", QString::fromUtf8("Non perdere questo — è importante")},
                      {"font", "helv"},
                      {"size", 14.0}}});
  peek(w).mark_dirty();
  peek(w).organizer()->select_only(0);
  for (int i = 0; i < 19; ++i)
    mwtest::controller<PagesController>(w).actions().rotate_right->trigger();
}

// Writes a blank PDF of `pages` pages into `dir` and opens it through the window's lifecycle.
void open_fresh(MainWindow& w, const QString& dir, const QString& name, int pages) {
  const QString pdf = dir + "/" + name;
  fixtures::write_file(pdf, fixtures::blank_pdf(612, 792, pages));
  mwtest::controller<LifecycleController>(w).open_path(pdf);
}

// Waits for the first autosave write of the window.
bool first_write(MainWindow& w) {
  return QTest::qWaitFor(
      [&] {
        return mwtest::controller<RecoveryController>(w).autosave().session().writes_done() >= 1;
      },
      30000);
}

} // namespace

// Run only as the child of the test below, which names its folder in the environment.
TEST(RecoveryChild, DISABLED_EditsUntilKilled) {
  const QString dir = qEnvironmentVariable(kChildDir);
  if (dir.isEmpty())
    GTEST_SKIP() << "run by Recovery.WorkSurvivesSigkill";
  DataFolderAt data(dir + "/AppData");
  auto w = mwtest::make_window();
  open_fresh(*w, dir, "lavoro.pdf", 3);
  ASSERT_EQ(peek(*w).document().page_count(), 3);
  make_edits(*w);
  ASSERT_TRUE(first_write(*w));
  mwtest::controller<RecoveryController>(*w).autosave().session().flush();
  fixtures::write_file(dir + "/expected.json", project_json(peek(*w).document().pages()));
  // Until the parent kills this process: the window stays up with its unsaved work.
  QTest::qWait(120000);
  ADD_FAILURE() << "not killed";
}

TEST(Recovery, WorkSurvivesSigkill) {
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildDir, dir.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=RecoveryChild.DISABLED_EditsUntilKilled"});
  ASSERT_TRUE(child.waitForStarted(30000));
  const QString expected_path = dir.filePath("expected.json");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QFile::exists(expected_path) || child.state() == QProcess::NotRunning; },
      120000));
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardOutput().toStdString();
  child.kill(); // SIGKILL: no destructor, no close event, no clean-up of any kind
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  const QByteArray expected = fixtures::read_file(expected_path);

  DataFolderAt data(dir.filePath("AppData"));
  ASSERT_EQ(abandoned_sessions().size(), 1);
  auto w = mwtest::make_window();
  QString asked;
  mwtest::controller<RecoveryController>(*w).dialogs().recover = [&](QWidget*,
                                                                     const QString& question) {
    asked = question;
    return true;
  };
  mwtest::controller<RecoveryController>(*w).offer_recovery();
  EXPECT_TRUE(
      asked.startsWith(QString::fromUtf8("Recuperare il lavoro non salvato di «lavoro.pdf» del ")))
      << asked.toStdString();
  ASSERT_EQ(peek(*w).document().page_count(), 3);
  EXPECT_EQ(project_json(peek(*w).document().pages()), expected);
  EXPECT_EQ(peek(*w).document().pages()[0].width, 792); // turned a quarter to the left
  EXPECT_EQ(peek(*w).document().pages()[1].items.size(), 1);
  // Unsaved work under its old name, with no project to save to silently.
  EXPECT_TRUE(w->is_dirty());
  EXPECT_FALSE(w->project_path().has_value());
  EXPECT_TRUE(w->windowTitle().contains("lavoro.pdf")) << w->windowTitle().toStdString();
  // The old session is gone; the recovered work is already in this window's own.
  EXPECT_TRUE(abandoned_sessions().isEmpty());
  EXPECT_TRUE(QFile::exists(
      mwtest::controller<RecoveryController>(*w).autosave().session().archive_path()));

  // Saving ends the need for it.
  const QString project = dir.filePath("lavoro.morvena");
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return project; };
  ASSERT_TRUE(mwtest::controller<LifecycleController>(*w).action_save());
  EXPECT_FALSE(QFile::exists(
      mwtest::controller<RecoveryController>(*w).autosave().session().archive_path()));
  EXPECT_EQ(project_json(load_project(project).doc->pages()), expected);
}

TEST(Recovery, NoThrowsTheWorkAwayAndCleanWorkIsNeverWritten) {
  QTemporaryDir dir;
  DataFolderAt data(dir.path());
  {
    auto w = mwtest::make_window();
    open_fresh(*w, dir.path(), "a.pdf", 2);
    mwtest::controller<RecoveryController>(*w)
        .autosave()
        .save_now(); // nothing unsaved: nothing written
    EXPECT_FALSE(mwtest::controller<RecoveryController>(*w).autosave().session().active());
    make_edits(*w);
    ASSERT_TRUE(first_write(*w));
    // Undoing every step does not make the unrecorded change go: still unsaved.
    while (peek(*w).page_stack()->canUndo())
      peek(*w).page_stack()->undo();
    EXPECT_TRUE(QFile::exists(
        mwtest::controller<RecoveryController>(*w).autosave().session().archive_path()));
  } // destroyed without a close: what a crash leaves
  ASSERT_EQ(abandoned_sessions().size(), 1);
  auto w = mwtest::make_window();
  int asked = 0;
  mwtest::controller<RecoveryController>(*w).dialogs().recover = [&](QWidget*, const QString&) {
    ++asked;
    return false;
  };
  mwtest::controller<RecoveryController>(*w).offer_recovery();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w->document().is_open());
  EXPECT_TRUE(abandoned_sessions().isEmpty());
  EXPECT_TRUE(QDir(recovery_folder()).entryList(QDir::Files).isEmpty());
}

TEST(Recovery, UndoingBackToTheSavedStateRemovesTheFiles) {
  QTemporaryDir dir;
  DataFolderAt data(dir.path());
  auto w = mwtest::make_window();
  open_fresh(*w, dir.path(), "b.pdf", 2);
  peek(*w).organizer()->select_only(0);
  for (int i = 0; i < 20; ++i)
    mwtest::controller<PagesController>(*w).actions().rotate_right->trigger();
  ASSERT_TRUE(first_write(*w));
  const QString archive =
      mwtest::controller<RecoveryController>(*w).autosave().session().archive_path();
  EXPECT_TRUE(QFile::exists(archive));
  while (peek(*w).page_stack()->canUndo())
    peek(*w).page_stack()->undo();
  EXPECT_FALSE(w->is_dirty());
  EXPECT_FALSE(QFile::exists(archive));
  EXPECT_TRUE(QDir(recovery_folder()).entryList(QDir::Files).isEmpty());
}
