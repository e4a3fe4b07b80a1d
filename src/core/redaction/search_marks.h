// Marks from what the text says: a term, a regular expression or one of the ready patterns
// (e-mail address, phone number, IBAN, Italian codice fiscale), looked for on every page in
// the words PDFium reads (core/text/text_extract.h); every hit becomes one mark per line it
// covers, the box of the characters matched.
//
// A page's text for matching is its lines in reading order, the words of a line joined by one
// space (none between two characters of scripts written without spaces), the lines by a line
// feed. Terms are matched case-insensitively, their words across any white space; expressions
// as written (Qt's Perl-compatible syntax). Hits of the patterns are checked further: an IBAN
// by its check digits (ISO 13616, mod 97), a codice fiscale by its check letter, a phone number
// by having 8 to 15 digits.
//
// Threads and failures as text_extract.h (PDFium under PDFIUM_LOCK; PdfiumError when the bytes
// do not open); ArgumentError for an invalid expression, an empty term or an unknown pattern.
#pragma once

#include "core/redaction/redact.h"
#include "core/text/text_extract.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace redaction {

struct SearchRule {
  enum Kind { Term, Expression, Pattern };
  Kind kind = Term;
  QString text; // the term, the expression, or a pattern name of pattern_names()
};

// "email", "phone", "iban", "codice_fiscale".
const QStringList& pattern_names();

// One hit: its page, the text matched and the marks it gives.
struct SearchHit {
  int page = 0;
  QString text;
  QList<Mark> marks;
};

// Checks every rule (ArgumentError for the first that cannot be used).
void check_rules(const QList<SearchRule>& rules);

// The hits of `rules` among the words of one page (from text_extract).
QList<SearchHit> page_hits(int page, const QList<text_extract::Word>& words,
                           const QList<SearchRule>& rules);

// The hits of `rules` on every page of the PDF `pdf` (unencrypted, pages as the redaction
// sees them), in page order. The pages are read in `parts` page ranges at once, by forked
// copies of the process (core/platform/forked_parts.h; 0: as many as the document's length
// and the cores suit, 1: all here); the hits are the same for any number.
QList<SearchHit> search_hits(const QByteArray& pdf, const QList<SearchRule>& rules, int parts = 0);

// The marks of hits, in order.
QList<Mark> marks_of(const QList<SearchHit>& hits);

} // namespace redaction
