// The font catalogue: resolution against the two folders, the default key, face selection.
#include "core/fonts/font_catalogue.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how font keys become files: each row is looked up in a system folder, then in a fallback
// folder, and a row found in neither drops out. The default key and the choice of bold and italic
// faces work on what is left, so their answers change with the files present. Tests that read
// FONTS() depend on the machine and skip or fail when it does not suit them. The others resolve
// their own catalogue from temporary folders, which must be filled first.
bool windows_fonts_present() { return QDir(system_fonts_dir()).exists(); }

// Makes empty files with the given names in `dir` (resolution only looks for the files).
void touch(const QString& dir, const QStringList& names) {
  for (const QString& n : names) {
    // Opening for writing is enough to create the file, and it is closed when f goes out of scope.
    QFile f(QDir(dir).filePath(n));
    // A failed ASSERT returns from touch only, and the calling test goes on with fewer files.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
}

} // namespace

TEST(FontCatalogueTable, WithoutWindowsFontsEveryEntryIsTheBundledFallback) {
  if (windows_fonts_present())
    GTEST_SKIP() << "a Windows fonts folder is present";
  const FontCatalogue& cat = FONTS();
  // The comparison covers order as well as content. Arial alone has a row that is both bold and
  // italic, which limits what font_variant can pick for the other families.
  const QStringList expected = {"Arial",
                                "Arial Grassetto",
                                "Arial Corsivo",
                                "Arial Grassetto Corsivo",
                                "Times New Roman",
                                "Times New Roman Grassetto",
                                "Times New Roman Corsivo",
                                "Courier New",
                                "Courier New Grassetto",
                                "Courier New Corsivo",
                                "Calibri",
                                "Calibri Grassetto",
                                "Calibri Corsivo"};
  // Selawik is not shipped, so "Segoe UI" is left out.
  EXPECT_EQ(cat.keys(), expected);
  for (const auto& [key, e] : cat.rows()) {
    EXPECT_TRUE(e.bundled) << key.toStdString();
    EXPECT_TRUE(QFileInfo(e.file).isFile()) << e.file.toStdString();
    EXPECT_TRUE(e.file.startsWith(fallback_fonts_dir())) << e.file.toStdString();
  }
  // The family names the font actually found, not the key asked for.
  EXPECT_EQ(cat.find("Arial")->family, "Liberation Sans");
  EXPECT_EQ(cat.find("Times New Roman Corsivo")->family, "Liberation Serif");
  EXPECT_EQ(cat.find("Courier New")->family, "Liberation Mono");
  EXPECT_EQ(cat.find("Calibri Grassetto")->family, "Carlito");
  EXPECT_EQ(DEFAULT_FONT(), "Arial");
  EXPECT_EQ(cat.find("Arial Grassetto Corsivo")->to_map(),
            (QVariantMap{{"file", cat.find("Arial Grassetto Corsivo")->file},
                         {"family", "Liberation Sans"},
                         {"bundled", true},
                         {"bold", true},
                         {"italic", true}}));
  // For a regular face the bold and italic entries are absent, not false. QVariantMap sorts its
  // keys, hence the alphabetical order.
  EXPECT_EQ(cat.find("Arial")->to_map().keys(), (QStringList{"bundled", "family", "file"}));
}

TEST(FontCatalogueTable, SystemFileWinsAndRowsWithNeitherFileAreLeftOut) {
  QTemporaryDir sys, fb;
  // Bold Arial exists in both folders, regular Arial only in the fallback one and Segoe UI only in
  // the system one, so each way of resolving a row is covered.
  touch(sys.path(), {"arialbd.ttf", "segoeui.ttf"});
  touch(fb.path(), {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "Carlito-Bold.ttf"});
  const FontCatalogue cat = resolve_fonts(sys.path(), fb.path());
  // Keys follow the order of the table, not that of the folders or of the file names.
  EXPECT_EQ(cat.keys(), (QStringList{"Arial", "Arial Grassetto", "Calibri Grassetto", "Segoe UI"}));
  const FontEntry* bold = cat.find("Arial Grassetto");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->file, QDir(sys.path()).absoluteFilePath("arialbd.ttf"));
  EXPECT_EQ(bold->family, "Arial");
  EXPECT_FALSE(bold->bundled);
  EXPECT_TRUE(bold->bold);
  EXPECT_FALSE(bold->italic);
  EXPECT_TRUE(cat.find("Arial")->bundled);
  EXPECT_EQ(cat.find("Arial")->family, "Liberation Sans");
  EXPECT_EQ(cat.find("Segoe UI")->family, "Segoe UI");
  // A row that was left out gives a null pointer, so callers must test the result before using it.
  EXPECT_EQ(cat.find("Times New Roman"), nullptr);
}

