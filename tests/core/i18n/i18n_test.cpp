// Lookup, switching through Italian, the reverse maps, the system language and Qt's catalogue.
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "support/required_tools.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the interface translations against the real catalogues, in which the Italian text is
// itself the lookup key. The tests share one process-wide state, the current language, which
// decides what tr, the plural lookup, the date formats and the Qt button texts return. Text
// already on screen takes another path: it is traced back to its Italian key and translated again
// from there, with the target language passed in. The Qt tests also depend on the translator
// installed in the application and on what is appended to the log file.
class I18n : public ::testing::Test {
protected:
  // Runs after a failed ASSERT too, so a test that stops in German does not hand that language to
  // the next one in the same process.
  void TearDown() override { set_language(QStringLiteral("it")); }
};

// A new QFileInfo on each call reads the size afresh instead of a cached one; a log that does not
// exist yet counts as 0.
qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

} // namespace

TEST_F(I18n, ItalianReturnsTheTextItself) {
  set_language("it");
  EXPECT_EQ(language(), "it");
  EXPECT_EQ(tr("Annulla"), "Annulla");
  // In Italian a text missing from the catalogues looks the same as a known one, because both come
  // back as they are.
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  EXPECT_EQ(tr(""), "");
}

TEST_F(I18n, TrUsesTheCurrentCatalogueAndFallsBackToItalian) {
  set_language("en");
  EXPECT_EQ(tr("Annulla"), "Undo");
  EXPECT_EQ(tr(QString::fromUtf8("Apri…")), QString::fromUtf8("Open…"));
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  set_language("de");
  // The placeholders must survive translation, since fill puts the values in afterwards.
  EXPECT_EQ(tr("Aperto: {} — {} pagine"), QString::fromUtf8("Geöffnet: {} – {} Seiten"));
}

