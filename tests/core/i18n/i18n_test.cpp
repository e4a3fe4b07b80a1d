// Lookup, switching through Italian, the reverse maps, the system language and Qt's catalogue.
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class I18n : public ::testing::Test {
protected:
  void TearDown() override { set_language(QStringLiteral("it")); }
};

qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

} // namespace

TEST_F(I18n, ItalianReturnsTheTextItself) {
  set_language("it");
  EXPECT_EQ(language(), "it");
  EXPECT_EQ(tr("Annulla"), "Annulla");
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  EXPECT_EQ(tr(""), "");
}

TEST_F(I18n, TrUsesTheCurrentCatalogueAndFallsBackToItalian) {
  set_language("en");
  EXPECT_EQ(tr("Annulla"), "Undo");
  EXPECT_EQ(tr(QString::fromUtf8("Apri…")), QString::fromUtf8("Open…"));
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  set_language("de");
  EXPECT_EQ(tr("Aperto: {} — {} pagine"), QString::fromUtf8("Geöffnet: {} – {} Seiten"));
}

TEST_F(I18n, UnknownCodesFallBackToItalian) {
  for (const char* code : {"xx", "", "EN", "it-IT"}) {
    set_language("en");
    set_language(code);
    EXPECT_EQ(language(), "it") << code;
    EXPECT_EQ(tr("Annulla"), "Annulla") << code;
  }
}

TEST_F(I18n, TranslateTextGoesThroughItalian) {
  const struct {
    const char* text;
    const char* target;
    const char* expected;
  } cases[] = {
      {"Undo", "es", "Deshacer"},       // English to Spanish, no pairwise table
      {"Deshacer", "de", "Rückgängig"}, // Spanish to German
      {"Rückgängig", "it", "Annulla"},  // back to the key
      {"Annulla", "fr", "Annuler"},     // Italian is found in no reverse map
      {"Organise pages", "pl", "Organizuj strony"},
      {"Undo", "en", "Undo"},
      {"Password", "en", "Password"}, // translated to itself
      {"Contraseña", "pt", "Senha"},
      {"Nessun testo qui", "en", "Nessun testo qui"}, // in no catalogue: left as it is
      {"Undo", "xx", "Annulla"},                      // unknown target: the Italian key
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate_text(QString::fromUtf8(c.text), c.target), QString::fromUtf8(c.expected))
        << c.text << " -> " << c.target;
}

TEST_F(I18n, EveryTextRoundTripsBetweenAllLanguages) {
  // Any language reaches any other only if no shown text is ambiguous across catalogues.
  QStringList codes;
  for (const auto& [code, name] : LANGUAGES)
    codes.append(code);
  for (const QString& key : CATALOGUE_KEYS()) {
    for (const QString& source : codes) {
      const QString shown = translate_text(key, source);
      for (const QString& a : codes)
        ASSERT_EQ(translate_text(shown, a), translate_text(key, a))
            << key.toStdString() << " shown in " << source.toStdString() << " -> "
            << a.toStdString();
    }
  }
}

TEST_F(I18n, ReverseMapLetsTheLaterKeyWinAndSkipsSelfTranslations) {
  Catalogue cat;
  cat.entries = {{"Elimina", "Löschen"}, {"Pulisci", "Löschen"}, {"OCR", "OCR"}, {"Vuoto", ""}};
  cat.order = {"Elimina", "Pulisci", "OCR", "Vuoto"};
  QHash<QString, QString> reverse = reverse_map(cat);
  EXPECT_EQ(reverse.value(QString::fromUtf8("Löschen")), "Pulisci");
  EXPECT_FALSE(reverse.contains("OCR"));
  EXPECT_FALSE(reverse.contains(""));
  EXPECT_EQ(reverse.size(), 1);

  cat.order = {"Pulisci", "Elimina", "OCR", "Vuoto"};
  EXPECT_EQ(reverse_map(cat).value(QString::fromUtf8("Löschen")), "Elimina");
}