TEST(FontCatalogueTable, DefaultFontIsArialElseTheFirstKeyElseHelv) {
  QTemporaryDir sys, fb;
  touch(fb.path(), {"LiberationMono-Bold.ttf", "LiberationSerif-Italic.ttf"});
  const FontCatalogue no_arial = resolve_fonts(sys.path(), fb.path());
  // Both files resolve, and the Times row wins because it stands before the Courier rows in the
  // table.
  EXPECT_EQ(default_font_of(no_arial), "Times New Roman Corsivo");
  touch(fb.path(), {"LiberationSans-Regular.ttf"});
  // Resolving again is what picks up the file just added.
  EXPECT_EQ(default_font_of(resolve_fonts(sys.path(), fb.path())), "Arial");
  QTemporaryDir empty;
  const FontCatalogue none = resolve_fonts(empty.path(), empty.path());
  EXPECT_TRUE(none.empty());
  // With no rows at all the default is a name that is not a key of the catalogue.
  EXPECT_EQ(default_font_of(none), "helv");
}

TEST(FontCatalogueTable, FontVariantPicksTheNearestFace) {
  QTemporaryDir sys, fb;
  // Everything but "Arial Grassetto"; Segoe UI (regular only) present.
  touch(sys.path(), {"arial.ttf", "ariali.ttf", "arialbi.ttf", "cour.ttf", "courbd.ttf",
                     "couri.ttf", "segoeui.ttf", "calibri.ttf", "calibrii.ttf"});
  const FontCatalogue cat = resolve_fonts(sys.path(), QString());
  // The style of the base is removed before the new one is added: "Arial Grassetto" asked for
  // italic only becomes "Arial Corsivo". When both styles are wanted the order is bold italic,
  // bold, italic, then regular; Calibri has neither of the first two here, so it gets "Calibri
  // Corsivo". If no candidate exists, the base comes back as given, style included.
  struct Case {
    const char* base;
    bool bold, italic;
    const char* expected;
  } cases[] = {
      {"Courier New", true, true, "Courier New Grassetto"}, // bold wins over italic
      {"Courier New Corsivo", false, false, "Courier New"},
      {"Segoe UI", true, false, "Segoe UI"},
      {"Arial Grassetto", false, true, "Arial Corsivo"},
      {"Arial", true, true, "Arial Grassetto Corsivo"},
      {"Arial", true, false, "Arial"}, // the bold row is absent: skipped
      {"Calibri", true, true, "Calibri Corsivo"},
      {"Times New Roman", true, false, "Times New Roman"}, // no face at all: base unchanged
      {"Sconosciuto Grassetto", false, false, "Sconosciuto Grassetto"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(font_variant(c.base, c.bold, c.italic, cat), QString::fromUtf8(c.expected))
        << c.base << " " << c.bold << c.italic;
}

TEST(FontCatalogueTable, UnknownKeysFallBackToTheDefault) {
  // The comparison below needs a default font that has a file, which an empty catalogue cannot
  // offer.
  if (FONTS().empty())
    FAIL() << fixtures::missing_message("the font Arial", "fonts-liberation2").toStdString();
  EXPECT_EQ(font_file("nessuno"), font_file(DEFAULT_FONT()));
  // The file falls back to the default font, but an unknown key counts as neither bold nor italic.
  EXPECT_EQ(font_flags("nessuno"), std::make_pair(false, false));
  EXPECT_EQ(font_flags("Arial Grassetto Corsivo"), std::make_pair(true, true));
  EXPECT_EQ(font_flags("Times New Roman Corsivo"), std::make_pair(false, true));
}
