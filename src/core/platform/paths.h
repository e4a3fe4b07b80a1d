// core/platform/ is what every other subsystem stands on: the failure kinds (errors.h), the
// data folder and error log (log.h), the program's own folders (this header), handing files
// to the system (shell_open.h) and the version (version.h).
//
// Folders the program finds its own files in.
#pragma once

#include <QString>

// The folder that holds the executable (and beside it "assets"). Works without a Qt
// application object (the CLI, the tests' early set-up) and from any thread.
QString app_dir();

// app_dir()/assets/<relative>.
QString asset_path(const QString& relative);
