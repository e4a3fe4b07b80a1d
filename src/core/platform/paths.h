// Folders the program finds its own files in.
#pragma once

#include <QString>

// The folder that holds the executable (and beside it "assets"). Works without a Qt
// application object (the CLI, the tests' early set-up) and from any thread.
QString app_dir();

// app_dir()/assets/<relative>.
QString asset_path(const QString& relative);
