// The catalogues: one key set for all, placeholders and menu mnemonics kept in every language.
#include "core/i18n/i18n.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A set drops the order, which suits the search for missing and extra keys; the order is compared
// separately through Catalogue::order.
QSet<QString> keys_of(const Catalogue& c) {
  QSet<QString> out;
  for (auto it = c.entries.cbegin(); it != c.entries.cend(); ++it)
    out.insert(it.key());
  return out;
}

// Positional placeholders ("{}", "{:.0f}", …) in order, named ones ("{n}", "{date}") sorted.
struct Placeholders {
  // Order matters here because fill() hands out its values from left to right: swapped
  // placeholders would show the values in the wrong places.
  QStringList positional;
  // Sorted, since a named placeholder is found by its name and a translation may move it within
  // the sentence.
  QStringList named;
  bool operator==(const Placeholders&) const = default;
};

Placeholders placeholders(const QString& s) {
  // Matches a pair of braces with no brace inside. It is static so that the pattern is compiled
  // once, as the function runs for every form of every key.
  static const QRegularExpression re(QStringLiteral("\\{[^{}]*\\}"));
  Placeholders out;
  for (const QRegularExpressionMatch& m : re.globalMatch(s)) {
    const QString p = m.captured();
    // Removes the braces and looks at the part before a colon: "{:.0f}" leaves nothing there and
    // is positional, "{n}" leaves "n" and is named. The stored text keeps its format, so "{:.2f}"
    // and "{}" do not compare equal.
    if (p.mid(1, p.size() - 2).section(QLatin1Char(':'), 0, 0).isEmpty())
      out.positional.append(p);
    else
      out.named.append(p);
  }
  out.named.sort();
  return out;
}

// In Qt "&&" is a literal ampersand and a single "&" marks the shortcut letter. The pairs are
// removed first, so "A && &B" counts as 1. The string is taken by value because remove() changes
// it.
int mnemonics(QString s) { return int(s.remove(QStringLiteral("&&")).count(QLatin1Char('&'))); }

} // namespace

TEST(I18nCatalogue, KeyListHasNoDuplicatesAndHoldsTheAboutTemplate) {
  const QStringList& keys = CATALOGUE_KEYS();
  EXPECT_GE(keys.size(), 339); // the key list, and the texts added at its end since
  // A duplicate would vanish in the set and make it smaller than the list.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_TRUE(keys.contains(QString::fromUtf8(ABOUT_TEXT)));
  // Samples that are easy to damage when the list is edited: a mnemonic, outer blanks, a format, a
  // line break and quotation marks.
  for (const char* k : {"&File", " Passo: ", " di {} ", "Zoom {:.0f}%", "parte1.pdf",
                        "Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» "
                        "(codice fiscale)"})
    EXPECT_TRUE(keys.contains(QString::fromUtf8(k))) << k;
}

TEST(I18nCatalogue, EveryCatalogueHasExactlyTheKeySetInOrder) {
  const QStringList& keys = CATALOGUE_KEYS();
  const QSet<QString> expected_keys(keys.begin(), keys.end());
  QStringList codes;
  for (const auto& [code, cat] : CATALOGUES()) {
    codes.append(code);
    const QSet<QString> found = keys_of(cat);
    // The difference is taken in both directions and each key is reported by itself, so one run
    // names everything that is missing or left over.
    for (const QString& k : expected_keys - found)
      ADD_FAILURE() << code.toStdString() << " lacks " << k.toStdString();
    for (const QString& k : found - expected_keys)
      ADD_FAILURE() << code.toStdString() << " has extra " << k.toStdString();
    EXPECT_EQ(cat.order, keys) << code.toStdString();
  }
  // Italian has no catalogue, because the keys are the Italian texts themselves.
  EXPECT_EQ(codes, (QStringList{"en", "es", "fr", "de", "pt", "nl", "pl"}));
}

TEST(I18nCatalogue, TranslationsKeepPlaceholdersMnemonicsAndOuterBlanks) {
  for (const auto& [code, cat] : CATALOGUES()) {
    for (const QString& k : CATALOGUE_KEYS()) {
      // value() gives an empty string for a key that is missing, and the assertion below then
      // stops with the context.
      const QString v = cat.entries.value(k);
      const std::string ctx =
          code.toStdString() + ": " + k.toStdString() + " -> " + v.toStdString();
      ASSERT_FALSE(v.trimmed().isEmpty()) << ctx;
      // A plural key is checked form by form: the singular against the Italian singular,
      // every further form against the Italian plural.
      const QStringList italian = is_plural_key(k) ? k.split('|') : QStringList{key_text(k)};
      const QStringList forms = is_plural_key(k) ? v.split('|') : QStringList{v};
      if (is_plural_key(k)) {
        ASSERT_EQ(italian.size(), 2) << ctx;
        ASSERT_EQ(forms.size(), plural_form_count(code)) << ctx;
      }
      for (int i = 0; i < forms.size(); ++i) {
        // The index is held at the last Italian form. Polish has three forms and Italian two, so
        // forms 0, 1 and 2 are compared with 0, 1 and 1.
        const QString& ki = italian.at(std::min(i, int(italian.size()) - 1));
        const QString& vi = forms.at(i);
        EXPECT_EQ(placeholders(vi), placeholders(ki)) << ctx;
        EXPECT_EQ(mnemonics(vi), mnemonics(ki)) << ctx;
        // Texts such as " di {} " carry blanks at their ends that are part of the layout, so a
        // translation has to keep them.
        EXPECT_EQ(vi.startsWith(QLatin1Char(' ')), ki.startsWith(QLatin1Char(' '))) << ctx;
        EXPECT_EQ(vi.endsWith(QLatin1Char(' ')), ki.endsWith(QLatin1Char(' '))) << ctx;
      }
    }
  }
}

TEST(I18nCatalogue, PlaceholderCheckSeesKindsOrderAndNames) {
  // The checker itself must tell these apart, or the test above proves nothing.
  EXPECT_NE(placeholders("{:.2f} {}"), placeholders("{} {:.2f}"));
  EXPECT_NE(placeholders("{} {}"), placeholders("{}"));
  // The surrounding words and the order differ, but the names are the same, so the two count as
  // equal.
  EXPECT_EQ(placeholders("{n} di {N}"), placeholders("{N}: {n}"));
  EXPECT_NE(placeholders("{n}"), placeholders("{date}"));
}

TEST(I18nCatalogue, TellingEnglishRows) {
  const struct {
    const char* key;
    const char* english;
  } rows[] = {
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
  // Relies on English being the first catalogue, an order that the test of the key sets checks.
  const Catalogue& en = CATALOGUES().first().second;
  for (const auto& r : rows)
    EXPECT_EQ(en.entries.value(QString::fromUtf8(r.key)), QString::fromUtf8(r.english)) << r.key;
}

TEST(I18nCatalogue, NothingIsMissingInAnyLanguage) {
  for (const auto& [code, name] : LANGUAGES)
    if (code != QLatin1String("it"))
      EXPECT_TRUE(missing_translations(code).isEmpty()) << code.toStdString();
  // A language without a catalogue lacks every English key, in sorted order.
  const QStringList all = missing_translations(QStringLiteral("xx"));
  // An unknown code is treated as a language with nothing translated, so the result is as long as
  // the key list.
  EXPECT_EQ(all.size(), CATALOGUE_KEYS().size());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}
