// The catalogues: one key set for all, placeholders and menu mnemonics kept in every language.
#include "core/i18n/i18n.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QSet<QString> chiavi_di(const Catalogo& c) {
  QSet<QString> out;
  for (auto it = c.voci.cbegin(); it != c.voci.cend(); ++it)
    out.insert(it.key());
  return out;
}

// Positional placeholders ("{}", "{:.0f}", …) in order, named ones ("{n}", "{date}") sorted.
struct Segnaposti {
  QStringList posizionali;
  QStringList nominati;
  bool operator==(const Segnaposti&) const = default;
};

Segnaposti segnaposti(const QString& s) {
  static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"));
  Segnaposti out;
  for (const QRegularExpressionMatch& m : re.globalMatch(s)) {
    const QString p = m.captured();
    if (p.mid(1, p.size() - 2).section(QLatin1Char(':'), 0, 0).isEmpty())
      out.posizionali.append(p);
    else
      out.nominati.append(p);
  }
  out.nominati.sort();
  return out;
}

int mnemonici(QString s) { return int(s.remove(QStringLiteral("&&")).count(QLatin1Char('&'))); }

} // namespace

TEST(I18nCatalogue, KeyListHasNoDuplicatesAndHoldsTheAboutTemplate) {
  const QStringList& chiavi = CHIAVI();
  EXPECT_EQ(chiavi.size(), 339);
  EXPECT_EQ(QSet<QString>(chiavi.begin(), chiavi.end()).size(), chiavi.size());
  EXPECT_TRUE(chiavi.contains(QString::fromUtf8(TESTO_INFORMAZIONI)));
  for (const char* k : {"&File", " Passo: ", " di {} ", "Zoom {:.0f}%", "parte1.pdf",
                        "Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» "
                        "(codice fiscale)"})
    EXPECT_TRUE(chiavi.contains(QString::fromUtf8(k))) << k;
}

TEST(I18nCatalogue, EveryCatalogueHasExactlyTheKeySetInOrder) {
  const QStringList& chiavi = CHIAVI();
  const QSet<QString> attese(chiavi.begin(), chiavi.end());
  QStringList codici;
  for (const auto& [codice, cat] : TRADUZIONI()) {
    codici.append(codice);
    const QSet<QString> trovate = chiavi_di(cat);
    for (const QString& k : attese - trovate)
      ADD_FAILURE() << codice.toStdString() << " lacks " << k.toStdString();
    for (const QString& k : trovate - attese)
      ADD_FAILURE() << codice.toStdString() << " has extra " << k.toStdString();
    EXPECT_EQ(cat.ordine, chiavi) << codice.toStdString();
  }
  EXPECT_EQ(codici, (QStringList{"en", "es", "fr", "de", "pt", "nl", "pl"}));
}

TEST(I18nCatalogue, TranslationsKeepPlaceholdersMnemonicsAndOuterBlanks) {
  for (const auto& [codice, cat] : TRADUZIONI()) {
    for (const QString& k : CHIAVI()) {
      const QString v = cat.voci.value(k);
      const std::string ctx =
          codice.toStdString() + ": " + k.toStdString() + " -> " + v.toStdString();
      ASSERT_FALSE(v.trimmed().isEmpty()) << ctx;
      EXPECT_EQ(segnaposti(v), segnaposti(k)) << ctx;
      EXPECT_EQ(mnemonici(v), mnemonici(k)) << ctx;
      EXPECT_EQ(v.startsWith(QLatin1Char(' ')), k.startsWith(QLatin1Char(' '))) << ctx;
      EXPECT_EQ(v.endsWith(QLatin1Char(' ')), k.endsWith(QLatin1Char(' '))) << ctx;
    }
  }
}

TEST(I18nCatalogue, PlaceholderCheckSeesKindsOrderAndNames) {
  // The checker itself must tell these apart, or the test above proves nothing.
  EXPECT_NE(segnaposti("{:.2f} {}"), segnaposti("{} {:.2f}"));
  EXPECT_NE(segnaposti("{} {}"), segnaposti("{}"));
  EXPECT_EQ(segnaposti("{n} di {N}"), segnaposti("{N}: {n}"));
  EXPECT_NE(segnaposti("{n}"), segnaposti("{date}"));
}

TEST(I18nCatalogue, TellingEnglishRows) {
  const struct {
    const char* chiave;
    const char* inglese;
  } righe[] = {
      {"Annulla", "Undo"},
      {"Ripristina", "Redo"},
      {"Organizza pagine", "Organise pages"},
      {"Modifica e compila", "Edit and fill in"},
      {"Caselle", "Boxes"},
      {" Passo: ", " Pitch: "},
      {"Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» (codice fiscale)",
       "Box pitch: width of each box of the\n“Boxes” tool (tax code)"},
      {"Segnaposto: {n} numero pagina · {N} totale · {date} data odierna",
       "Placeholders: {n} page number · {N} total · {date} today’s date"},
      {" di {} ", " of {} "},
  };
  const Catalogo& en = TRADUZIONI().first().second;
  for (const auto& r : righe)
    EXPECT_EQ(en.voci.value(QString::fromUtf8(r.chiave)), QString::fromUtf8(r.inglese)) << r.chiave;
}

TEST(I18nCatalogue, NothingIsMissingInAnyLanguage) {
  for (const auto& [codice, nome] : LINGUE)
    if (codice != QLatin1String("it"))
      EXPECT_TRUE(mancanti(codice).isEmpty()) << codice.toStdString();
  // A language without a catalogue lacks every English key, in sorted order.
  const QStringList tutte = mancanti(QStringLiteral("xx"));
  EXPECT_EQ(tutte.size(), CHIAVI().size());
  EXPECT_TRUE(std::is_sorted(tutte.begin(), tutte.end()));
}
