#include "core/i18n/i18n.h"

#include "core/platform/errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <atomic>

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
  outside.sort();
  cat.order += outside;
  return cat;
}

struct Tables {
  QStringList keys;
  QList<QPair<QString, Catalogue>> catalogues;
  QList<QHash<QString, QString>> inverse; // same order as catalogues
};

QStringList codes_of(const QList<QPair<QString, QString>>& languages) {
  QStringList out;
  for (const auto& [code, name] : languages)
    out.append(code);
  return out;
}

const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    t.keys = load_keys();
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

int language_index(const QString& code) {
  for (int i = 0; i < LANGUAGES.size(); ++i)
    if (LANGUAGES.at(i).first == code)
      return i;
  return -1;
}

const Catalogue* catalogue_of(const QString& code) {
  for (const auto& [c, cat] : tables().catalogues)
    if (c == code)
      return &cat;
  return nullptr;
}

} // namespace

const QList<QPair<QString, Catalogue>>& CATALOGUES() { return tables().catalogues; }

const QStringList& CATALOGUE_KEYS() { return tables().keys; }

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

void verify_languages() { (void)tables(); }

QHash<QString, QString> reverse_map(const Catalogue& catalogue) {
  QHash<QString, QString> reverse;
  for (const QString& key : catalogue.order) {
    const QString text = catalogue.entries.value(key);
    if (text.isEmpty() || text == key)
      continue;
    reverse.insert(text, key); // a later key overwrites an earlier one
  }
  return reverse;
}

QString language() { return LANGUAGES.at(g_language.load()).first; }

void set_language(const QString& code) { g_language.store(std::max(0, language_index(code))); }

bool is_known_language(const QString& code) { return language_index(code) >= 0; }

QString language_name(const QString& code) {
  const int i = language_index(code);
  return i < 0 ? code : LANGUAGES.at(i).second;
}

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

QString translate_text(const QString& text, const QString& target) {
  const Tables& t = tables();
  QString key = text;
  for (const QHash<QString, QString>& reverse : t.inverse) {
    const auto it = reverse.constFind(text);
    if (it != reverse.cend()) {
      key = *it;
      break;
    }
  }
  if (target == QLatin1String("it"))
    return key;
  const Catalogue* cat = catalogue_of(target);
  if (!cat)
    return key;
  const QString translated = cat->entries.value(key);
  return translated.isEmpty() ? key : translated;
}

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
