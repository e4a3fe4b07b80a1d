/*
 * Starts the real main window and checks what reaches the log file and the error box, first on a
 * quiet start and then when a slot throws. The log is shared by the whole process, so each test
 * notes its size first and reads only what was added after that point. The second test also clicks
 * another action after the error, to show that the window still responds.
 */
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "core/platform/log.h"
#include "support/gui/gui_helpers.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// What the log holds past `from` bytes: tests that ran before in the same process may have
// written to it.
QString read_log(qint64 from = 0) {
  QFile f(LOG_FILE());
  // A log that cannot be opened reads as empty, so a start that never creates the file also counts
  // as having written nothing.
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
    return {};
  return QString::fromUtf8(f.readAll());
}
// QFileInfo gives 0 for a file that does not exist, which makes read_log() begin at the start of a
// log created later.
qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }
} // namespace

TEST(ErrorReport, CleanStartWritesNothing) {
  const qint64 before = log_size();
  mwtest::reset_settings(); // the Italian texts, whatever an earlier test stored
  MainWindow w;
  w.show();
  QTest::qWait(50);
  EXPECT_TRUE(read_log(before).isEmpty());
}

TEST(ErrorReport, ExceptionFromActionIsLoggedOnceShownAndWindowStaysUsable) {
  const qint64 before = log_size();
  mwtest::reset_settings(); // the Italian texts, whatever an earlier test stored
  MainWindow w;
  auto* bar = w.addToolBar("t");
  int calls = 0;
  QAction* bad = bar->addAction("Rompi");
  QObject::connect(bad, &QAction::triggered, [] { throw std::runtime_error("azione rotta"); });
  QAction* good = bar->addAction("Conta");
  QObject::connect(good, &QAction::triggered, [&] { ++calls; });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  guitest::seen_box() = {};
  // Must be waiting before the click, since a modal box can keep the click from returning until it
  // is closed.
  guitest::answer_next_modal(guitest::close_message_box);
  QTest::mouseClick(bar->widgetForAction(bad), Qt::LeftButton);
  QTest::qWait(50);

  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_EQ(guitest::seen_box().title, "Morvena - Errore");
  const QStringList lines = guitest::seen_box().text.split('\n');
  // The size is asserted first because the indexes below, up to 5, would otherwise run past the
  // end of the list.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], "Si è verificato un errore imprevisto:");
  EXPECT_EQ(lines[2], "azione rotta");
  EXPECT_EQ(lines[4], "Dettagli salvati in:");
  EXPECT_EQ(lines[5], LOG_FILE());

  const QString log = read_log(before);
  // QString::count() counts overlapping matches, so 1 means a single run of exactly 60 dashes: one
  // entry was written, and the next check shows that the run closes it.
  EXPECT_EQ(log.count(QString(60, '-')), 1);
  EXPECT_TRUE(log.endsWith(QString(60, '-') + "\n"));
  EXPECT_TRUE(log.contains("azione rotta"));

  QTest::mouseClick(bar->widgetForAction(good), Qt::LeftButton);
  EXPECT_EQ(calls, 1);
}
