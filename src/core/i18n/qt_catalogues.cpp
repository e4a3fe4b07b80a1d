// Qt's own catalogues, which translate the standard buttons Qt draws (OK, Cancel, Yes…).
#include "core/i18n/i18n.h"

#include "core/platform/log.h"
#include "core/platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Qt's standard button texts in Qt's source wording.
const char* const PULSANTI_QT[] = {
    "OK",    "Save",        "Save All", "Open",      "Abort", "Retry", "Ignore",
    "Close", "Cancel",      "Discard",  "Help",      "Apply", "Reset", "Restore Defaults",
    "&Yes",  "Yes to &All", "&No",      "N&o to All"};

// The one translator installed by traduci_pulsanti_qt.
std::unique_ptr<QTranslator> g_traduttore;

QString senza_e_commerciale(QString s) { return s.remove(QLatin1Char('&')); }

// Loads `nome`.qm from the first folder that has it; false when none does.
bool carica_da_cartelle(QTranslator& traduttore, const QString& nome, const QStringList& cartelle) {
  for (const QString& cartella : cartelle) {
    const QString file = QDir(cartella).filePath(nome + QStringLiteral(".qm"));
    // An exact file, so that QTranslator's own fallback ("qtbase_pt" for "qtbase_pt_BR",
    // then "qtbase") never picks a different catalogue.
    if (QFileInfo(file).isFile() && traduttore.load(file))
      return true;
  }
  return false;
}

} // namespace

QStringList cartelle_traduzioni_qt() {
  const QDir app(app_dir());
  const QStringList candidate = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      app.filePath(QStringLiteral("translations")),
      app.filePath(QStringLiteral("qt6/translations")),
  };
  QStringList cartelle;
  QStringList viste;
  for (const QString& c : candidate) {
    const QFileInfo info(c);
    if (c.isEmpty() || !info.isDir())
      continue;
    const QString canonica = info.canonicalFilePath();
    if (viste.contains(canonica))
      continue;
    viste.append(canonica);
    cartelle.append(c);
  }
  return cartelle;
}

QString nome_catalogo_qt(const QString& codice) {
  return QStringLiteral("qtbase_") +
         (codice == QLatin1String("pt") ? QStringLiteral("pt_BR") : codice);
}

const QSet<QString>& testi_pulsanti_qt() {
  static const QSet<QString> testi = [] {
    QSet<QString> out;
    for (const char* t : PULSANTI_QT)
      out.insert(senza_e_commerciale(QString::fromLatin1(t)));
    const QStringList cartelle = cartelle_traduzioni_qt();
    for (const auto& [codice, nome] : LINGUE) {
      QTranslator traduttore;
      if (!carica_da_cartelle(traduttore, nome_catalogo_qt(codice), cartelle))
        continue;
      for (const char* t : PULSANTI_QT) {
        const QString tradotto = senza_e_commerciale(traduttore.translate("QPlatformTheme", t));
        if (!tradotto.isEmpty())
          out.insert(tradotto);
      }
    }
    return out;
  }();
  return testi;
}

namespace {
// Qt posts the LanguageChange that rewrites its buttons to every window; deliver it now, so
// that whoever walks the widgets next reads Qt's final texts.
void consegna_cambio_lingua() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
} // namespace

bool traduci_pulsanti_qt(QCoreApplication* app) {
  return traduci_pulsanti_qt(app, cartelle_traduzioni_qt());
}

bool traduci_pulsanti_qt(QCoreApplication* app, const QStringList& cartelle) {
  if (g_traduttore) {
    if (app) {
      QCoreApplication::removeTranslator(g_traduttore.get());
      consegna_cambio_lingua();
    }
    g_traduttore.reset();
  }
  const QString codice = lingua();
  if (codice == QLatin1String("en"))
    return false;
  auto traduttore = std::make_unique<QTranslator>();
  if (!carica_da_cartelle(*traduttore, nome_catalogo_qt(codice), cartelle)) {
    warn(QStringLiteral("traduzioni Qt per '") + codice +
         QStringLiteral("' non trovate: i pulsanti standard resteranno in inglese (cercato in: ") +
         (cartelle.isEmpty() ? QStringLiteral("nessuna cartella")
                             : cartelle.join(QStringLiteral(", "))) +
         QStringLiteral(")"));
    return false;
  }
  if (!app || !QCoreApplication::installTranslator(traduttore.get()))
    return false;
  g_traduttore = std::move(traduttore);
  consegna_cambio_lingua();
  return true;
}
