/*
 * Looks up interface texts by their Italian wording in JSON catalogues embedded as Qt resources,
 * and also runs the lookup backwards. The first call that needs a catalogue loads them all into
 * one table set, checks it against the language list and adds an inverse map per catalogue; later
 * calls only read it. Beyond what is built on first use, the state is one atomic index, written by
 * set_language and read by the functions that work in the current language. A text already on
 * screen goes back to its key through the inverse maps or, if it holds filled-in values, through
 * patterns compiled from the templates, and from that key forward into the target language.
 */
#include "core/i18n/i18n.h"

#include "core/platform/errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

// Italian must stay at index 0: `tr` takes 0 to mean "return the text as it is", and set_language
// falls back to 0 for an unknown code.
const QList<QPair<QString, QString>> LANGUAGES = {
    {QStringLiteral("it"), QStringLiteral("Italiano")},
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("es"), QStringLiteral("Español")},
    {QStringLiteral("fr"), QStringLiteral("Français")},
    {QStringLiteral("de"), QStringLiteral("Deutsch")},
    {QStringLiteral("pt"), QStringLiteral("Português")},
    {QStringLiteral("nl"), QStringLiteral("Nederlands")},
    {QStringLiteral("pl"), QStringLiteral("Polski")},
};

const char* const ABOUT_TEXT =
    "<h3>Morvena {}</h3><p>Organizza pagine, compila moduli, firma, evidenzia, comprimi e "
    "proteggi i tuoi PDF.</p><p>Motore PDF: {} · Interfaccia: Qt</p><p>Componenti open "
    "source: menu «?» → Licenze open source.</p>";

namespace {

// The catalogue files compiled in as Qt resources, in catalogue order.
const char* const CATALOGUE_CODES[] = {"en", "es", "fr", "de", "pt", "nl", "pl"};

QByteArray read_resource(const QString& name) {
  QFile file(QStringLiteral(":/catalogues/") + name);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(QStringLiteral("catalogo mancante: ") + name);
  return file.readAll();
}

// Only the syntax is checked here. A root of the wrong kind is not an error: array() or object()
// in the callers then gives an empty container.
QJsonDocument read_json(const QString& name) {
  QJsonParseError failure{};
  const QJsonDocument doc = QJsonDocument::fromJson(read_resource(name), &failure);
  if (failure.error != QJsonParseError::NoError)
    throw MorvenaError(
        QStringLiteral("catalogo %1 non valido: %2").arg(name, failure.errorString()));
  return doc;
}

QStringList load_keys() {
  QStringList keys;
  for (const QJsonValue& v : read_json(QStringLiteral("keys.json")).array())
    keys.append(v.toString());
  return keys;
}

// A JSON object does not keep its order, so a catalogue's order is the key list's, with any
// entry outside the list after it in sorted order.
Catalogue load_catalogue(const QString& code, const QStringList& keys) {
  // A value that is not a JSON string is stored as an empty text, which the lookups treat as
  // untranslated.
  Catalogue cat;
  const QJsonObject obj = read_json(code + QStringLiteral(".json")).object();
  for (auto it = obj.begin(); it != obj.end(); ++it)
    cat.entries.insert(it.key(), it.value().toString());
  QSet<QString> listed;
  for (const QString& k : keys) {
    listed.insert(k);
    if (cat.entries.contains(k))
      cat.order.append(k);
  }
  QStringList outside;
  for (auto it = cat.entries.cbegin(); it != cat.entries.cend(); ++it)
    if (!listed.contains(it.key()))
      outside.append(it.key());
  // The hash is walked in arbitrary order, so without the sort the winner between two keys sharing
  // a translation could change from run to run.
  outside.sort();
  cat.order += outside;
  return cat;
}

// Filled once by tables() and constant afterwards, which is why references and pointers into it
// can be handed out.
struct Tables {
  QStringList keys;
  // The same keys as `keys`, for the quick membership test in key_of.
  QSet<QString> key_set;
  QList<QPair<QString, Catalogue>> catalogues;
  QList<QHash<QString, QString>> inverse; // same order as catalogues
};

QStringList codes_of(const QList<QPair<QString, QString>>& languages) {
  QStringList out;
  for (const auto& [code, name] : languages)
    out.append(code);
  return out;
}

// The local static is built by the first caller while other threads wait. If loading throws, it
// stays unbuilt and the next call tries again. Do not call this from another file's static
// initialiser: LANGUAGES may not be constructed yet.
const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    t.keys = load_keys();
    t.key_set = QSet<QString>(t.keys.begin(), t.keys.end());
    QStringList codes;
    for (const char* c : CATALOGUE_CODES) {
      const QString code = QString::fromLatin1(c);
      codes.append(code);
      t.catalogues.append({code, load_catalogue(code, t.keys)});
    }
    const QString failure = check_languages(codes_of(LANGUAGES), codes);
    if (!failure.isEmpty())
      throw MorvenaError(failure);
    for (const auto& [code, cat] : t.catalogues)
      t.inverse.append(reverse_map(cat));
    return t;
  }();
  return t;
}

