// The handwritten-signature library: a folder of PNG files in the data folder, one file per
// signature, its file name its identity. Reused by every document.
//
// GUI thread (plain file operations, no shared state). Names come from the user: every
// function below first makes the name a plain file name (safe_signature_name), so nothing
// is ever read, written or removed outside SIG_DIR.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// "signatures" inside the data folder (…\Morvena\signatures). Computed on each call.
QString SIG_DIR();

// Creates SIG_DIR with any missing parent; called at start-up. False when it cannot be made.
bool ensure_sig_dir();

// `name` as a single file name: path separators (and on Windows also : * ? " < > |) and
// control characters become "_", and a name made only of dots (".", "..") has its dots
// replaced too. An empty name stays empty.
QString safe_signature_name(const QString& name);

// The ".png" files (extension compared without regard to case) directly in SIG_DIR,
// sorted by name; empty when the folder cannot be read.
QStringList list_signatures();

// Full path of that file in SIG_DIR (the name is made safe first).
QString signature_path(const QString& name);

// Writes `png` into the library and returns the file name used: ".png" is appended unless
// the name ends with it; when that file exists the name becomes base + "_1.png", "_2.png",
// … (the first free one). An existing file is never overwritten. Creates SIG_DIR when
// missing. Throws MorvenaError when the file cannot be written.
QString add_signature(const QString& name, const QByteArray& png);

// Removes the file; a failure is ignored.
void delete_signature(const QString& name);

// A fresh asset name for a placed signature: "sig_" + 8 lower-case hex digits of a new
// random UUID + ".png".
QString new_signature_asset_name();
