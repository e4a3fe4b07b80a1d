// The shell and its feature controllers: every command a controller makes is placed somewhere
// the user reaches it, and each controller's questions are its own.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"

#include <QAction>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Controllers, EveryCommandIsInAMenuAToolbarOrTheWindow) {
  auto w = mwtest::make_window();
  ASSERT_GE(w->controllers().size(), 15);
  int commands = 0;
  for (FeatureController* c : w->controllers())
    for (QAction* a : c->findChildren<QAction*>()) {
      if (!feature_actions::is_command(a))
        continue;
      ++commands;
      EXPECT_FALSE(a->associatedObjects().isEmpty())
          << c->metaObject()->className() << ": " << a->text().toStdString();
    }
  EXPECT_GE(commands, 50);
}

TEST(Controllers, OneControllersAnswerNeverReachesAnother) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir);
  int pages_asked = 0;
  mwtest::controller<PagesController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) {
        ++pages_asked;
        return QString();
      };
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [](QWidget*) {
    return std::optional<QString>("Equilibrata");
  };
  // The file tools still ask with the system's dialog: it comes up, and is cancelled.
  bool file_dialog = false;
  guitest::answer_next_modal([&](QWidget* modal) {
    file_dialog = qobject_cast<QFileDialog*>(modal) != nullptr;
    if (auto* d = qobject_cast<QDialog*>(modal))
      d->reject();
  });
  mwtest::controller<FileToolsController>(*w).action_compress();
  EXPECT_TRUE(file_dialog);
  EXPECT_EQ(pages_asked, 0);
}
