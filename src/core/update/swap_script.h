// The Windows batch script that installs a staged release once the program has ended.
//
// Pure function, any thread.
#pragma once

#include <QString>

namespace update {

// The script's text, one line per step, each ending in CR LF: wait until process `pid` is
// gone, move `app_dir` aside to "<app_dir>.old", move `new_dir` into its place (moving the
// old one back when that fails), remove the old folder and `pending_file`, start
// "<app_dir>\Morvena.exe" again when `restart` is asked, exit 0. The old installation is
// never deleted before the new one is in place.
//
// The second line switches the console to UTF-8 (chcp 65001), so the script is meant to be
// written as UTF-8: folder names outside ASCII reach the moves unchanged. Paths are written
// with Windows separators inside double quotes, with "%" doubled so that cmd expands
// nothing; "&", "^", "(" and blanks are inert inside the quotes. Throws ArgumentError for a
// path that cannot be quoted safely (empty, or holding a double quote or a control
// character).
QString swap_script(qint64 pid, const QString& app_dir, const QString& new_dir,
                    const QString& pending_file, bool restart);

} // namespace update
