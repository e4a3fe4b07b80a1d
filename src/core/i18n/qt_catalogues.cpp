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
const char* const QT_BUTTONS[] = {
    "OK",    "Save",        "Save All", "Open",      "Abort", "Retry", "Ignore",
    "Close", "Cancel",      "Discard",  "Help",      "Apply", "Reset", "Restore Defaults",
    "&Yes",  "Yes to &All", "&No",      "N&o to All"};

// The one translator installed by translate_qt_buttons.
std::unique_ptr<QTranslator> g_translator;

QString without_ampersands(QString s) { return s.remove(QLatin1Char('&')); }

// Loads `name`.qm from the first folder that has it; false when none does.
bool load_from_folders(QTranslator& translator, const QString& name, const QStringList& folders) {
  for (const QString& folder : folders) {
    const QString file = QDir(folder).filePath(name + QStringLiteral(".qm"));
    // An exact file, so that QTranslator's own fallback ("qtbase_pt" for "qtbase_pt_BR",
    // then "qtbase") never picks a different catalogue.
    if (QFileInfo(file).isFile() && translator.load(file))
      return true;
  }
  return false;
}

} // namespace

QStringList qt_translation_folders() {
  const QDir app(app_dir());
  const QStringList candidate = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      app.filePath(QStringLiteral("translations")),
      app.filePath(QStringLiteral("qt6/translations")),
  };
  QStringList folders;
  QStringList seen;
  for (const QString& c : candidate) {
    const QFileInfo info(c);
    if (c.isEmpty() || !info.isDir())
      continue;
    const QString canonical = info.canonicalFilePath();
    if (seen.contains(canonical))
      continue;
    seen.append(canonical);
    folders.append(c);
  }
  return folders;
}

QString qt_catalogue_name(const QString& code) {
  return QStringLiteral("qtbase_") + (code == QLatin1String("pt") ? QStringLiteral("pt_BR") : code);
}

const QSet<QString>& qt_button_texts() {
  static const QSet<QString> texts = [] {
    QSet<QString> out;
    for (const char* t : QT_BUTTONS)
      out.insert(without_ampersands(QString::fromLatin1(t)));
    const QStringList folders = qt_translation_folders();
    for (const auto& [code, name] : LANGUAGES) {
      QTranslator translator;
      if (!load_from_folders(translator, qt_catalogue_name(code), folders))
        continue;
      for (const char* t : QT_BUTTONS) {
        const QString translated = without_ampersands(translator.translate("QPlatformTheme", t));
        if (!translated.isEmpty())
          out.insert(translated);
      }
    }
    return out;
  }();
  return texts;
}

namespace {
// Qt posts the LanguageChange that rewrites its buttons to every window; deliver it now, so
// that whoever walks the widgets next reads Qt's final texts.
void deliver_language_change() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
} // namespace

bool translate_qt_buttons(QCoreApplication* app) {
  return translate_qt_buttons(app, qt_translation_folders());
}

bool translate_qt_buttons(QCoreApplication* app, const QStringList& folders) {
  if (g_translator) {
    if (app) {
      QCoreApplication::removeTranslator(g_translator.get());
      deliver_language_change();
    }
    g_translator.reset();
  }
  const QString code = language();
  if (code == QLatin1String("en"))
    return false;
  auto translator = std::make_unique<QTranslator>();
  if (!load_from_folders(*translator, qt_catalogue_name(code), folders)) {
    warn(QStringLiteral("traduzioni Qt per '") + code +
         QStringLiteral("' non trovate: i pulsanti standard resteranno in inglese (cercato in: ") +
         (folders.isEmpty() ? QStringLiteral("nessuna cartella")
                            : folders.join(QStringLiteral(", "))) +
         QStringLiteral(")"));
    return false;
  }
  if (!app || !QCoreApplication::installTranslator(translator.get()))
    return false;
  g_translator = std::move(translator);
  deliver_language_change();
  return true;
}