TEST_F(I18n, ConsistencyRuleNamesTheOffendingCodesSorted) {
  const QStringList languages = {"it", "en", "fr", "de"};
  EXPECT_EQ(check_languages(languages, {"en", "fr", "de"}), "");
  EXPECT_EQ(check_languages(languages, {"en"}), "lingue senza dizionario: de, fr");
  EXPECT_EQ(check_languages(languages, {"en", "fr", "de", "sv", "da"}),
            "dizionari senza voce in LINGUE: da, sv");
  EXPECT_NO_THROW(verify_languages());
}

TEST_F(I18n, LanguageTableInMenuOrder) {
  QStringList codes, names;
  for (const auto& [code, name] : LANGUAGES) {
    codes.append(code);
    names.append(name);
  }
  EXPECT_EQ(codes, (QStringList{"it", "en", "es", "fr", "de", "pt", "nl", "pl"}));
  EXPECT_EQ(names.at(2), QString::fromUtf8("Español"));
  EXPECT_EQ(language_name("pt"), QString::fromUtf8("Português"));
}

TEST_F(I18n, SystemLanguageTakesTheFirstKnownPreference) {
  const struct {
    QStringList preferred;
    const char* expected;
  } cases[] = {
      {{"es-MX", "en-US"}, "es"},
      {{"ja-JP", "zh-Hans-CN", "ko"}, "en"}, // none known: English, not Italian
      {{}, "en"},
      {{"sv_SE", "pt_BR", "fr"}, "pt"},
      {{"DE-at"}, "de"},
      {{"it"}, "it"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(language_from_preferences(c.preferred), c.expected)
        << c.preferred.join(',').toStdString();
  EXPECT_EQ(language_from_preferences({"ja"}, "it"), "it");
  EXPECT_TRUE(is_known_language(system_language()));
}

TEST_F(I18n, QtCatalogueFollowsTheLanguageAndEnglishRemovesItSilently) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm"))
    GTEST_SKIP() << "Qt's Italian catalogue is not installed";
  auto* app = QCoreApplication::instance();
  const qint64 before = log_size();

  set_language("it");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  set_language("en");
  EXPECT_FALSE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

  set_language("pt");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");

  set_language("it");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  EXPECT_EQ(log_size(), before);
}

TEST_F(I18n, QtCatalogueNamesAndButtonTexts) {
  EXPECT_EQ(qt_catalogue_name("pt"), "qtbase_pt_BR");
  EXPECT_EQ(qt_catalogue_name("de"), "qtbase_de");
  const QSet<QString>& texts = qt_button_texts();
  for (const char* t : {"OK", "Cancel", "Yes", "No to All", "Restore Defaults"})
    EXPECT_TRUE(texts.contains(t)) << t;
  EXPECT_FALSE(texts.contains("&Yes"));
  if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm")) {
    EXPECT_TRUE(texts.contains("Annulla"));
  }
  const QStringList folders = qt_translation_folders();
  EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()).size(), folders.size());
}

TEST_F(I18n, MissingQtCatalogueIsLoggedAndLeavesQtInEnglish) {
  auto* app = QCoreApplication::instance();
  const bool ha_it =
      QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm");
  set_language("it");
  EXPECT_EQ(translate_qt_buttons(app), ha_it);

  QTemporaryDir blank_label;
  const struct {
    QStringList folders;
    QString list;
  } cases[] = {{{}, "nessuna cartella"}, {{blank_label.path()}, blank_label.path()}};
  for (const auto& c : cases) {
    const qint64 before = log_size(); // the logger keeps its file: read what is appended
    set_language("de");
    EXPECT_FALSE(translate_qt_buttons(app, c.folders));
    // The Italian translator of the previous language is gone as well.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    QFile log(LOG_FILE());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(before);
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("traduzioni Qt per 'de' non trovate: i pulsanti standard "
                              "resteranno in inglese (cercato in: " +
                              c.list + ")"));
  }
}
