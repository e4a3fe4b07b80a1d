// What a page operation carries along with the pages it copies: the form (fields whose
// widgets land on copied pages, renamed when a name is already taken), the outline (items
// that point at copied pages, children of dropped items lifted to the nearest kept
// ancestor), named destinations, page labels renumbered for the new sequence, /Info and
// XMP metadata, embedded files. Annotations are copied privately for every copy of a page.
//
// GUI thread or any thread, one document at a time: the qpdf documents passed in are used
// by this call only. Failures are QpdfError (qpdf's message) or ArgumentError (indices).
#pragma once

#include "core/document/qpdf_io.h"

#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <qpdf/QPDF.hh>

// A new PDF with copies of the pages `indices` of `source` (0-based, in that order; an index
// may repeat) and the document structure that belongs to them; /Info and XMP come from
// `source`, with the PDF/A identification removed (the new file was not checked for it).
// `source` is read, never changed. `renamed` receives one {"from", "to"} map per field
// renamed because its full name was already taken (a repeated page brings its fields twice).
QByteArray extract_with_structure(QPDF& source, const QList<int>& indices, WriteMode mode,
                                  QVariantList* renamed = nullptr);

// Inserts every page of `other` into `target` at `at` (0 … target's page count), with the
// other document's fields (renamed on a clash, reported through `renamed`), its outline
// appended after the target's, its named destinations and embedded files (renamed on a
// clash, links of the inserted pages following), and page labels renumbered over the new
// sequence. `other` is consumed: its pages lose their /Annots (copied separately), so the
// caller discards it afterwards. Returns the number of pages inserted. When it throws, the
// target's page tree is as it was.
int insert_with_structure(QPDF& target, QPDF& other, int at, QVariantList* renamed = nullptr);

// Removes the PDF/A identification (pdfaid:part, conformance, amd, rev) from the catalogue's
// XMP, for an output that differs from a PDF/A input. True when something was removed.
// Never throws (a metadata stream that cannot be read is left alone).
bool strip_pdfa_identification(QPDF& pdf);
// Whether the catalogue's XMP claims PDF/A (a pdfaid:part). Never throws.
bool claims_pdfa(QPDF& pdf);

// Signature fields that carry a value (a signature dictionary), over the whole field tree:
// the signatures any change of the document invalidates. Never throws (0 when unreadable).
int signed_field_count(QPDF& pdf);
