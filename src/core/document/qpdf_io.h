// Opening and writing qpdf documents in memory, with the program's failure kinds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qpdf/QPDF.hh>

class QPDFWriter;
class StreamedOutput;

// Opens `source` with qpdf: warnings suppressed (kept for getWarnings), recovery allowed,
// inherited page attributes pushed down. `source` must outlive the returned document.
// Throws PasswordError on qpdf's password failure, QpdfError otherwise.
// A password as AES-256 (revision 6) encryption wants it: the profile of SASLprep that
// matters for typed passwords — spaces of every kind become U+0020, characters that are
// commonly mapped to nothing go, then Unicode NFKC — so that "café" typed with a composed or
// a decomposed "é" is the same password.
QString prepare_password(const QString& password);

// `text` without the in-memory name qpdf puts before its messages ("documento: …",
// "documento (object 6 0): …"): no file the user knows; callers name the file.
QString without_qpdf_source_name(const QString& text);

// Opens `source` with qpdf, which reads from those bytes for as long as the QPDF lives and
// copies nothing: `source` must outlive the result (never pass a temporary). Throws
// PasswordError for a missing or wrong password, QpdfError otherwise.
// `push_inherited`: page attributes inherited from the page tree are copied onto every
// page, as every editing use needs; a reader that only looks may leave them.
std::unique_ptr<QPDF> open_qpdf(const QByteArray& source, const QString& password,
                                bool push_inherited = true);

// open_qpdf for the file at `path` (read_input_file's checks first), which qpdf then reads
// in pieces as it needs them for as long as the QPDF lives: nothing of the file is held in
// memory by the program. The file stays open and must not change meanwhile. Throws
// MorvenaError when it cannot be read, PasswordError and QpdfError as open_qpdf.
std::unique_ptr<QPDF> open_qpdf_file(const QString& path, const QString& password,
                                     bool push_inherited = true);

// The warnings qpdf has issued so far (and clears them), each reduced to the text after the
// first ": ", trimmed. Empty when they cannot be read. Never throws.
QStringList take_warnings(QPDF& pdf);

enum class WriteMode {
  Default,        // qpdf's default writer settings (object streams preserved)
  GenerateObjStm, // compressed streams and generated object streams
};
// Writes the document to memory without encryption, with a /ID derived from the content (the
// same document always gives the same bytes), at least at `min_version` when given (a new
// document built from another keeps that one's version). Throws QpdfError.
QByteArray write_qpdf(QPDF& pdf, WriteMode mode = WriteMode::Default,
                      const std::string& min_version = {});

// Runs qpdf's writer over `pdf` after `setup` has configured it, its output collected straight
// into the result as it is written (no second whole copy). `expected_size`, when known,
// is reserved first. Throws QpdfError.
QByteArray write_qpdf_with(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup,
                           qsizetype expected_size = 0);

// write_qpdf_with, the output handed to `out` as it is written (never held whole in memory),
// then out.finish(). The caller checks the written file and commits `out`. Throws QpdfError,
// MorvenaError when the file cannot be written.
void write_qpdf_to(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup, StreamedOutput& out);
// write_qpdf's settings (no encryption, /ID from the content, `mode`, `min_version`) into
// `out` as above.
void write_qpdf_to(QPDF& pdf, StreamedOutput& out, WriteMode mode = WriteMode::Default,
                   const std::string& min_version = {});

// `plain` (an unencrypted PDF) written again with the encryption of `source`, a document
// opened from an encrypted file: same method, same passwords, same permissions. Throws
// QpdfError.
QByteArray write_with_encryption_of(const QByteArray& plain, QPDF& source);

// Streams whose stored data their own filters cannot decode (a broken hex string, a damaged
// LZW code) cannot be rewritten: every writer above then writes them as they are stored, raw
// and with their filters, which readers treat as they treat the source, and starts over.
// The number of streams so carried since the last call on this thread (then 0 again), for a
// command that tells the user. Never throws.
int take_carried_stream_count();
// Adds `count` to the number take_carried_stream_count gives on this thread.
void note_carried_streams(int count);
// The warnings of `pdf` (taken: qpdf then forgets them) that say a stream it handed over as
// another document was written was passed on as stored because it did not decode. Never
// throws.
int count_carried_stream_warnings(QPDF& pdf);

// Runs `fn`, turning qpdf's exceptions (QPDFExc, std::logic_error, std::runtime_error that
// is not already ours) into QpdfError with the same message.
void qpdf_guard(const std::function<void()>& fn);
