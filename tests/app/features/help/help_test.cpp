// The "&?" menu's information: About names the version and the PDF engine, the licences and
// the licence agreement open as dialogs of the window; none needs a document.
#include "app/main_window_fixture.h"
#include "core/document/engine.h"
#include "core/platform/version.h"
#include "support/gui/gui_helpers.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

// Triggers the About, licences and agreement actions in a window with no document open and checks
// the dialog each brings up. Every modal answer is registered before its trigger, because a modal
// dialog holds the calling code until something closes it. About is read back from the shared
// seen_box record, the other two through a lambda in the test.
TEST(HelpController, EachEntryOpensItsDialogWithoutADocument) {
  auto w = mwtest::make_window();
  const auto& a = mwtest::controller<HelpController>(*w).actions();

  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  ASSERT_TRUE(a.about->isEnabled());
  a.about->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Morvena");
  EXPECT_TRUE(guitest::seen_box().text.contains(APP_VERSION))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(guitest::seen_box().text.contains(engine_name()))
      << guitest::seen_box().text.toStdString();

  const struct {
    QAction* action;
    const char* title;
  } rows[] = {{a.licenses, "Licenze open source"}, {a.eula, "Contratto di licenza (EULA)"}};
  for (const auto& r : rows) {
    ASSERT_TRUE(r.action->isEnabled()) << r.title;
    // Fresh for each row: a dialog that never appears leaves an empty title and a null parent,
    // failing both checks.
    QString title;
    QWidget* parent = nullptr;
    guitest::answer_next_modal([&](QWidget* modal) {
      title = modal->windowTitle();
      parent = modal->parentWidget();
      if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
    });
    r.action->trigger();
    EXPECT_TRUE(title.startsWith(QString::fromUtf8(r.title))) << title.toStdString();
    EXPECT_EQ(parent, w.get()) << r.title;
  }
}
