#include "app/startup.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <shobjidl.h>
#endif

void startup_platform_identity() {
#ifdef Q_OS_WIN
  SetCurrentProcessExplicitAppUserModelID(L"Morvena.App.1");
#endif
}

// The font catalogue and the themes are not part of the build yet: nothing to register or
// apply, and Qt's default style stays.
void register_bundled_fonts() {}
void apply_application_style() {}
