// Start-up failures once the application exists (a catalogue without its dictionary, a window
// that cannot be built) reach the user as the error box, not only the log; and the start-up
// gives every window the application's icon.
#include "app/app_run.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "support/gui/gui_helpers.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(StartupFailure, AFailingStepShowsTheErrorBoxAndEndsWithOne) {
  const qint64 log_before = QFileInfo(LOG_FILE()).size();
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  const int rc = run_reporting_failure(
      []() -> int { throw MorvenaError(QStringLiteral("lingue senza dizionario: xx")); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_EQ(guitest::seen_box().title, "Morvena - Errore");
  EXPECT_TRUE(guitest::seen_box().text.contains("lingue senza dizionario: xx"))
      << guitest::seen_box().text.toStdString();
  QFile log(LOG_FILE());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  log.seek(log_before);
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("lingue senza dizionario: xx"));
  // Steps that succeed pass their exit code through, without a box.
  EXPECT_EQ(run_reporting_failure([] { return 7; }), 7);
  EXPECT_EQ(guitest::seen_box().count, 1);
}

TEST(StartupFailure, WindowsCarryTheApplicationIcon) {
  apply_application_icon();
  MainWindow w;
  const QIcon icon = w.windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage img = icon.pixmap(QSize(64, 64), 1.0).toImage();
  ASSERT_EQ(img.size(), QSize(64, 64));
  EXPECT_EQ(img.pixelColor(8, 32), QColor("#3b78c4"));  // the rounded square
  EXPECT_EQ(img.pixelColor(20, 48), QColor(Qt::white)); // the page
  EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);           // outside the square's corner
  // The drawing's source and its desktop entry travel with the build.
  QFile desktop(QStringLiteral(MORVENA_BINARY_DIR "/assets/morvena.desktop"));
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(desktop.readAll());
  EXPECT_TRUE(entry.contains("\nIcon=morvena\n"));
  EXPECT_TRUE(entry.contains("\nExec=morvena %f\n"));
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral(MORVENA_BINARY_DIR "/assets/morvena.svg")));
}
