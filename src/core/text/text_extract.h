// core/text/ reads the text that a PDF already carries: words, lines and search.
//
// The text that already exists in a PDF, word by word, and a document-wide search over it.
//
// Words come from PDFium's text page: characters are grouped into words at white space and
// words into lines by their vertical position. Boxes are page points with the origin at the
// top-left corner and y downwards (PDFium's y-up boxes are flipped with y' = H − y).
//
// Every function opens the document model's current bytes with PDFium, holds PDFIUM_LOCK
// for the whole time PDFium is used and closes the document before returning. Call them on
// the thread that owns the document model (the GUI thread); the render worker waits
// meanwhile. Failures are exceptions: PdfiumError when PDFium cannot open the bytes or the
// page, ArgumentError for a page index out of range, MorvenaError without a document.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <functional>

class PdfDocument;

namespace text_extract {

// One word of a page. `block` is always 0 for words made from PDFium; `line` counts the
// page's lines from 0 in reading order, `word` the words within the line from 0.
struct Word {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  QString text;
  int block = 0;
  int line = 0;
  int word = 0;
  // The box of each character of `text`, index for index (PDFium's loose boxes, flipped);
  // empty for a word made elsewhere, whose characters all count as the word's box.
  QList<QRectF> char_boxes;

  QRectF box() const { return QRectF(QPointF(x0, y0), QPointF(x1, y1)); }
  QRectF char_box(qsizetype i) const {
    return i >= 0 && i < char_boxes.size() ? char_boxes.at(i) : box();
  }
  // Consumers treat two words as being on the same line when these pairs are equal.
  bool same_line(const Word& other) const { return block == other.block && line == other.line; }
};

// One match: the page index and the box (union of the matched words' boxes, or of the
// matched characters' boxes where the match is text of a script written without spaces).
struct Hit {
  int page = 0;
  QRectF box;
};

// The words of one page in reading order (PDFium's character order).
QList<Word> page_words(const PdfDocument& doc, int page_index);
// One entry per page, the document opened once for all pages.
QList<QList<Word>> document_words(const PdfDocument& doc);
// The words of every page, in page order, handed to `sink` one page at a time (the document
// opened once; no more than one page's words and text page are held). `sink` runs with
// PDFIUM_LOCK held and must not call PDFium; what it throws ends the walk and propagates.
// Only pages first … last (0-based, inclusive; last < 0 = the last page) when given.
void for_each_page_words(const PdfDocument& doc,
                         const std::function<void(int page, const QList<Word>& words)>& sink,
                         int first = 0, int last = -1);
// The same walk over a PDF's own bytes (opened with `password`), for a file whose pages
// normalization only moves (PageSummary::offsets, core/document/page_summary.h, one per
// page): each page's words are moved by its offset to where the working copy has them,
// without building it. Throws PasswordError for a missing or wrong password, PdfiumError when
// PDFium cannot open the bytes, ArgumentError when `offsets` does not have one entry a page.
void for_each_page_words(const QByteArray& pdf, const QString& password,
                         const QList<std::pair<double, double>>& offsets,
                         const std::function<void(int page, const QList<Word>& words)>& sink,
                         int first = 0, int last = -1);
// Case-insensitive search of the white-space separated terms of `query`; a match of m
// terms is m consecutive words of one line, the i-th containing the i-th term, and its box
// is the union of the words' boxes. Scripts written without spaces (Han, Hiragana,
// Katakana, Thai, Lao, Khmer, Myanmar, …; see written_without_spaces) are matched on the
// line's characters instead: a term holding such a character may run across the words of
// its line (files often place each such glyph as a word of its own), each occurrence is a
// hit of its own, and the box is that of the characters matched; the term after it starts
// in the next word. A term of other scripts found in a word holding such characters (a
// run of Japanese with a Latin name in it) is highlighted on its characters too. Hits in
// page order and, within a page, in reading order. An empty query gives no hits.
QList<Hit> search(const PdfDocument& doc, const QString& query);
// The same search over words already extracted (one entry per page).
QList<Hit> search_words(const QList<QList<Word>>& pages, const QString& query);
// The search terms of a query (lower case); empty when the query has none.
QStringList search_terms(const QString& query);
// The hits of `terms` (from search_terms) among the words of page `page`, appended to `hits`.
void search_page(const QList<Word>& words, int page, const QStringList& terms, QList<Hit>& hits);

// Whether the code point belongs to a script written without spaces between words, or to
// the punctuation and full-width forms such text uses: search runs across word boundaries
// for these.
bool written_without_spaces(char32_t c);

// The word as its JSON-compatible tuple [x0, y0, x1, y1, text, block, line, word].
QVariantList word_tuple(const Word& w);

} // namespace text_extract
