// core/tools/ holds the whole-document tools: each takes a PDF's bytes and gives new bytes,
// with no widgets and no shared state, so that the window, the command line and the tests
// call the same function.
//
// File tools over whole PDFs: compression (image resampling plus a structural save),
// protection with a password (standard security handler, revision 6, AES-256) and its
// removal. Each tool reads bytes and never changes its input; the *_to_file forms write the
// result whole or not at all.
//
// Any thread (no shared state besides the log). Passwords are never logged.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <utility>

class QPDFObjectHandle;

struct CompressPreset {
  QString name;
  int dpi_threshold = 0; // an image estimated at or below this resolution is left alone
  int dpi_target = 0;    // the resolution an image above the threshold is resampled to
  int quality = 0;       // JPEG quality, 0-100
  bool gray = false;     // convert to grey before re-encoding
};

// The presets in the order the dialog shows them ("Alta qualità", "Equilibrata",
// "Massima compressione").
const QList<CompressPreset>& compress_presets();
// The preset named `name`; ArgumentError when there is none.
const CompressPreset& compress_preset(const QString& name);

// The compressed document: page images above the preset's threshold resampled and
// re-encoded as JPEG when that is smaller, then every stream compressed (Flate
// recompressed) and object streams generated. Images that cannot be handled stay as they
// are (logged). Throws ArgumentError for an unknown preset, PasswordError for an encrypted
// input, QpdfError when the document cannot be read or written.
QByteArray compress_pdf(const QByteArray& src, const QString& preset_name);
// compress_pdf written to `out_path`; answers (size before, size after) in bytes.
// Throws MorvenaError naming the path when it cannot be written.
std::pair<qint64, qint64> compress_pdf_to_file(const QByteArray& src, const QString& out_path,
                                               const QString& preset_name);

// A protected copy of `src`: AES-256 (R6) with the user password and the owner password
// (the user password when `owner_pw` is empty). Printing (full quality) follows
// `allow_print`, copying text follows `allow_copy`, extraction for accessibility is always
// allowed, annotating and filling forms only when the document has a form, assembling and
// other modifications never. ArgumentError for an empty user password; QpdfError otherwise.
QByteArray encrypt_pdf(const QByteArray& src, const QString& user_pw, const QString& owner_pw = {},
                       bool allow_print = true, bool allow_copy = true);
void encrypt_pdf_to_file(const QByteArray& src, const QString& out_path, const QString& user_pw,
                         const QString& owner_pw = {}, bool allow_print = true,
                         bool allow_copy = true);

// `src` opened with `password` and written without encryption. Throws PasswordError when
// the password is missing or wrong, QpdfError for other failures.
QByteArray decrypt_pdf(const QByteArray& src, const QString& password);
// The file at `path` unprotected into `out_path`: false (nothing written) when the password
// is wrong; MorvenaError for a file that cannot be read or written.
bool decrypt_pdf_to_file(const QString& path, const QString& password, const QString& out_path);

// The largest drawn width in points of each XObject name the page's own content paints
// with "Do", following q/Q/cm. Content that cannot be parsed is logged and the widths
// found so far are returned.
QMap<QString, double> drawn_widths(QPDFObjectHandle page);
