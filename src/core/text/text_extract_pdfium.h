// The words of pages of a document PDFium holds open already, for callers that manage the
// document and the lock themselves (the redaction's search reads page ranges in forked copies
// of the process).
#pragma once

#include "core/render/pdfium_api.h"
#include "core/text/text_extract.h"

namespace text_extract {

// As for_each_page_words, on `pdf` from page `first` to `last` (inclusive; -1: the last page).
// The caller holds PDFIUM_LOCK. Throws PdfiumError for a page PDFium cannot load.
void for_each_open_page_words(FPDF_DOCUMENT pdf,
                              const std::function<void(int page, const QList<Word>& words)>& sink,
                              int first, int last);

} // namespace text_extract
