// The progress dialog of worker-thread work: its button is the Cancel of the language, never
// its Undo (Italian says "Annulla" for both), and a press reaches the worker's flag.
#include "core/i18n/i18n.h"
#include "ui/dialogs/work_progress.h"

#include <QPushButton>
#include <gtest/gtest.h>

TEST(WorkProgress, CancelsInTheLanguageAndRaisesTheFlag) {
  const QString before = language();
  const struct {
    const char* code;
    const char* cancel;
  } rows[] = {{"en", "Cancel"}, {"de", "Abbrechen"}, {"pl", "Anuluj"}, {"it", "Annulla"}};
  for (const auto& r : rows) {
    set_language(QString::fromLatin1(r.code));
    WorkProgress progress(QStringLiteral("…"), QStringLiteral("Stampa"), 3, nullptr);
    const QList<QPushButton*> buttons = progress.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1) << r.code;
    EXPECT_EQ(buttons.first()->text(), QString::fromUtf8(r.cancel)) << r.code;
    EXPECT_FALSE(progress.cancel_requested());
    buttons.first()->click();
    EXPECT_TRUE(progress.cancel_requested()) << r.code;
  }
  set_language(before);
}