// Index of the current language in LANGUAGES; an atomic so that `tr` can be read off the GUI
// thread.
std::atomic<int> g_language{0};

// Returns -1 for an unknown code; set_language and is_known_language both depend on that.
int language_index(const QString& code) {
  for (int i = 0; i < LANGUAGES.size(); ++i)
    if (LANGUAGES.at(i).first == code)
      return i;
  return -1;
}

// Null for "it", which has no catalogue, and for unknown codes; callers take null as "use the
// Italian". The loop binds by reference because the returned pointer must point into the tables,
// not at a copy.
const Catalogue* catalogue_of(const QString& code) {
  for (const auto& [c, cat] : tables().catalogues)
    if (c == code)
      return &cat;
  return nullptr;
}

} // namespace

const QList<QPair<QString, Catalogue>>& CATALOGUES() { return tables().catalogues; }

const QStringList& CATALOGUE_KEYS() { return tables().keys; }

// Only one kind of failure is reported per call, languages without a catalogue first. With
// languages it, en, es and catalogues en, xx the result names "es" and leaves out "xx".
QString check_languages(const QStringList& language_codes, const QStringList& catalogue_codes) {
  QStringList without_catalogue;
  for (const QString& c : language_codes)
    if (c != QLatin1String("it") && !catalogue_codes.contains(c))
      without_catalogue.append(c);
  QStringList without_entry;
  for (const QString& c : catalogue_codes)
    if (!language_codes.contains(c))
      without_entry.append(c);
  without_catalogue.sort();
  without_entry.sort();
  const QString comma = QStringLiteral(", ");
  if (!without_catalogue.isEmpty())
    return QStringLiteral("lingue senza dizionario: ") + without_catalogue.join(comma);
  if (!without_entry.isEmpty())
    return QStringLiteral("dizionari senza voce in LINGUE: ") + without_entry.join(comma);
  return {};
}

// Building the tables is the check, so a catalogue that cannot be opened or parsed throws from
// here too.
void verify_languages() { (void)tables(); }

// Plural keys are left out because their value holds all forms joined by "|", which is never shown
// whole; match_template finds those texts instead. Entries translated to themselves are caught by
// the key set in key_of.
QHash<QString, QString> reverse_map(const Catalogue& catalogue) {
  QHash<QString, QString> reverse;
  for (const QString& key : catalogue.order) {
    const QString text = catalogue.entries.value(key);
    if (text.isEmpty() || text == key || is_plural_key(key))
      continue;
    reverse.insert(text, key); // a later key overwrites an earlier one
  }
  return reverse;
}

// The index is always in range: it starts at 0 and set_language stores only positions found in
// LANGUAGES, or 0.
QString language() { return LANGUAGES.at(g_language.load()).first; }

// An unknown code gives -1, which max raises to 0, Italian.
void set_language(const QString& code) { g_language.store(std::max(0, language_index(code))); }

bool is_known_language(const QString& code) { return language_index(code) >= 0; }

QString language_name(const QString& code) {
  const int i = language_index(code);
  return i < 0 ? code : LANGUAGES.at(i).second;
}

// Only the part before the first separator counts, in any letter case: for "ja-JP", "PT_br" the
// first gives "ja", which is unknown, and the second gives "pt", which is returned.
QString language_from_preferences(const QStringList& preferred, const QString& fallback) {
  for (QString entry : preferred) {
    entry.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString code = entry.section(QLatin1Char('-'), 0, 0).toLower();
    if (is_known_language(code))
      return code;
  }
  return fallback;
}