TEST_F(I18n, UnknownCodesFallBackToItalian) {
  for (const char* code : {"xx", "", "EN", "it-IT"}) {
    // Starting from English shows that an unknown code really switches to Italian: a call that was
    // merely ignored would leave "en". "EN" is unknown too, so codes are matched with their case.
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
  // The source language is never given. "Deshacer" is found in the Spanish reverse map as
  // "Annulla", and German then gives "Rückgängig". The target is an argument, so no current
  // language has to be set here.
  for (const auto& c : cases)
    EXPECT_EQ(translate_text(QString::fromUtf8(c.text), c.target), QString::fromUtf8(c.expected))
        << c.text << " -> " << c.target;
}

TEST_F(I18n, EveryTextRoundTripsBetweenAllLanguages) {
  // Any language reaches any other only if no shown text is ambiguous across catalogues.
  QStringList codes;
  for (const auto& [code, name] : LANGUAGES)
    codes.append(code);
  // If two keys shared one German text but differed in English, the way back from German could
  // reach only one of them and the comparison below would fail for the other.
  for (const QString& key : CATALOGUE_KEYS()) {
    // A plural text is no whole entry: it follows a switch as a filled template (below).
    if (is_plural_key(key))
      continue;
    for (const QString& source : codes) {
      // The Italian of a key with a context is the other meaning's text: a widget showing
      // it keeps its key (set_keyed_text), the text alone cannot name it.
      if (source == QLatin1String("it") && key_text(key) != key)
        continue;
      // The text as a widget would show it in the source language; from here on the key is no
      // longer used to find the translation, only to say what is expected.
      const QString shown = translate_text(key, source);
      // ASSERT stops at the first ambiguous text, as one clash would otherwise be reported once
      // for every target language it affects.
      for (const QString& a : codes)
        ASSERT_EQ(translate_text(shown, a), translate_text(key, a))
            << key.toStdString() << " shown in " << source.toStdString() << " -> "
            << a.toStdString();
    }
  }
}

TEST_F(I18n, ReverseMapLetsTheLaterKeyWinAndSkipsSelfTranslations) {
  Catalogue cat;
  // Two keys share "Löschen", one text translates to itself and one has an empty translation: the
  // three cases a reverse map has to settle.
  cat.entries = {{"Elimina", "Löschen"}, {"Pulisci", "Löschen"}, {"OCR", "OCR"}, {"Vuoto", ""}};
  cat.order = {"Elimina", "Pulisci", "OCR", "Vuoto"};
  QHash<QString, QString> reverse = reverse_map(cat);
  // "Pulisci" comes after "Elimina" in the order list and so replaces it.
  EXPECT_EQ(reverse.value(QString::fromUtf8("Löschen")), "Pulisci");
  // No entry is needed here: a text found in no reverse map is taken as the key, and "OCR" already
  // is its own key.
  EXPECT_FALSE(reverse.contains("OCR"));
  EXPECT_FALSE(reverse.contains(""));
  EXPECT_EQ(reverse.size(), 1);

  // The entries are the same and only the order list changes, which shows that the list decides
  // the winner.
  cat.order = {"Pulisci", "Elimina", "OCR", "Vuoto"};
  EXPECT_EQ(reverse_map(cat).value(QString::fromUtf8("Löschen")), "Elimina");
}

TEST_F(I18n, ConsistencyRuleNamesTheOffendingCodesSorted) {
  const QStringList languages = {"it", "en", "fr", "de"};
  EXPECT_EQ(check_languages(languages, {"en", "fr", "de"}), "");
  // Italian needs no catalogue and is not reported. The missing codes are sorted, "de, fr",
  // although the language list has fr before de.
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
  // Compared as a whole list, so a language added, removed or moved fails here until the expected
  // order is changed too.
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
  // Each preference is cut to its language part, at "-" or "_" and whatever its case, before it is
  // looked up. For sv_SE, pt_BR, fr the first is unknown, so pt wins and fr is not reached.
  for (const auto& c : cases)
    EXPECT_EQ(language_from_preferences(c.preferred), c.expected)
        << c.preferred.join(',').toStdString();
  // The second argument replaces English as the answer when no preference is known.
  EXPECT_EQ(language_from_preferences({"ja"}, "it"), "it");
  // The result depends on the machine, so only its being one of the known languages can be
  // checked.
  EXPECT_TRUE(is_known_language(system_language()));
}

TEST_F(I18n, QtCatalogueFollowsTheLanguageAndEnglishRemovesItSilently) {
  // Fails instead of skipping, because without this catalogue the checks below could not tell a
  // wrong result from a missing package.
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm"))
    FAIL() << fixtures::missing_message("Qt's Italian catalogue", "qt6-translations-l10n")
                  .toStdString();
  auto* app = QCoreApplication::instance();
  const qint64 before = log_size();

  set_language("it");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  set_language("en");
  // False means that no Qt catalogue is in use. The Italian one must have been taken out, or
  // "Cancel" would still read "Annulla" on the next line.
  EXPECT_FALSE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

  set_language("pt");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");

  set_language("it");
  EXPECT_TRUE(translate_qt_buttons(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  // English needs no catalogue, so its false result must not be logged as one that was not found.
  EXPECT_EQ(log_size(), before);
}

TEST_F(I18n, QtCatalogueNamesAndButtonTexts) {
  // Qt's Portuguese catalogue carries a region in its name, so the plain language code would not
  // find it.
  EXPECT_EQ(qt_catalogue_name("pt"), "qtbase_pt_BR");
  EXPECT_EQ(qt_catalogue_name("de"), "qtbase_de");
  const QSet<QString>& texts = qt_button_texts();
  for (const char* t : {"OK", "Cancel", "Yes", "No to All", "Restore Defaults"})
    EXPECT_TRUE(texts.contains(t)) << t;
  // The texts are kept without the "&" that marks a keyboard shortcut.
  EXPECT_FALSE(texts.contains("&Yes"));
  if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm")) {
    EXPECT_TRUE(texts.contains("Annulla"));
  }
  const QStringList folders = qt_translation_folders();
  // A set drops duplicates, so equal sizes mean that no folder is listed twice.
  EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()).size(), folders.size());
}

