#pragma once

#include <functional>

// The start-up sequence: data folder, Qt application, fonts, style, icon, main window, the
// file named on the command line, then the event loop. Returns the loop's exit code, or 1
// when a step after the application's creation failed (reported with the error box).
// "--version" prints the version and returns 0 without a window; "--startup-check [FILE]"
// runs the sequence and reports once the window is shown (app/startup_check.h).
int run(int argc, char** argv);

// Runs the start-up steps that need the Qt application (which must exist) and the event
// loop: a failure among them is reported by the global error report while the application
// is still there to show its box, and the sequence ends with exit code 1. Never throws.
int run_reporting_failure(const std::function<int()>& steps) noexcept;