QString system_language(const QString& fallback) {
  try {
    return language_from_preferences(QLocale::system().uiLanguages(), fallback);
  } catch (...) {
    return fallback;
  }
}

// Italian returns before the tables are touched. In another language the first call may have to
// load them, and can then throw MorvenaError.
QString tr(const QString& text) {
  const int i = g_language.load();
  if (i == 0)
    return text;
  const Catalogue* cat = catalogue_of(LANGUAGES.at(i).first);
  if (!cat)
    return text;
  const auto it = cat->entries.constFind(text);
  return (it == cat->entries.cend() || it->isEmpty()) ? text : *it;
}

namespace {

// The Italian key of a text written in any language, or nothing when no entry holds it.
std::optional<QString> key_of(const QString& text) {
  // The inverse maps come before the Italian keys, so a text that is both a translation and an
  // Italian key resolves to the key of the first catalogue that holds it.
  const Tables& t = tables();
  for (const QHash<QString, QString>& reverse : t.inverse) {
    const auto it = reverse.constFind(text);
    if (it != reverse.cend())
      return *it;
  }
  if (t.key_set.contains(text))
    return text;
  return std::nullopt;
}

} // namespace

// A text without a key serves as its own key, so translate_key's reading of "|" and "@@" applies
// to it as well.
QString translate_text(const QString& text, const QString& target) {
  return translate_key(key_of(text).value_or(text), target);
}

QString context_key(const QString& text, const QString& context) {
  return text + QStringLiteral("@@") + context;
}

QString key_text(const QString& key) {
  const qsizetype at = key.indexOf(QStringLiteral("@@"));
  return at < 0 ? key : key.left(at);
}

// When the composite key has no translation, the inner `tr` returns that key unchanged, so "@@" in
// the result is the sign of a miss. The bare Italian is then returned, not the translation of
// `text` without context, which may have the other meaning.
QString tr(const QString& text, const QString& context) {
  if (g_language.load() == 0)
    return text;
  const QString translated = tr(context_key(text, context));
  return translated.contains(QStringLiteral("@@")) ? text : translated;
}

bool is_plural_key(const QString& key) { return key.contains(QLatin1Char('|')); }

int plural_form_count(const QString& code) { return code == QLatin1String("pl") ? 3 : 2; }

// The sign is ignored. In Polish 22 ends in 2 and gives form 1, 12 falls in the 12-14 exception
// and gives 2, and 21 gives 2 because only exactly 1 is singular. Zero gives 0 in French and 1 in
// English.
int plural_form(const QString& code, qint64 count) {
  const qint64 n = count < 0 ? -count : count;
  if (code == QLatin1String("pl")) {
    if (n == 1)
      return 0;
    const qint64 last = n % 10, last_two = n % 100;
    return (last >= 2 && last <= 4 && !(last_two >= 12 && last_two <= 14)) ? 1 : 2;
  }
  if (code == QLatin1String("fr") || code == QLatin1String("pt"))
    return n <= 1 ? 0 : 1;
  return n == 1 ? 0 : 1;
}

namespace {

// "{}", "{:.0f}" and "{:.2f}": the placeholders filled in order.
const QRegularExpression& positional_placeholder() {
  static const QRegularExpression re(QStringLiteral(R"(\{(?::\.[02]f)?\})"));
  return re;
}

// The form of `count` in a "|"-separated value written in `code`; a value with fewer forms
// than the language needs gives its last one.
QString pick_form(const QString& value, const QString& code, qint64 count) {
  // split returns at least one element, so last() is valid even for an empty value. A Polish value
  // with only two forms and a count of 5 asks for form 2 and gets the second.
  const QStringList forms = value.split(QLatin1Char('|'));
  return forms.value(plural_form(code, count), forms.last());
}

// The catalogue value of `key` in `target`, or nothing (Italian, or no translation).
std::optional<QString> catalogue_value(const QString& key, const QString& target) {
  const Catalogue* cat = catalogue_of(target);
  if (!cat)
    return std::nullopt;
  // value() gives an empty string for an absent key, so absent and empty entries are both treated
  // as untranslated.
  const QString value = cat->entries.value(key);
  if (value.isEmpty())
    return std::nullopt;
  return value;
}

} // namespace

