// Handing files to the operating system: open with the default program, print. Commands
// run without a shell, with the path as a separate argument, so a file name can never
// change what runs. GUI thread.
#pragma once

#include <QString>

// Starts the platform's default program on `path` (Windows: the shell's default action;
// macOS: "open"; elsewhere: "xdg-open" when found on PATH). Answers whether the command
// started, not whether the user sees anything. Never throws.
bool open_file(const QString& path);

// Hands `path` to the printing system (Windows: the shell's "print" action; elsewhere "lp",
// or else "lpr", found on PATH, waited for, true on exit code 0). Never throws.
bool print_file(const QString& path);
