// Test set-up shared by every test binary: a temporary HOME and APPDATA, Qt's test mode for
// standard paths, and the offscreen platform.
#pragma once

#include <QString>

namespace testenv {
// Called first thing in main(), before any Qt object exists.
void make_hermetic();
// The temporary folder standing in for HOME/APPDATA during this run.
QString temp_home();
} // namespace testenv