// The plural rule must belong to the language of the text in hand. For a count of 0 a French value
// uses its first form, but if the translation is missing the Italian rule picks "{} pagine" from
// "{} pagina|{} pagine".
QString tr_n(const QString& forms, qint64 count) {
  const QString code = language();
  if (const auto value = catalogue_value(forms, code))
    return pick_form(*value, code, count);
  return pick_form(forms, QStringLiteral("it"), count);
}

QString translate_key(const QString& key, const QString& target, const QStringList& values,
                      qint64 count) {
  QString text;
  if (const auto value = catalogue_value(key, target))
    text = is_plural_key(key) ? pick_form(*value, target, count) : *value;
  else
    text = is_plural_key(key) ? pick_form(key, QStringLiteral("it"), count) : key_text(key);
  // "{:.0f}" and "{:.2f}" take their value as it is: the values come formatted.
  qsizetype from = 0;
  for (const QString& v : values) {
    const QRegularExpressionMatch m = positional_placeholder().match(text, from);
    if (!m.hasMatch())
      break;
    text.replace(m.capturedStart(), m.capturedLength(), v);
    // The search resumes after the inserted value, so a value that itself contains "{}" is not
    // filled by the next one. In "3 di {}" the value "10" goes in at 5 and the search continues
    // from 7.
    from = m.capturedStart() + v.size();
  }
  return text;
}

namespace {

// One template of a language compiled for matching whole texts.
struct CompiledTemplate {
  QString key;
  // Anchored at both ends, with one capture group per placeholder in order.
  QRegularExpression pattern;
  int fixed_letters = 0;
  // Characters outside the placeholders; the rank by which templates are tried.
  int fixed_length = 0;
};

// Turns the text into an anchored pattern. "Pagina {} di {}" splits into "Pagina ", " di " and an
// empty tail: 11 fixed characters, 8 of them letters, so each placeholder becomes "(.+?)". Texts
// without a placeholder are skipped, as key_of already finds them whole.
void add_template(QList<CompiledTemplate>& out, const QString& key, const QString& text) {
  const QRegularExpression& ph = positional_placeholder();
  if (!text.contains(ph))
    return;
  QString pattern = QStringLiteral("^");
  int letters = 0, length = 0;
  qsizetype from = 0;
  QList<QString> fixed;
  for (auto it = ph.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    fixed.append(text.mid(from, m.capturedStart() - from));
    from = m.capturedEnd();
  }
  // The tail is added even when empty, so there is always one more fixed part than placeholders
  // and the loop below can put a group before every part but the first.
  fixed.append(text.mid(from));
  for (const QString& part : fixed) {
    length += part.size();
    for (const QChar c : part)
      letters += c.isLetter() ? 1 : 0;
  }
  // Few fixed letters: the values must be numbers, or any short label would match.
  const QString value =
      letters < 4 ? QStringLiteral(R"(([-+]?\d[\d.,]*))") : QStringLiteral("(.+?)");
  for (qsizetype i = 0; i < fixed.size(); ++i) {
    if (i > 0)
      pattern += value;
    // Escaped so that dots, brackets or question marks in the text match literally.
    pattern += QRegularExpression::escape(fixed.at(i));
  }
  pattern += QStringLiteral("$");
  CompiledTemplate t{key,
                     QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption),
                     letters, length};
  // A template without any fixed letter, such as "{} / {}", is dropped, as it would claim every
  // pair of numbers written that way.
  if (letters > 0)
    out.append(t);
}

// The templates of every language, the most fixed characters first. Built once.
const QHash<QString, QList<CompiledTemplate>>& compiled_templates() {
  static const QHash<QString, QList<CompiledTemplate>> all = [] {
    QHash<QString, QList<CompiledTemplate>> out;
    const Tables& t = tables();
    // Each plural form is compiled on its own under the shared key, so "1 pagina" and "3 pagine"
    // both lead back to the same entry.
    auto forms = [](const QString& key, const QString& value) {
      return is_plural_key(key) ? value.split(QLatin1Char('|')) : QStringList{value};
    };
    // Do not use this reference after the catalogue loop starts: out[code] inserts into the hash,
    // which may move its values.
    QList<CompiledTemplate>& italian = out[QStringLiteral("it")];
    for (const QString& key : t.keys)
      for (const QString& form : forms(key, key_text(key)))
        add_template(italian, key, form);
    for (const auto& [code, cat] : t.catalogues) {
      QList<CompiledTemplate>& list = out[code];
      for (const QString& key : cat.order)
        for (const QString& form : forms(key, cat.entries.value(key)))
          add_template(list, key, form);
    }
    // The first match wins, so the order matters: "Pagina 3 di 10" also fits "Pagina {}" with the
    // value "3 di 10", but "Pagina {} di {}" has 11 fixed characters against 7 and is tried first.
    // The stable sort keeps catalogue order among remaining ties.
    for (QList<CompiledTemplate>& list : out)
      // On a tie a plural key wins: it says more than an older key without its forms.
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.fixed_length != b.fixed_length)
          return a.fixed_length > b.fixed_length;
        return is_plural_key(a.key) && !is_plural_key(b.key);
      });
    return out;
  }();
  return all;
}

} // namespace

