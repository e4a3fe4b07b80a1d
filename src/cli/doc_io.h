// Helpers shared by the subcommands that work through the document model.
#pragma once

#include "core/document/document.h"

#include <QString>

namespace cli {

// Opens `path` into `doc` (pages normalized). A missing or wrong password becomes a clear
// one-line MorvenaError that names the file; other failures keep their message, prefixed
// with the path.
void open_document(PdfDocument& doc, const QString& path, const QString& password);

// Writes the working copy to `path` whole or not at all. Throws MorvenaError.
void save_document(const PdfDocument& doc, const QString& path);

// Tells on stderr (one line, the program's own warning text in the interface language)
// that the file carries `count` digital signatures the output invalidates; nothing for 0.
void warn_signatures(const QString& path, int count);
// warn_signatures for the document's source.
void warn_signatures(const PdfDocument& doc);

// A 1-based page number from an option, checked against 1 … max. Throws MorvenaError.
int page_number(const QString& option, const QString& text, int max);

} // namespace cli
