#include "app/startup.h"

#include "ui/theme.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shobjidl.h>
#endif

void startup_platform_identity() {
#ifdef Q_OS_WIN
  SetCurrentProcessExplicitAppUserModelID(L"Morvena.App.1");
#endif
}

// The font catalogue is not part of the build yet: nothing to register.
void register_bundled_fonts() {}

void apply_application_style() { theme::apply_style(qobject_cast<QApplication*>(qApp)); }
