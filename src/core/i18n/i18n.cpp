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

const QList<QPair<QString, QString>> LINGUE = {
    {QStringLiteral("it"), QStringLiteral("Italiano")},
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("es"), QStringLiteral("Español")},
    {QStringLiteral("fr"), QStringLiteral("Français")},
    {QStringLiteral("de"), QStringLiteral("Deutsch")},
    {QStringLiteral("pt"), QStringLiteral("Português")},
    {QStringLiteral("nl"), QStringLiteral("Nederlands")},
    {QStringLiteral("pl"), QStringLiteral("Polski")},
};

const char* const TESTO_INFORMAZIONI =
    "<h3>Morvena {}</h3><p>Organizza pagine, compila moduli, firma, evidenzia, comprimi e "
    "proteggi i tuoi PDF.</p><p>Motore PDF: {} · Interfaccia: Qt</p><p>Componenti open "
    "source: menu «?» → Licenze open source.</p>";

namespace {

// The catalogue files compiled in as Qt resources, in catalogue order.
const char* const CODICI_DIZIONARI[] = {"en", "es", "fr", "de", "pt", "nl", "pl"};

QByteArray leggi_risorsa(const QString& nome) {
  QFile file(QStringLiteral(":/catalogues/") + nome);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(QStringLiteral("catalogo mancante: ") + nome);
  return file.readAll();
}

QJsonDocument leggi_json(const QString& nome) {
  QJsonParseError errore{};
  const QJsonDocument doc = QJsonDocument::fromJson(leggi_risorsa(nome), &errore);
  if (errore.error != QJsonParseError::NoError)
    throw MorvenaError(
        QStringLiteral("catalogo %1 non valido: %2").arg(nome, errore.errorString()));
  return doc;
}

QStringList carica_chiavi() {
  QStringList chiavi;
  for (const QJsonValue& v : leggi_json(QStringLiteral("keys.json")).array())
    chiavi.append(v.toString());
  return chiavi;
}

// A JSON object does not keep its order, so a catalogue's order is the key list's, with any
// entry outside the list after it in sorted order.
Catalogo carica_catalogo(const QString& codice, const QStringList& chiavi) {
  Catalogo cat;
  const QJsonObject obj = leggi_json(codice + QStringLiteral(".json")).object();
  for (auto it = obj.begin(); it != obj.end(); ++it)
    cat.voci.insert(it.key(), it.value().toString());
  QSet<QString> nella_lista;
  for (const QString& k : chiavi) {
    nella_lista.insert(k);
    if (cat.voci.contains(k))
      cat.ordine.append(k);
  }
  QStringList fuori;
  for (auto it = cat.voci.cbegin(); it != cat.voci.cend(); ++it)
    if (!nella_lista.contains(it.key()))
      fuori.append(it.key());
  fuori.sort();
  cat.ordine += fuori;
  return cat;
}

struct Tabelle {
  QStringList chiavi;
  QList<QPair<QString, Catalogo>> dizionari;
  QList<QHash<QString, QString>> inverse; // same order as dizionari
};

QStringList codici_di(const QList<QPair<QString, QString>>& lingue) {
  QStringList out;
  for (const auto& [codice, nome] : lingue)
    out.append(codice);
  return out;
}

const Tabelle& tabelle() {
  static const Tabelle t = [] {
    Tabelle t;
    t.chiavi = carica_chiavi();
    QStringList codici;
    for (const char* c : CODICI_DIZIONARI) {
      const QString codice = QString::fromLatin1(c);
      codici.append(codice);
      t.dizionari.append({codice, carica_catalogo(codice, t.chiavi)});
    }
    const QString errore = controlla_lingue(codici_di(LINGUE), codici);
    if (!errore.isEmpty())
      throw MorvenaError(errore);
    for (const auto& [codice, cat] : t.dizionari)
      t.inverse.append(mappa_inversa(cat));
    return t;
  }();
  return t;
}

// Index of the current language in LINGUE; an atomic so that `tr` can be read off the GUI
// thread.
std::atomic<int> g_lingua{0};

int indice_lingua(const QString& codice) {
  for (int i = 0; i < LINGUE.size(); ++i)
    if (LINGUE.at(i).first == codice)
      return i;
  return -1;
}

const Catalogo* catalogo_di(const QString& codice) {
  for (const auto& [c, cat] : tabelle().dizionari)
    if (c == codice)
      return &cat;
  return nullptr;
}

} // namespace