TEST_F(I18n, MissingQtCatalogueIsLoggedAndLeavesQtInEnglish) {
  auto* app = QCoreApplication::instance();
  const bool ha_it =
      QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm");
  set_language("it");
  // Loads Italian first, where it is installed, so that the failed German lookup below has a
  // translator to remove.
  EXPECT_EQ(translate_qt_buttons(app), ha_it);

  QTemporaryDir blank_label;
  const struct {
    QStringList folders;
    // The folders as the log message must name them; an empty list has its own wording.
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
    // Skips what was logged before this case, so an older message cannot satisfy the check.
    log.seek(before);
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("traduzioni Qt per 'de' non trovate: i pulsanti standard "
                              "resteranno in inglese (cercato in: " +
                              c.list + ")"));
  }
}

TEST_F(I18n, AContextGivesTheSecondMeaningOfAnItalianText) {
  // The context is joined to the text with "@@"; key_text cuts it off again and leaves a key
  // without context as it is.
  EXPECT_EQ(context_key("Annulla", "cancel"), "Annulla@@cancel");
  EXPECT_EQ(key_text("Annulla@@cancel"), "Annulla");
  EXPECT_EQ(key_text("Annulla"), "Annulla");
  const struct {
    const char* code;
    const char* undo;
    const char* cancel;
  } rows[] = {{"it", "Annulla", "Annulla"},
              {"en", "Undo", "Cancel"},
              {"de", "Rückgängig", "Abbrechen"},
              {"pl", "Cofnij", "Anuluj"}};
  for (const auto& r : rows) {
    set_language(r.code);
    EXPECT_EQ(tr("Annulla"), QString::fromUtf8(r.undo)) << r.code;
    EXPECT_EQ(tr("Annulla", "cancel"), QString::fromUtf8(r.cancel)) << r.code;
  }
  // A context no catalogue knows shows the Italian text, never the key.
  set_language("en");
  EXPECT_EQ(tr("Annulla", "nessun contesto"), "Annulla");
  // The live switch finds the meaning from the text shown and keeps it.
  EXPECT_EQ(translate_text("Cancel", "de"), "Abbrechen");
  EXPECT_EQ(translate_text("Anuluj", "en"), "Cancel");
  // Italian shows both meanings as "Annulla", so the context is lost once the text has passed
  // through Italian.
  EXPECT_EQ(translate_text("Abbrechen", "it"), "Annulla");
  EXPECT_EQ(translate_text("Undo", "pl"), "Cofnij");
}

TEST_F(I18n, PluralFormsFollowEachLanguagesRule) {
  const struct {
    const char* code;
    qint64 count;
    int form;
  } rows[] = {{"it", 0, 1},  {"it", 1, 0},  {"it", 2, 1},   {"en", 1, 0},  {"en", 0, 1},
              {"de", 21, 1}, {"fr", 0, 0},  {"fr", 1, 0},   {"fr", 2, 1},  {"pt", 0, 0},
              {"es", 0, 1},  {"pl", 1, 0},  {"pl", 2, 1},   {"pl", 4, 1},  {"pl", 5, 2},
              {"pl", 11, 2}, {"pl", 12, 2}, {"pl", 14, 2},  {"pl", 21, 2}, {"pl", 22, 1},
              {"pl", 24, 1}, {"pl", 0, 2},  {"pl", 112, 2}, {"pl", 102, 1}};
  // French and Portuguese use the singular for 0. Polish has form 0 for 1 alone, form 1 for
  // numbers ending in 2 to 4 except 12 to 14, and form 2 for the rest: 22 gives 1, while 12, 21
  // and 112 give 2.
  for (const auto& r : rows)
    EXPECT_EQ(plural_form(r.code, r.count), r.form) << r.code << " " << r.count;
  EXPECT_EQ(plural_form_count("pl"), 3);
  EXPECT_EQ(plural_form_count("en"), 2);

  // The key holds the Italian forms separated by "|". A placeholder alone does not make a text
  // plural.
  const char* key = "{} pagina|{} pagine";
  EXPECT_TRUE(is_plural_key(key));
  EXPECT_FALSE(is_plural_key("{} pagine"));
  const struct {
    const char* code;
    qint64 count;
    const char* text;
  } shown[] = {{"it", 1, "1 pagina"},   {"it", 2, "2 pagine"}, {"en", 1, "1 page"},
               {"en", 55, "55 pages"},  {"fr", 0, "0 page"},   {"pl", 1, "1 strona"},
               {"pl", 3, "3 strony"},   {"pl", 5, "5 stron"},  {"pl", 13, "13 stron"},
               {"pl", 23, "23 strony"}, {"de", 1, "1 Seite"}};
  for (const auto& s : shown) {
    set_language(s.code);
    // tr_n picks the form and leaves the "{}" in place; fill then writes the number. translate_key
    // does both in one call, for a language passed in.
    EXPECT_EQ(fill(tr_n(key, s.count), {QString::number(s.count)}), QString::fromUtf8(s.text))
        << s.code << " " << s.count;
    EXPECT_EQ(translate_key(key, s.code, {QString::number(s.count)}, s.count),
              QString::fromUtf8(s.text));
  }
}

