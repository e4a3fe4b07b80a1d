// Unpacking a downloaded release archive without letting it write anywhere else.
//
// Any thread. Throws MorvenaError naming the refused entry or the failure.
#pragma once

#include <QString>

namespace update {

// Whether an archive entry name is a plain relative path: not empty, no leading "/" or "\",
// no drive letter or other ":", no "." or ".." component, no empty component (a trailing "/"
// marks a folder), no control characters.
bool is_safe_entry_name(const QString& name);

// Extracts every entry of the ZIP at `zip_path` into a new temporary folder beside `target`
// and, once all of them are written, puts that folder in `target`'s place (an existing
// `target` is removed first). Refuses the whole archive, leaving `target` as it was, when an
// entry has an unsafe name, is a symbolic link, is unreadable or repeats another entry, or
// when the inflated entries together exceed `max_total_bytes`. Executable bits recorded in
// the archive are kept.
void extract_release(const QString& zip_path, const QString& target, qint64 max_total_bytes);

} // namespace update
