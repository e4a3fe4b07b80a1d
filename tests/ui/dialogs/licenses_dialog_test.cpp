// The licences dialog: every shipped component with the full text the build installed.
#include "ui/dialogs/licenses_dialog.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

TEST(LicensesDialog, EveryComponentShowsItsInstalledLicenceText) {
  LicensesDialog d;
  EXPECT_EQ(d.windowTitle(), "Licenze open source");
  EXPECT_TRUE(d.text_view()->toPlainText().startsWith("Qt 6 — LGPL-3.0")); // the first, at start
  QListWidget* list = d.component_list();
  // What each component's text must hold: a phrase of the licence itself, not only its name.
  const QList<QPair<QString, QString>> expected = {
      {"Qt 6", "GNU LESSER GENERAL PUBLIC LICENSE"},
      {"PDFium", "Redistribution and use in source and binary forms"},
      {"qpdf", "Apache License"},
      {"HarfBuzz", "Permission is hereby granted"},
      {"libzip", "Redistribution and use in source and binary forms"},
      {"OpenSSL 3", "Apache License"},
      {"zlib", "Jean-loup Gailly"},
      {"Tesseract OCR", "Apache License"},
      {"Leptonica", "Leptonica"},
      {"Liberation Sans, Serif, Mono", "SIL OPEN FONT LICENSE"},
      {"Carlito", "SIL OPEN FONT LICENSE"},
  };
  for (const auto& [name, phrase] : expected) {
    int row = -1;
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->text() == name)
        row = r;
    ASSERT_GE(row, 0) << name.toStdString();
    list->setCurrentRow(row);
    const QString text = d.text_view()->toPlainText();
    EXPECT_TRUE(text.startsWith(name + " — ")) << name.toStdString();
    EXPECT_TRUE(text.contains(phrase, Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_FALSE(text.contains("non incluso")) << name.toStdString();
  }
}

TEST(LicensesDialog, AMissingTextIsNamedNotHidden) {
  QTemporaryDir empty;
  const LicensedComponent c{"Esempio", "MIT", {"licenses/esempio.txt", "licenses/cartella"}};
  const QString text = component_licence_text(c, empty.path());
  EXPECT_TRUE(text.startsWith("Esempio — MIT\n"));
  EXPECT_TRUE(
      text.contains("Testo della licenza non incluso in questa versione: licenses/esempio.txt"));
  // An optional component without its file (a font some builds leave out) is not listed.
  LicensesDialog d;
  for (int r = 0; r < d.component_list()->count(); ++r)
    EXPECT_NE(d.component_list()->item(r)->text(), "Selawik");
}

TEST(LicensesDialog, ALatin1TextReadsRight) {
  QTemporaryDir assets;
  QDir(assets.path()).mkpath("licenses");
  QFile latin1(assets.filePath("licenses/latin1.txt"));
  ASSERT_TRUE(latin1.open(QIODevice::WriteOnly));
  latin1.write("Portions copyright \xa9 2006 The FreeType Project\n");
  latin1.close();
  QFile utf8(assets.filePath("licenses/utf8.txt"));
  ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
  utf8.write("Copyright \xc2\xa9 2012 \xc5\x81ukasz Dziedzic\n");
  utf8.close();
  const LicensedComponent c{"Esempio", "FTL", {"licenses/latin1.txt", "licenses/utf8.txt"}};
  const QString text = component_licence_text(c, assets.path());
  EXPECT_TRUE(text.contains(QString::fromUtf8("Portions copyright © 2006"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("Copyright © 2012 Łukasz"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
}

// The Debian package's copyright file (cmake/debian/copyright) names every component the
// dialog lists, in Debian's machine-readable format.
TEST(LicensesDialog, PackageCopyrightFileNamesEveryComponent) {
  QFile f(QStringLiteral(MORVENA_SOURCE_DIR "/cmake/debian/copyright"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Continuation lines joined, so that a name broken over two lines still counts.
  const QString text = QString::fromUtf8(f.readAll()).replace(QStringLiteral("\n "), " ");
  EXPECT_TRUE(text.startsWith(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  for (const LicensedComponent& c : licensed_components())
    EXPECT_TRUE(text.contains(c.name)) << c.name.toStdString();
  // Every licence a Files paragraph names has its own paragraph with the text or its place.
  for (const QString& licence : {"Expat", "BSD-3-Clause", "Apache-2.0", "OFL-1.1"})
    EXPECT_TRUE(text.contains("\nLicense: " + licence + " ")) << licence.toStdString();
}

// Every library the two programs link (as the dynamic loader reads them, with readelf) is a
// component of the list, but for the C and C++ runtime of the system: a library added to the
// build without its licence fails here by its name.
TEST(LicensesDialog, EveryLinkedLibraryIsListed) {
  const QList<QPair<QString, QString>> owners = {{"libQt6", "Qt 6"},
                                                 {"libqpdf", "qpdf"},
                                                 {"libharfbuzz", "HarfBuzz"},
                                                 {"libicu", "ICU"},
                                                 {"libfontconfig", "fontconfig"},
                                                 {"libcrypto", "OpenSSL 3"},
                                                 {"libssl", "OpenSSL 3"},
                                                 {"libfreetype", "FreeType"},
                                                 {"libGLX", "libglvnd"},
                                                 {"libOpenGL", "libglvnd"},
                                                 {"libEGL", "libglvnd"},
                                                 {"libGLdispatch", "libglvnd"},
                                                 {"libzip", "libzip"},
                                                 {"libz.", "zlib"},
                                                 {"libpdfium", "PDFium"}};
  // The C and C++ runtime, and the sanitizers' runtimes of an instrumented build (whose link
  // also keeps libraries a normal build drops as unused: FreeType, the OpenGL dispatch).
  const QStringList runtime = {"ld-linux",  "libc.",      "libm.",  "libgcc_s",
                               "libstdc++", "libpthread", "libdl.", "librt.",
                               "libasan",   "libubsan",   "libtsan"};
  QStringList names;
  for (const LicensedComponent& c : licensed_components())
    names << c.name;
  for (const char* program : {"morvena", "morvena-cli"}) {
    QProcess readelf;
    readelf.start("readelf", {"-d", QStringLiteral(MORVENA_BINARY_DIR "/") + program});
    ASSERT_TRUE(readelf.waitForFinished(30000) && readelf.exitCode() == 0)
        << "readelf (binutils) is needed";
    int needed = 0;
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
      if (!line.contains("(NEEDED)"))
        continue;
      ++needed;
      const QString soname = line.section('[', 1).section(']', 0, 0);
      if (std::any_of(runtime.begin(), runtime.end(),
                      [&](const QString& r) { return soname.startsWith(r); }))
        continue;
      QString owner;
      for (const auto& [prefix, component] : owners)
        if (soname.startsWith(prefix))
          owner = component;
      EXPECT_FALSE(owner.isEmpty()) << program << " links " << soname.toStdString()
                                    << ", which the licences list does not name";
      if (!owner.isEmpty())
        EXPECT_TRUE(names.contains(owner)) << owner.toStdString();
    }
    EXPECT_GT(needed, 5) << program;
  }
}
