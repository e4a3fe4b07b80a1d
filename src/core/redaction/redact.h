// Redaction that removes: marked areas of pages taken out of the document itself, not only
// covered. For every mark, on its page: the glyphs under it leave the text operators (visible
// and invisible text, in the page's content and in the forms it draws), the pixels under it
// take the fill colour in the images' own data (masks opened there), subpaths wholly inside it
// go (a path that crosses the mark's edge stays and is covered by the fill), and annotations
// and form fields whose rectangle reaches into it are removed with their appearances; then the
// area is filled with the colour, with an optional text over it. Document-wide options remove
// the metadata, the attachments, the JavaScript, the hidden optional content and the
// bookmarks whose destination lies inside a mark.
//
// Before the fill is laid, PDFium reads the rewritten pages' text back: a character still
// under a mark refuses the whole redaction (nothing is returned), as does any page whose
// content cannot be read whole, a font whose advances cannot be measured under a mark, or an
// image there whose data cannot be decoded.
//
// Marks: page index from 0 and a rectangle in points from the page's top-left corner, y
// downwards, as the editor and the text commands give boxes (the document's pages are
// normalized: MediaBox [0 0 w h], no /Rotate).
//
// The functions on bytes open their own qpdf and PDFium documents and close them; PDFium under
// PDFIUM_LOCK. Call from any one thread. Failures are exceptions: ArgumentError for a mark off
// its page or a page out of range, MorvenaError (translated, meant for a box) for what cannot
// be redacted safely, QpdfError when qpdf cannot read or write the bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace redaction {

struct Mark {
  int page = 0;
  QRectF rect; // points, top-left origin, y down
};

struct Options {
  double red = 0, green = 0, blue = 0; // fill colour, 0..1 (black by default)
  QString overlay_text;                // drawn over each mark when not empty ("OMISSIS")
  bool metadata = false;               // /Info, XMP of the document and of its pages
  bool attachments = false;            // embedded files, file attachment annotations
  bool javascript = false;             // document scripts, script actions, additional actions
  bool hidden_layers = false;          // content of optional groups that are off
  bool bookmarks = false;              // outline items whose destination lies in a mark
};

struct PageReport {
  int page = 0; // from 0
  int glyphs = 0;
  int images = 0;
  int paths = 0;
  int annotations = 0;
  int hidden = 0;
};

struct Result {
  QByteArray bytes;
  QList<PageReport> pages; // the pages that had marks or lost hidden content, in order
  QVariantMap document;    // what the document-wide options removed (counts by kind)
  // {"pages": [{"page": N (1-based), "glyphs", "images", "paths", "annotations", "hidden"}],
  //  "marks": count, "document": {...}}
  QVariantMap record(int marks) const;
};

// Applies `marks` (and `options`) to the unencrypted PDF `pdf`. Marks are checked against
// their pages before anything is done.
Result apply(const QByteArray& pdf, const QList<Mark>& marks, const Options& options = {});

// Marks as JSON-compatible records {"page", "x0", "y0", "x1", "y1"} and back (records that
// are not marks are skipped).
QVariantList mark_records(const QList<Mark>& marks);
QList<Mark> marks_from_records(const QVariantList& records);

} // namespace redaction
