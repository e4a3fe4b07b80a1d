// The parts of a redaction that work on the document's structure rather than on content
// streams: annotations and form fields under marks, and the document-wide removals
// (metadata, attachments, JavaScript, hidden optional content groups, bookmarks into marks).
//
// qpdf only; any thread (one QPDF per thread). qpdf's exceptions pass through (callers run
// inside qpdf_guard).
#pragma once

#include <QRectF>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <vector>

namespace redaction {

// Removes the page's annotations whose /Rect reaches into a mark (page space, y up), with the
// pop-ups that belong to them; widgets also leave the form's field tree (fields left without
// widgets go too). Returns how many annotations went (pop-ups not counted).
int remove_annotations_under(QPDF& pdf, QPDFObjectHandle page, const std::vector<QRectF>& marks);

// The optional content groups that are off in the default configuration, and the membership
// dictionaries whose groups are all off. Empty when the document has none.
std::set<QPDFObjGen> hidden_groups(QPDF& pdf);

// Each returns how many things it removed.
int remove_metadata(QPDF& pdf);
int remove_attachments(QPDF& pdf);
int remove_javascript(QPDF& pdf);
// The hidden groups out of /OCProperties, and annotations that belong to them.
int remove_hidden_groups(QPDF& pdf, const std::set<QPDFObjGen>& groups);
// Outline items whose destination (page and point, /Dest, /A GoTo or a named destination)
// lies inside a mark of that page (`marks` by page object, page space, y up); their children
// take their place.
int remove_bookmarks_into(QPDF& pdf, const std::map<QPDFObjGen, std::vector<QRectF>>& marks);

} // namespace redaction
