#include "ui/dialogs/lifecycle_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
  d.dpi_combo()->setCurrentIndex(2);
  d.format_combo()->setCurrentIndex(1);
  EXPECT_EQ(d.dpi(), 300);
  EXPECT_EQ(d.fmt(), "JPEG");
  d.dpi_combo()->setCurrentIndex(0);
  EXPECT_EQ(d.dpi(), 96);
}

TEST(LifecycleDialogs, EulaFallbackAndLicencesNameTheComponents) {
  EXPECT_EQ(eula_text(), "Contratto di licenza non disponibile.");
  const QString text = licenses_text();
  for (const char* c : {"Qt", "PDFium", "qpdf", "HarfBuzz", "libzip", "OpenSSL", "Tesseract",
                        "Leptonica", "Liberation Sans", "Carlito", "Selawik", "SIL OFL 1.1"})
    EXPECT_TRUE(text.contains(c)) << c;
}
