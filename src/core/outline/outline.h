// The document's outline (bookmarks) as records, and an edited outline written back.
//
// An outline is a QVariantList of items, each a QVariantMap:
//   "title"    text (any script)
//   "open"     whether its children are shown (false when it has none)
//   "bold", "italic"  the style flags
//   "color"    [r, g, b] in 0 … 1, only when the item has a colour
//   "dest"     where it goes, absent when it goes nowhere in the document: {"page": index
//              from 0, "kind": "XYZ" | "Fit" | "FitH" | "FitV" | "FitR" | "FitB" | "FitBH" |
//              "FitBV", the kind's numbers among "left", "top", "right", "bottom", "zoom"
//              (absent for a null), "name": the named destination it was reached through}
//   "action"   for an item that does something else: {"type": "URI", "uri": …} or another
//              action type ({"type": "JavaScript"}, …), which is kept only by "id"
//   "id"       "num gen" of the item read (lets an unchanged item keep an action the record
//              cannot describe when written back into the same document)
//   "children" the items under it, in order
//
// Coordinates are the page's own (in a working copy: of the normalized page). GUI thread or
// any single thread that owns the QPDF.
#pragma once

#include <QByteArray>
#include <QVariantList>

class QPDF;

namespace outline {

// The outline of `pdf` as records (empty when it has none). A damaged outline is read as far
// as it goes: loops are cut, nesting stops at 64 levels, items without a title read as "".
// Throws QpdfError for qpdf's failures.
QVariantList read(QPDF& pdf);

// Replaces the outline of `pdf` with `items` (an empty list removes it). Named destinations
// are kept by name when the name still leads to the record's page; otherwise the explicit
// destination is written. Every record is checked before the document changes: a page out
// of range, an unknown kind, a colour that is not three numbers in 0 … 1 or nesting deeper
// than 64 levels throw ArgumentError with nothing changed. Throws QpdfError for qpdf's
// failures.
void write(QPDF& pdf, const QVariantList& items);

// read() of a PDF in memory (opened without a password). Throws PasswordError, QpdfError.
QVariantList read_bytes(const QByteArray& pdf);
// `pdf` with its outline replaced by `items` (write()), written with qpdf's default settings.
// `as_read`, when given, is the outline as read() from the document `pdf` was written from
// (whose object numbers the writer may have changed): the "id"s of `items` name its items and
// are matched by position to the items of `pdf`. Throws as write(), PasswordError and
// QpdfError.
QByteArray with_outline(const QByteArray& pdf, const QVariantList& items,
                        const QVariantList& as_read = {});

// The number of items, children included.
int count(const QVariantList& items);

} // namespace outline
