// Lookup, switching through Italian, the reverse maps, the system language and Qt's catalogue.
#include "core/platform/errors.h"
#include "core/i18n/i18n.h"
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
  void TearDown() override { imposta_lingua(QStringLiteral("it")); }
};

qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

} // namespace

TEST_F(I18n, ItalianReturnsTheTextItself) {
  imposta_lingua("it");
  EXPECT_EQ(lingua(), "it");
  EXPECT_EQ(tr("Annulla"), "Annulla");
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  EXPECT_EQ(tr(""), "");
}

TEST_F(I18n, TrUsesTheCurrentCatalogueAndFallsBackToItalian) {
  imposta_lingua("en");
  EXPECT_EQ(tr("Annulla"), "Undo");
  EXPECT_EQ(tr(QString::fromUtf8("Apri…")), QString::fromUtf8("Open…"));
  EXPECT_EQ(tr("Un testo che nessun catalogo conosce"), "Un testo che nessun catalogo conosce");
  imposta_lingua("de");
  EXPECT_EQ(tr("Aperto: {} — {} pagine"), QString::fromUtf8("Geöffnet: {} – {} Seiten"));
}

TEST_F(I18n, UnknownCodesFallBackToItalian) {
  for (const char* codice : {"xx", "", "EN", "it-IT"}) {
    imposta_lingua("en");
    imposta_lingua(codice);
    EXPECT_EQ(lingua(), "it") << codice;
    EXPECT_EQ(tr("Annulla"), "Annulla") << codice;
  }
}

