#include "app/startup.h"

#include "core/fonts/font_catalogue.h"
#include "core/platform/log.h"
#include "core/platform/paths.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QSet>

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h, which it needs
#include <shobjidl.h>
#endif

void startup_platform_identity() {
#ifdef Q_OS_WIN
  SetCurrentProcessExplicitAppUserModelID(L"Morvena.App.1");
#endif
}

// The fallback families ("Liberation Sans", "Carlito"...) resolve in the editor only once
// their files are known to Qt; system files are already known to the platform.
void register_bundled_fonts() {
  QSet<QString> done;
  for (const auto& [key, entry] : FONTS().rows()) {
    if (!entry.bundled || done.contains(entry.file))
      continue;
    done.insert(entry.file);
    if (QFontDatabase::addApplicationFont(entry.file) < 0)
      warn(QStringLiteral("Carattere non registrato: %1").arg(entry.file));
  }
}

void apply_application_style() { theme::apply_style(qobject_cast<QApplication*>(qApp)); }

void apply_application_icon() {
  // A packaged "app.ico" (the Windows build's) wins; otherwise the icon is painted from the
  // drawing of assets/morvena.svg, which needs no SVG reader at run time.
  const QString ico = asset_path(QStringLiteral("app.ico"));
  QApplication::setWindowIcon(QFileInfo::exists(ico) ? QIcon(ico) : theme::app_icon());
}