std::optional<TemplateMatch> match_template(const QString& text, const QString& code) {
  const auto it = compiled_templates().constFind(code);
  if (it == compiled_templates().cend())
    return std::nullopt;
  for (const CompiledTemplate& t : *it) {
    // The groups are lazy, so an ambiguous text splits at the earliest point that fits: "Pagina 1
    // di 2 di 3" read through "Pagina {} di {}" gives "1" and "2 di 3".
    const QRegularExpressionMatch m = t.pattern.match(text);
    if (!m.hasMatch())
      continue;
    TemplateMatch found{t.key, code, {}};
    // Blanks around a value belong to the text around it (German "95 %" read through the
    // Italian "{:.0f}%" must not carry its blank into another language).
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
      found.values.append(m.captured(i).trimmed());
    return found;
  }
  return std::nullopt;
}

QString translate_filled_text(const QString& text, const QString& target) {
  if (key_of(text))
    return translate_text(text, target);
  QStringList codes{QStringLiteral("it")};
  for (const auto& [code, cat] : CATALOGUES())
    codes.append(code);
  for (const QString& code : codes) {
    const auto found = match_template(text, code);
    if (!found)
      continue;
    QStringList values;
    // The plural follows the first value that parses as a whole number: "nota.pdf" and "3" give 3.
    // A value such as "2.5" does not parse and is passed over; with no whole number the count
    // stays 1.
    qint64 count = 1;
    bool counted = false;
    for (const QString& v : found->values) {
      values.append(translate_text(v, target));
      bool ok = false;
      const qint64 n = v.trimmed().toLongLong(&ok);
      if (ok && !counted) {
        count = n;
        counted = true;
      }
    }
    // Values go back in by position, so a translation must keep its placeholders in the same order
    // as the Italian key.
    return translate_key(found->key, target, values, count);
  }
  return text;
}

// A code without a catalogue, "it" included, gets every English key back.
QStringList missing_translations(const QString& code) {
  const Catalogue* english = catalogue_of(QStringLiteral("en"));
  const Catalogue* cat = catalogue_of(code);
  QStringList out;
  if (!english)
    return out;
  for (auto it = english->entries.cbegin(); it != english->entries.cend(); ++it)
    if (!cat || cat->entries.value(it.key()).isEmpty())
      out.append(it.key());
  out.sort();
  return out;
}

// Replaces plain "{}" only; formatted placeholders such as "{:.0f}" are filled by translate_key.
QString fill(QString text, const QStringList& values) {
  qsizetype from = 0;
  for (const QString& v : values) {
    const qsizetype at = text.indexOf(QStringLiteral("{}"), from);
    if (at < 0)
      break;
    text.replace(at, 2, v);
    from = at + v.size(); // a value that itself holds "{}" is not filled again
  }
  return text;
}

QString long_date_time(const QDateTime& when) {
  // The language's long date without the day of the week, then its short time.
  const QLocale locale(language());
  // Four "d" are Qt's code for the full weekday name. The commas and blanks after it go too, so
  // "dddd, d MMMM yyyy" becomes "d MMMM yyyy".
  static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*"));
  const QString format = locale.dateFormat(QLocale::LongFormat).remove(weekday).trimmed();
  return locale.toString(when.date(), format) + QStringLiteral(", ") +
         locale.toString(when.time(), QLocale::ShortFormat);
}

QString short_date(const QDate& day) {
  const QLocale locale(language());
  // The "yyyy" test is needed because replace changes every "yy": "dd/MM/yy" correctly becomes
  // "dd/MM/yyyy", but a year already in full would grow to eight letters.
  QString format = locale.dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return locale.toString(day, format);
}
