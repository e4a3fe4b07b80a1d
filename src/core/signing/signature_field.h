// Where a new signature goes in a document: an empty signature field the document already
// has, taken by its name, or a new field with one widget. Shared by the signer and the
// document timestamp. Any thread; works on the writer's own qpdf document.
#pragma once

#include "core/signing/incremental_writer.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <optional>

namespace signing {

// An empty signature field of the document (no /V) with its first widget.
struct EmptySignatureField {
  QString name;            // the full name
  QPDFObjectHandle field;  // the field dictionary (the widget too when they are merged)
  QPDFObjectHandle widget; // its first widget annotation
  int page = -1;           // the page the widget lies on (0-based), -1 when on none
  QRectF rect;             // the widget's /Rect in PDF points (may be empty: invisible)
};

// Every empty signature field of `pdf` in the order of the form.
QList<EmptySignatureField> empty_signature_fields(QPDF& pdf);

// The same as records for the window and the command line: {"name", "page" (1-based, 0
// when on no page), "rect": [x0, y0, x1, y1]} in PDF points. Throws QpdfError when the
// bytes cannot be read.
QVariantList list_empty_signature_fields(const QByteArray& pdf);

// The full name of the empty signature field whose widget lies under `shown_point` on page
// `page` (0-based; the point in points of the page as it is shown: crop box, turned, origin
// top-left), or "" when there is none. Throws QpdfError when the bytes cannot be read.
QString empty_signature_field_at(const QByteArray& pdf, int page, const QPointF& shown_point);

// What a new signature value is attached to.
struct SignaturePlacement {
  QString field_name;         // the name asked for
  std::optional<int> page;    // the page of a new visible widget (0-based)
  std::optional<QRectF> rect; // its /Rect in PDF points (origin bottom-left)
};

// The result of attach_signature: the field's final name, the widget and its page, and the
// box the appearance has to fill (empty for an invisible one).
struct AttachedSignature {
  QString field_name;
  QPDFObjectHandle widget;
  int page = 0;
  QRectF rect;
};

// Attaches `value` (an indirect signature dictionary already added to `writer`) to the
// document: to the empty signature field named `placement.field_name` when there is one
// (its own widget and box are kept; a box asked for is ignored), otherwise to a new field
// of that name — or the name followed by "_2", "_3"… when a field of that name exists —
// whose widget is on `placement.page` (page 0 when invisible). Sets /SigFlags. The widget
// gets no appearance here. Throws ArgumentError when the document has no pages or the page
// is out of range.
AttachedSignature attach_signature(IncrementalWriter& writer, QPDFObjectHandle value,
                                   const SignaturePlacement& placement);

} // namespace signing
