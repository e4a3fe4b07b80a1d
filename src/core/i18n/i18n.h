// core/i18n/ translates the interface: `tr` keyed by the Italian text, the catalogues
// compiled in from catalogues/*.json, Qt's own catalogues and the placeholder filler.
//
// Run-time translation keyed by the Italian text.
//
// The interface is written in Italian and the Italian text is the lookup key: a missing
// translation leaves the Italian, never an empty string or an identifier. Seven catalogues
// (compiled into the program from src/core/i18n/catalogues/*.json) cover the other languages. All
// state here (current language, the installed Qt translator) is process-wide and meant for the GUI
// thread; `tr` may also be read from other threads while no switch is running.
#pragma once

#include <QDateTime>

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

// One translation catalogue: Italian key -> translated text, plus the order of its entries
// (the key list's order), which decides who wins in the reverse map.
struct Catalogue {
  QHash<QString, QString> entries;
  QStringList order;
};

// Code -> the language's own name, in the order of the language menu ("it" first).
extern const QList<QPair<QString, QString>> LANGUAGES;

// Code -> catalogue, in the order en, es, fr, de, pt, nl, pl. Loaded once on first use and
// checked against LANGUAGES (see verify_languages); throws MorvenaError when that check fails.
const QList<QPair<QString, Catalogue>>& CATALOGUES();

// The catalogue keys in catalogue order (the Italian texts that have translations).
const QStringList& CATALOGUE_KEYS();

// Rich-text template of the About box: "{}" for the version, then "{}" for the engine name.
extern const char* const ABOUT_TEXT;

// The start-up consistency rule: every code of LANGUAGES but "it" has a catalogue and every
// catalogue has an entry in LANGUAGES. Returns the failure text ("lingue senza dizionario: …" or
// "dizionari senza voce in LINGUE: …" with the sorted offending codes), empty when consistent.
QString check_languages(const QStringList& language_codes, const QStringList& catalogue_codes);
// Applies the rule to the built-in tables; throws MorvenaError with that text on violation.
void verify_languages();

// Translated text -> Italian key for one catalogue, leaving out entries translated to
// themselves; when two keys share a translation the later one in catalogue order wins.
QHash<QString, QString> reverse_map(const Catalogue& catalogue);

// The current interface language, "it" until set_language says otherwise.
QString language();
// Sets the current language; an unknown code sets "it". Redraws nothing.
void set_language(const QString& code);
// True for a code of LANGUAGES.
bool is_known_language(const QString& code);
// The name of a code in LANGUAGES (the code itself when unknown).
QString language_name(const QString& code);

// Dates as the speakers of the current interface language write them (whatever the system's
// own locale): a day with the month's name and the time ("3 gennaio 2027, 11:00", "3. Januar
// 2027, 11:00"), and a short
// date with the year in full ("03/01/2027", "1/3/2027", "03.01.2027").
QString long_date_time(const QDateTime& when);
QString short_date(const QDate& day);

// The first of the user's preferred interface languages (QLocale::system().uiLanguages())
// that is a code of LANGUAGES, or `fallback` when none is.
QString system_language(const QString& fallback = QStringLiteral("en"));
// The same rule over an explicit list of language tags ("es-MX", "en_US", "pt-BR", …).
QString language_from_preferences(const QStringList& preferred,
                                  const QString& fallback = QStringLiteral("en"));

// Returns the translation of `text` in the current interface language; the key is the
// Italian text itself, and a missing translation (or Italian) returns the text unchanged.
QString tr(const QString& text);
inline QString tr(const char* text) { return tr(QString::fromUtf8(text)); }

// An Italian text with two meanings ("Annulla" is Undo and Cancel) has one key per meaning
// beyond the first: the text, "@@" and a short context ("Annulla@@cancel"). The Italian text
// shown is the key without its context.
QString context_key(const QString& text, const QString& context);
// The Italian text a key shows: the key without "@@" and its context.
QString key_text(const QString& key);
// The translation of `text` in `context` (Italian: `text` itself).
QString tr(const QString& text, const QString& context);
inline QString tr(const char* text, const char* context) {
  return tr(QString::fromUtf8(text), QString::fromUtf8(context));
}

