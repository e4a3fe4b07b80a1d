// The pixels of an image that lie under redaction marks, replaced in the image's own samples:
// the image is decoded, every pixel whose square reaches into a mark takes the fill colour
// (in the image's colour space: the nearest palette entry of an indexed image; a stencil
// mask stops painting there), its soft mask or stencil mask becomes opaque there, and the
// samples are stored anew without a lossy filter (qpdf's writer compresses them). What qpdf
// cannot decode (JBIG2, JPEG 2000, CCITT fax) or paint (colour spaces it does not know) is
// decoded by PDFium (pdfium_pixels.h) and stored as 8-bit grey or RGB. The original image is
// left as it is for the other pages and uses that draw it.
//
// qpdf, and PDFium under PDFIUM_LOCK for what qpdf cannot decode; any thread (one QPDF per
// thread). Throws MorvenaError (translated) when neither can decode the image; qpdf's
// exceptions pass through.
#pragma once

#include "core/redaction/content_redactor.h"

#include <QRectF>
#include <QTransform>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

namespace redaction {

// A new image stream (direct, not yet made indirect) with the pixels under `marks` (page
// space, y up) painted, for the image drawn with `ctm` (the unit square to the page); nullopt
// when no pixel lies under a mark. `page_number` names the page in messages.
std::optional<QPDFObjectHandle> redact_image(QPDF& pdf, QPDFObjectHandle image,
                                             const QTransform& ctm,
                                             const std::vector<QRectF>& marks, RgbColor colour,
                                             int page_number);

} // namespace redaction
