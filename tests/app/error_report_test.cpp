#include "app/main_window.h"
#include "core/platform/log.h"
#include "support/gui/gui_helpers.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
QString read_log() {
  QFile f(LOG_FILE());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

TEST(ErrorReport, CleanStartWritesNothing) {
  MainWindow w;
  w.show();
  QTest::qWait(50);
  EXPECT_TRUE(read_log().isEmpty());
}

TEST(ErrorReport, ExceptionFromActionIsLoggedOnceShownAndWindowStaysUsable) {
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
  guitest::answer_next_modal(guitest::close_message_box);
  QTest::mouseClick(bar->widgetForAction(bad), Qt::LeftButton);
  QTest::qWait(50);

  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_EQ(guitest::seen_box().title, "Morvena - Errore");
  const QStringList lines = guitest::seen_box().text.split('\n');
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], "Si è verificato un errore imprevisto:");
  EXPECT_EQ(lines[2], "azione rotta");
  EXPECT_EQ(lines[4], "Dettagli salvati in:");
  EXPECT_EQ(lines[5], LOG_FILE());

  const QString log = read_log();
  EXPECT_EQ(log.count(QString(60, '-')), 1);
  EXPECT_TRUE(log.endsWith(QString(60, '-') + "\n"));
  EXPECT_TRUE(log.contains("azione rotta"));

  QTest::mouseClick(bar->widgetForAction(good), Qt::LeftButton);
  EXPECT_EQ(calls, 1);
}
