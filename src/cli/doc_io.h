// Helpers shared by the subcommands that work through the document model.
#pragma once

#include "core/document/document.h"

#include <QString>

#include <memory>
#include <utility>

namespace cli {

// Hands `object` over to the end of the process and returns it. main() ends every command
// with std::_Exit once stdout and stderr are flushed, so what is kept here is never torn
// down: freeing a large qpdf document object by object takes about as long as parsing it,
// and the process is about to give all its memory back at once anyway.
template <class T> T& keep_until_exit(std::unique_ptr<T> object) { return *object.release(); }

// A new empty document kept until the process ends (keep_until_exit).
PdfDocument& kept_document();

// The bytes of an input file for a command that only reads them, mapped into memory rather
// than copied (read_input_file's checks first; read as a copy where mapping fails), valid
// until the process ends. Only the parts a reader touches are loaded from the disk.
const QByteArray& mapped_input(const QString& path);

// Opens `path` into `doc` (pages normalized), read in place (PdfDocument::open_pdf_in_place):
// the command is about to write its output and end. A file qpdf had to repair is told in one
// line on stderr naming it. A missing or wrong password becomes a clear
// one-line MorvenaError that names the file; other failures keep their message, prefixed
// with the path.
void open_document(PdfDocument& doc, const QString& path, const QString& password);

// Called inside a catch block for a failure to open `path`: throws it again as open_document
// reports it (the password messages, else the message prefixed with the path).
[[noreturn]] void rethrow_open_failure(const QString& path, const QString& password);

// Refuses to write the PDF `pdf` (opened with `password` when it is protected) when it has no
// page: MorvenaError "il documento non ha pagine" (or that it does not open).
void require_pdf_pages(const QByteArray& pdf, const QString& password = {});

// Writes the working copy to `path` whole or not at all. Throws MorvenaError.
void save_document(const PdfDocument& doc, const QString& path);

// Tells on stderr (one line, the program's own warning text in the interface language)
// that the file carries `count` digital signatures the output invalidates; nothing for 0.
void warn_signatures(const QString& path, int count);
// warn_signatures for the document's source.
void warn_signatures(const PdfDocument& doc);

// Tells on stderr (one line naming `path`, in the interface language) that streams which could
// not be decoded were written as they are stored, when some were since the last call.
void warn_carried_streams(const QString& path);

// A 1-based page number from an option, checked against 1 … max. Throws MorvenaError.
int page_number(const QString& option, const QString& text, int max);

// The --pages FIRST-LAST option (or a lone page number) as 0-based indices checked against
// `count` pages: page_number's MorvenaError for a page out of range, UsageError when LAST
// comes before FIRST.
std::pair<int, int> page_range(const QString& range, int count);

} // namespace cli
