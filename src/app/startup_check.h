// The start that proves an installation works where it lies: `morvena --startup-check [FILE]`
// runs the usual start-up sequence (languages, fonts, style, icon, the window, FILE), and once
// the window is on screen prints one JSON line and ends. Packaging tests run it on an unpacked
// package; a user can run it on an installed one. The recovery offer is left out, so that the
// check never asks a question and never touches the work of an earlier run.
//
// GUI thread, with the Qt application created.
#pragma once

#include <QString>
#include <QStringList>

class MainWindow;

// Whether the arguments (the program's name first) ask for the check.
bool startup_check_requested(const QStringList& args);

// The file the check is to open: the argument after the option, or empty.
QString startup_check_file(const QStringList& args);

// From now on, a question box or message box that opens (a file that failed to open, say)
// ends the check: its title and text go to standard error as one line and the process ends
// with exit code 1, as nobody is there to answer it.
void fail_startup_check_on_boxes();

// To be called just before the event loop. Once the loop runs and the window is exposed,
// prints {"window","visible","exposed","pages","app_dir","version"} on standard output and
// ends the loop with 0; a window still not exposed after 10 s prints the same with
// "exposed": false and ends it with 1.
void report_startup_check(const MainWindow& window);