const QList<QPair<QString, Catalogo>>& TRADUZIONI() { return tabelle().dizionari; }

const QStringList& CHIAVI() { return tabelle().chiavi; }

QString controlla_lingue(const QStringList& codici_lingue, const QStringList& codici_dizionari) {
  QStringList senza_dizionario;
  for (const QString& c : codici_lingue)
    if (c != QLatin1String("it") && !codici_dizionari.contains(c))
      senza_dizionario.append(c);
  QStringList senza_voce;
  for (const QString& c : codici_dizionari)
    if (!codici_lingue.contains(c))
      senza_voce.append(c);
  senza_dizionario.sort();
  senza_voce.sort();
  const QString virgola = QStringLiteral(", ");
  if (!senza_dizionario.isEmpty())
    return QStringLiteral("lingue senza dizionario: ") + senza_dizionario.join(virgola);
  if (!senza_voce.isEmpty())
    return QStringLiteral("dizionari senza voce in LINGUE: ") + senza_voce.join(virgola);
  return {};
}

void verifica_lingue() { (void)tabelle(); }

QHash<QString, QString> mappa_inversa(const Catalogo& catalogo) {
  QHash<QString, QString> inversa;
  for (const QString& chiave : catalogo.ordine) {
    const QString testo = catalogo.voci.value(chiave);
    if (testo.isEmpty() || testo == chiave)
      continue;
    inversa.insert(testo, chiave); // a later key overwrites an earlier one
  }
  return inversa;
}

QString lingua() { return LINGUE.at(g_lingua.load()).first; }

void imposta_lingua(const QString& codice) { g_lingua.store(std::max(0, indice_lingua(codice))); }

bool lingua_nota(const QString& codice) { return indice_lingua(codice) >= 0; }

QString nome_lingua(const QString& codice) {
  const int i = indice_lingua(codice);
  return i < 0 ? codice : LINGUE.at(i).second;
}

QString lingua_da_preferenze(const QStringList& preferite, const QString& ripiego) {
  for (QString voce : preferite) {
    voce.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString codice = voce.section(QLatin1Char('-'), 0, 0).toLower();
    if (lingua_nota(codice))
      return codice;
  }
  return ripiego;
}

QString lingua_di_sistema(const QString& ripiego) {
  try {
    return lingua_da_preferenze(QLocale::system().uiLanguages(), ripiego);
  } catch (...) {
    return ripiego;
  }
}

QString tr(const QString& text) {
  const int i = g_lingua.load();
  if (i == 0)
    return text;
  const Catalogo* cat = catalogo_di(LINGUE.at(i).first);
  if (!cat)
    return text;
  const auto it = cat->voci.constFind(text);
  return (it == cat->voci.cend() || it->isEmpty()) ? text : *it;
}

QString traduci(const QString& text, const QString& target) {
  const Tabelle& t = tabelle();
  QString chiave = text;
  for (const QHash<QString, QString>& inversa : t.inverse) {
    const auto it = inversa.constFind(text);
    if (it != inversa.cend()) {
      chiave = *it;
      break;
    }
  }
  if (target == QLatin1String("it"))
    return chiave;
  const Catalogo* cat = catalogo_di(target);
  if (!cat)
    return chiave;
  const QString tradotto = cat->voci.value(chiave);
  return tradotto.isEmpty() ? chiave : tradotto;
}

QStringList mancanti(const QString& codice) {
  const Catalogo* inglese = catalogo_di(QStringLiteral("en"));
  const Catalogo* cat = catalogo_di(codice);
  QStringList out;
  if (!inglese)
    return out;
  for (auto it = inglese->voci.cbegin(); it != inglese->voci.cend(); ++it)
    if (!cat || cat->voci.value(it.key()).isEmpty())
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
