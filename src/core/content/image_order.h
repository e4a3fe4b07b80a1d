// The stacking order of an image of the page content: the part of the content stream that
// draws it (its q … Q block) moved to the end (front) or the start (back) of the page's
// instructions. Done with qpdf on the content stream itself, because PDFium's content
// writer keeps the old drawing order when its object list is reordered.
//
// A block carried out of the groups that enclose it takes their matrix along (it is wrapped
// in q … cm … Q), so the image keeps its place on the page and only its stacking changes.
//
// Uses qpdf only (no PDFium, no lock); any thread. Failures are MorvenaError with a translated
// message, QpdfError when qpdf cannot read or write the bytes, ArgumentError for a page out of
// range.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVariantList>

namespace content {

inline const QString ORDER_FRONT = QStringLiteral("primo_piano");
inline const QString ORDER_BACK = QStringLiteral("fondo");

// Where each image is drawn: "start" and "end" (positions of the opening q and of its
// matching Q among the page's instructions) and "rect" (top-left space, the box of the
// image's four corners under the matrix at its Do: the rectangle list_images gives the same
// image, also when that matrix turns it). For tests and for finding what set_order will move.
QVariantList image_blocks(const QByteArray& data, int page_index);

// The image drawn nearest to `rect` (sum of coordinate differences at most 6 points) moved to
// the front (ORDER_FRONT) or the back (ORDER_BACK) of page `page_index`. Returns the input
// bytes when the order does not change.
QByteArray set_order(const QByteArray& data, int page_index, const QRectF& rect,
                     const QString& where);

} // namespace content
