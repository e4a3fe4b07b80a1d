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

#include "core/platform/errors.h"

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

// The compressed document: images above the preset's threshold (on pages, inside Form
// XObjects and in annotation appearances; resolution measured against the size they are
// drawn at) resampled with a Lanczos-3 filter, never below 150 dpi of their placed size,
// and re-encoded as JPEG when that is smaller; then every stream compressed (Flate
// recompressed, except streams that would not get smaller, which are kept as they were)
// and object streams generated. The result is never larger than `src`: when the rewrite
// does not pay, `src` itself is answered. Images that cannot be handled stay as they are
// (logged). Throws ArgumentError for an unknown preset, PasswordError for an encrypted
// input, MorvenaError "il documento non ha pagine" for a document without pages (as every
// tool here: a PDF without pages is never written), QpdfError when the document cannot be
// read or written.
QByteArray compress_pdf(const QByteArray& src, const QString& preset_name);
// compress_pdf written to `out_path`; answers (size before, size after) in bytes.
// Throws MorvenaError naming the path when it cannot be written.
std::pair<qint64, qint64> compress_pdf_to_file(const QByteArray& src, const QString& out_path,
                                               const QString& preset_name);

// Removing a protection whose owner password differs from the user password needs the owner
// password: the user password opens the file but does not lift the owner's restrictions.
class OwnerPasswordError : public MorvenaError {
public:
  OwnerPasswordError() : MorvenaError(QStringLiteral("password del proprietario richiesta")) {}
};

// How the owner password of a protected copy was chosen.
enum class OwnerPassword {
  Given,      // the caller's
  SameAsUser, // no restriction asked for and none given: the user password serves as both
};

// A protected copy of `src`: AES-256 (R6) with the user password and the owner (permissions)
// password. Without an owner password the user password serves as both; a copy that
// restricts printing or copying needs an owner password that differs from the user password
// (restrictions the user password lifts restrict nothing), so that the user can lift them
// again: ArgumentError otherwise. `how` (optional) tells which. Printing (full quality) follows
// `allow_print`, copying text follows `allow_copy`, extraction for accessibility is always
// allowed, annotating and filling forms only when the document has a form, assembling and
// other modifications never. `page_count` (optional) receives the number of pages of `src`,
// read from the same opening. ArgumentError for an empty user password, for restrictions
// without a distinct owner password, for a password past 127 bytes; QpdfError otherwise.
QByteArray encrypt_pdf(const QByteArray& src, const QString& user_pw, const QString& owner_pw = {},
                       bool allow_print = true, bool allow_copy = true,
                       OwnerPassword* how = nullptr, int* page_count = nullptr);
void encrypt_pdf_to_file(const QByteArray& src, const QString& out_path, const QString& user_pw,
                         const QString& owner_pw = {}, bool allow_print = true,
                         bool allow_copy = true, OwnerPassword* how = nullptr);

// `src` opened with `password` and written without encryption. Throws PasswordError when
// the password is missing or wrong, OwnerPasswordError when it is only the user password
// of a file whose owner password differs, QpdfError for other failures.
QByteArray decrypt_pdf(const QByteArray& src, const QString& password);
// The file at `path` unprotected into `out_path`: false (nothing written) when the password
// is wrong; OwnerPasswordError (nothing written) when it is only the user password;
// MorvenaError for a file that cannot be read or written.
bool decrypt_pdf_to_file(const QString& path, const QString& password, const QString& out_path);

// `src` opened with `password` (user or owner) and written without encryption, for a tool
// that protects its own output again with protect_like; with whether it was protected and
// how many signed signature fields it has. Throws PasswordError, QpdfError.
struct PlainSource {
  QByteArray bytes;
  bool was_protected = false;
  int signatures = 0;
};
PlainSource open_plain(const QByteArray& src, const QString& password);

// `plain`, made from the protected file `protected_src` (opened with `password`), protected
// as that file was: same method, passwords and permissions. `plain` unchanged when
// `protected_src` is not protected. Throws PasswordError, QpdfError.
QByteArray protect_like(const QByteArray& plain, const QByteArray& protected_src,
                        const QString& password);

// The largest drawn width in points of each XObject name the page's own content paints
// with "Do", following q/Q/cm. Content that cannot be parsed is logged and the widths
// found so far are returned.
QMap<QString, double> drawn_widths(QPDFObjectHandle page);

// What compress_file did: the sizes of input and output in bytes, whether the input was
// protected, and whether the output is a plain copy of the input (nothing was gained).
struct CompressedFile {
  qint64 before = 0;
  qint64 after = 0;
  bool was_protected = false;
  int signatures = 0;
  bool kept_input = false;
};

// compress_pdf from the file at `in_path` straight into the file `out_path`, for documents
// too large to hold twice: qpdf reads the input in pieces, the output is written as it is
// made and checked (it opens, with every page) before it replaces the target, which stays
// as it was on any failure. A protected input (opened with `password`) gives an output with
// the same protection. When nothing is gained the output is a copy of the input. Throws as
// compress_pdf, PasswordError for a missing or wrong password, MorvenaError when a file
// cannot be read or written.
CompressedFile compress_file(const QString& in_path, const QString& password,
                             const QString& preset_name, const QString& out_path);

// What encrypt_file did: how the owner password was chosen, the pages written.
struct ProtectedFile {
  OwnerPassword how = OwnerPassword::Given;
  int pages = 0;
};

// encrypt_pdf from the file at `in_path` straight into the file `out_path`: read in pieces,
// written as it is made and checked with the new user password before it replaces the target.
// An input that is already protected is opened with `input_password` and, as decrypt_pdf,
// needs its owner password (OwnerPasswordError otherwise: protecting anew would drop the
// owner's restrictions); a wrong or missing password is PasswordError. ArgumentError for
// the passwords as encrypt_pdf; MorvenaError when a file cannot be read or written.
ProtectedFile encrypt_file(const QString& in_path, const QString& input_password,
                           const QString& out_path, const QString& user_pw,
                           const QString& owner_pw = {}, bool allow_print = true,
                           bool allow_copy = true);
