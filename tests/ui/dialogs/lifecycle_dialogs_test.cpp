/*
 * Checks the password prompt, the image export dialog and the licence text against fixed Italian
 * texts and values. Each test builds its own dialog, sets its widgets through the accessors and
 * reads the result back from the getters. Only the width test shows its dialog, since sizes are
 * settled by the layout.
 */
#include "ui/dialogs/lifecycle_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(LifecycleDialogs, PasswordPromptHidesTypingAndNamesTheFile) {
  AskPasswordDialog d("segreto.pdf");
  EXPECT_EQ(d.windowTitle(), "PDF protetto");
  const auto labels = d.findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.first()->text(), "Il file «segreto.pdf» è protetto da password.");
  EXPECT_EQ(d.field()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.field()->placeholderText(), "Password");
  EXPECT_EQ(d.password(), "");
  d.field()->setText("abc");
  EXPECT_EQ(d.password(), "abc");
}

TEST(LifecycleDialogs, ImageExportDefaultsAndDpi) {
  ImageExportDialog d;
  EXPECT_EQ(d.windowTitle(), "Esporta pagine come immagini");
  EXPECT_EQ(d.fmt(), "PNG");
  EXPECT_EQ(d.dpi(), 150);
  // The getters follow the combo boxes: index 2 gives 300 dpi, index 0 gives 96.
  d.dpi_combo()->setCurrentIndex(2);
  d.format_combo()->setCurrentIndex(1);
  EXPECT_EQ(d.dpi(), 300);
  EXPECT_EQ(d.fmt(), "JPEG");
  d.dpi_combo()->setCurrentIndex(0);
  EXPECT_EQ(d.dpi(), 96);
}

TEST(LifecycleDialogs, EulaIsTheProjectLicenceWithAFallback) {
  QFile own(QStringLiteral(MORVENA_SOURCE_DIR "/LICENSE"));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  const QString text = eula_text();
  EXPECT_EQ(text, QString::fromUtf8(own.readAll()));
  EXPECT_TRUE(text.startsWith("MIT License"));
  // A list whose only path does not exist leads to the fallback sentence, not to an empty text.
  EXPECT_EQ(eula_text({"/nonexistent/LICENSE.txt"}), "Contratto di licenza non disponibile.");
}

TEST(LifecycleDialogs, ImageExportDialogIsWideEnoughForItsTitle) {
  ImageExportDialog d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const QFontMetrics m(d.font());
  // The extra 100 pixels leave room for the title bar's buttons beside the text.
  EXPECT_GT(d.width(), m.horizontalAdvance(d.windowTitle()) + 100);
  for (int i = 0; i < d.dpi_combo()->count(); ++i)
    EXPECT_GT(d.dpi_combo()->width(), m.horizontalAdvance(d.dpi_combo()->itemText(i)) + 30);
}