TEST_F(I18n, FilledTemplatesAreRebuiltInTheTargetLanguage) {
  const struct {
    const char* text;
    const char* target;
    const char* expected;
  } rows[] = {
      {"Zoom 150%", "en", "Zoom 150%"},
      {"Zoom 95 %", "pl", "Powiększenie 95%"},
      {"Powiększenie 95%", "de", "Zoom 95 %"},
      {" di 55 ", "de", " von 55 "},
      {" of 55 ", "it", " di 55 "},
      {"Aperto: a.pdf — 1 pagina", "pl", "Otwarto: a.pdf — 1 strona"},
      {"Opened: a.pdf — 3 pages", "pl", "Otwarto: a.pdf — 3 strony"},
      {"Opened: a.pdf — 3 pages", "it", "Aperto: a.pdf — 3 pagine"},
      {"Inserisci note.pdf", "en", "Insert note.pdf"},
      // Values that are catalogue texts are translated too.
      {"Inserisci Annulla", "de", "Rückgängig einfügen"},
      // A template with few fixed letters only takes numbers: a name is no template text.
      {"Foto di Mario", "en", "Foto di Mario"},
      {"Un testo qualunque", "en", "Un testo qualunque"},
  };
  // The template is found from the text, its values are taken out and the target template is
  // filled with them. "Opened: a.pdf — 3 pages" gives a.pdf and 3, and the 3 selects the Polish
  // form "strony".
  for (const auto& r : rows)
    EXPECT_EQ(translate_filled_text(QString::fromUtf8(r.text), r.target),
              QString::fromUtf8(r.expected))
        << r.text << " -> " << r.target;
  const auto found = match_template(QString::fromUtf8("Pagina 3 di 7\nDoppio click: apri "
                                                      "nell'editor\nTasto destro: sposta, "
                                                      "ruota, estrai…"),
                                    "it");
  // ASSERT, because the next line reads through the result, which is empty when no template
  // matches.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->values, (QStringList{"3", "7"}));
  EXPECT_FALSE(match_template("Foto di Mario", "it"));
}

TEST_F(I18n, DatesFollowTheInterfaceLanguageNotTheSystem) {
  // Day 3 of month 1 shows both the order and the padding: 03/01 in Italian, 1/3 in English.
  const QDateTime when(QDate(2027, 1, 3), QTime(11, 5));
  const struct {
    const char* code;
    const char* long_form;
    const char* short_form;
  } rows[] = {{"it", "3 gennaio 2027, 11:05", "03/01/2027"},
              {"en", "January 3, 2027, 11:05 AM", "1/3/2027"},
              {"de", "3. Januar 2027, 11:05", "03.01.2027"}};
  for (const auto& r : rows) {
    set_language(r.code);
    EXPECT_EQ(long_date_time(when), QString::fromUtf8(r.long_form)) << r.code;
    EXPECT_EQ(short_date(when.date()), QString::fromUtf8(r.short_form)) << r.code;
  }
}