TEST_F(I18n, TraduciGoesThroughItalian) {
  const struct {
    const char* testo;
    const char* target;
    const char* atteso;
  } casi[] = {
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
  for (const auto& c : casi)
    EXPECT_EQ(traduci(QString::fromUtf8(c.testo), c.target), QString::fromUtf8(c.atteso))
        << c.testo << " -> " << c.target;
}

TEST_F(I18n, EveryTextRoundTripsBetweenAllLanguages) {
  // Any language reaches any other only if no shown text is ambiguous across catalogues.
  QStringList codici;
  for (const auto& [codice, nome] : LINGUE)
    codici.append(codice);
  for (const QString& chiave : CHIAVI()) {
    for (const QString& da : codici) {
      const QString mostrato = traduci(chiave, da);
      for (const QString& a : codici)
        ASSERT_EQ(traduci(mostrato, a), traduci(chiave, a))
            << chiave.toStdString() << " shown in " << da.toStdString() << " -> "
            << a.toStdString();
    }
  }
}

TEST_F(I18n, ReverseMapLetsTheLaterKeyWinAndSkipsSelfTranslations) {
  Catalogo cat;
  cat.voci = {{"Elimina", "Löschen"}, {"Pulisci", "Löschen"}, {"OCR", "OCR"}, {"Vuoto", ""}};
  cat.ordine = {"Elimina", "Pulisci", "OCR", "Vuoto"};
  QHash<QString, QString> inversa = mappa_inversa(cat);
  EXPECT_EQ(inversa.value(QString::fromUtf8("Löschen")), "Pulisci");
  EXPECT_FALSE(inversa.contains("OCR"));
  EXPECT_FALSE(inversa.contains(""));
  EXPECT_EQ(inversa.size(), 1);

  cat.ordine = {"Pulisci", "Elimina", "OCR", "Vuoto"};
  EXPECT_EQ(mappa_inversa(cat).value(QString::fromUtf8("Löschen")), "Elimina");
}

TEST_F(I18n, ConsistencyRuleNamesTheOffendingCodesSorted) {
  const QStringList lingue = {"it", "en", "fr", "de"};
  EXPECT_EQ(controlla_lingue(lingue, {"en", "fr", "de"}), "");
  EXPECT_EQ(controlla_lingue(lingue, {"en"}), "lingue senza dizionario: de, fr");
  EXPECT_EQ(controlla_lingue(lingue, {"en", "fr", "de", "sv", "da"}),
            "dizionari senza voce in LINGUE: da, sv");
  EXPECT_NO_THROW(verifica_lingue());
}

TEST_F(I18n, LanguageTableInMenuOrder) {
  QStringList codici, nomi;
  for (const auto& [codice, nome] : LINGUE) {
    codici.append(codice);
    nomi.append(nome);
  }
  EXPECT_EQ(codici, (QStringList{"it", "en", "es", "fr", "de", "pt", "nl", "pl"}));
  EXPECT_EQ(nomi.at(2), QString::fromUtf8("Español"));
  EXPECT_EQ(nome_lingua("pt"), QString::fromUtf8("Português"));
}

TEST_F(I18n, SystemLanguageTakesTheFirstKnownPreference) {
  const struct {
    QStringList preferite;
    const char* atteso;
  } casi[] = {
      {{"es-MX", "en-US"}, "es"},
      {{"ja-JP", "zh-Hans-CN", "ko"}, "en"}, // none known: English, not Italian
      {{}, "en"},
      {{"sv_SE", "pt_BR", "fr"}, "pt"},
      {{"DE-at"}, "de"},
      {{"it"}, "it"},
  };
  for (const auto& c : casi)
    EXPECT_EQ(lingua_da_preferenze(c.preferite), c.atteso) << c.preferite.join(',').toStdString();
  EXPECT_EQ(lingua_da_preferenze({"ja"}, "it"), "it");
  EXPECT_TRUE(lingua_nota(lingua_di_sistema()));
}

TEST_F(I18n, QtCatalogueFollowsTheLanguageAndEnglishRemovesItSilently) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm"))
    GTEST_SKIP() << "Qt's Italian catalogue is not installed";
  auto* app = QCoreApplication::instance();
  const qint64 prima = log_size();

  imposta_lingua("it");
  EXPECT_TRUE(traduci_pulsanti_qt(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  imposta_lingua("en");
  EXPECT_FALSE(traduci_pulsanti_qt(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

  imposta_lingua("pt");
  EXPECT_TRUE(traduci_pulsanti_qt(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");

  imposta_lingua("it");
  EXPECT_TRUE(traduci_pulsanti_qt(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");

  EXPECT_EQ(log_size(), prima);
}

TEST_F(I18n, QtCatalogueNamesAndButtonTexts) {
  EXPECT_EQ(nome_catalogo_qt("pt"), "qtbase_pt_BR");
  EXPECT_EQ(nome_catalogo_qt("de"), "qtbase_de");
  const QSet<QString>& testi = testi_pulsanti_qt();
  for (const char* t : {"OK", "Cancel", "Yes", "No to All", "Restore Defaults"})
    EXPECT_TRUE(testi.contains(t)) << t;
  EXPECT_FALSE(testi.contains("&Yes"));
  if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm")) {
    EXPECT_TRUE(testi.contains("Annulla"));
  }
  const QStringList cartelle = cartelle_traduzioni_qt();
  EXPECT_EQ(QSet<QString>(cartelle.begin(), cartelle.end()).size(), cartelle.size());
}

TEST_F(I18n, MissingQtCatalogueIsLoggedAndLeavesQtInEnglish) {
  auto* app = QCoreApplication::instance();
  const bool ha_it =
      QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm");
  imposta_lingua("it");
  EXPECT_EQ(traduci_pulsanti_qt(app), ha_it);

  QTemporaryDir vuota;
  const struct {
    QStringList cartelle;
    QString elenco;
  } casi[] = {{{}, "nessuna cartella"}, {{vuota.path()}, vuota.path()}};
  for (const auto& c : casi) {
    const qint64 prima = log_size(); // the logger keeps its file: read what is appended
    imposta_lingua("de");
    EXPECT_FALSE(traduci_pulsanti_qt(app, c.cartelle));
    // The Italian translator of the previous language is gone as well.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    QFile log(LOG_FILE());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(prima);
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("traduzioni Qt per 'de' non trovate: i pulsanti standard "
                              "resteranno in inglese (cercato in: " +
                              c.elenco + ")"));
  }
}