// Plural keys hold the Italian forms separated by "|" ("{} pagina|{} pagine"); each
// translation holds its language's forms the same way: two for every language but Polish,
// which has three (one, few, many).
bool is_plural_key(const QString& key);
// How many plural forms the catalogue of `code` writes ("it" included).
int plural_form_count(const QString& code);
// Which form of `code` a count takes: 0 for the singular; French and Brazilian Portuguese
// also use it for 0; Polish uses 1 for 2-4, 22-24… (not 12-14) and 2 for the rest.
int plural_form(const QString& code, qint64 count);
// The form of the plural key `forms` that `count` takes in the current language, placeholders
// left for `fill`. A missing translation gives the Italian form.
QString tr_n(const QString& forms, qint64 count);
inline QString tr_n(const char* forms, qint64 count) {
  return tr_n(QString::fromUtf8(forms), count);
}

// A key's text in `target` ("it": key_text), placeholders filled with `values`; a plural key
// takes the form of `count`. A missing translation gives the Italian.
QString translate_key(const QString& key, const QString& target, const QStringList& values = {},
                      qint64 count = 1);

// A text built from a template of the catalogue: the key and the values in its placeholders.
struct TemplateMatch {
  QString key;
  QString language; // the language the text was written in
  QStringList values;
};
// Finds the template of `code`'s texts (the Italian keys for "it") that `text` fills whole;
// the template with the most fixed characters wins. Templates whose fixed part has fewer than
// four letters (" di {} ") only match numbers in their placeholders, so that a file name such
// as "Foto di Mario" is no template text. Positional placeholders only ("{}", "{:.0f}",
// "{:.2f}"); the named ones are fixed text.
std::optional<TemplateMatch> match_template(const QString& text, const QString& code);

// Translates a text written in any of the eight languages into `target`, always through the
// Italian key: the reverse maps are searched in catalogue order, a text found in none is taken
// as Italian. A missing target translation returns the Italian key.
QString translate_text(const QString& text, const QString& target);
// The same, and a text that no entry holds whole but that fills a template (match_template,
// Italian first, then catalogue order) is rebuilt from the target's template, each value
// translated by translate_text and a plural taking the form of its first number. Status
// messages and labels built from templates follow a language switch this way.
QString translate_filled_text(const QString& text, const QString& target);

// Keys of the English catalogue with no (or an empty) translation in `code`, sorted.
QStringList missing_translations(const QString& code = QStringLiteral("en"));

// Folders searched for Qt's own "qtbase_xx" catalogues: Qt's translations path, then the
// "translations" folders of the installation; duplicates and missing folders dropped.
QStringList qt_translation_folders();
// "qtbase_" + code, "qtbase_pt_BR" for Portuguese.
QString qt_catalogue_name(const QString& code);

// Qt's standard button texts ("OK", "Cancel", "&Yes", …) with "&" removed, in English and in
// every language whose Qt catalogue loads. Computed once and cached. GUI thread.
const QSet<QString>& qt_button_texts();

// Aligns the texts of Qt's own buttons with the current language: removes the translator
// installed by the previous call, then (unless the language is English, Qt's source language)
// installs the language's Qt catalogue. Returns true when a Qt catalogue is now in use. A
// missing catalogue is logged with `warn`. GUI thread; `app` is the running application.
bool translate_qt_buttons(QCoreApplication* app);
// The same, searching only `folders` (tests, and installations that know their folders).
bool translate_qt_buttons(QCoreApplication* app, const QStringList& folders);

// Fills the positional "{}" placeholders of a (translated) template in order; extra values
// are ignored, missing ones leave their "{}".
QString fill(QString text, const QStringList& values);
