#pragma once

// The start-up sequence: data folder, Qt application, fonts, style, icon, main window, the
// file named on the command line, then the event loop. Returns the loop's exit code.
int run(int argc, char** argv);
