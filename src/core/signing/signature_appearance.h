// What a visible signature shows: the signer's name, the date in the interface language, the
// reason and the place, optionally a handwritten signature picture beside them, drawn with
// our PDF canvas in embedded subsets of the catalogue's default font and, for characters it
// lacks, of the installed fallback fonts (shaped as text boxes are: any script reads back as
// its characters). The box is placed inside the visible crop box and drawn upright however
// the page is turned.
//
// Any thread; works on the caller's qpdf document.
#pragma once

#include "core/signing/incremental_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>

namespace signing {

struct AppearanceText {
  QString signer;
  QString date;       // already in words (signing_date_text)
  QString reason;     // "" when not given
  QString location;   // "" when not given
  QByteArray picture; // encoded image (PNG, JPEG); empty for none
};

// The signing time as the interface language writes it ("3 gennaio 2027 14:05").
QString signing_date_text(const QDateTime& when);

// The PDF box (origin bottom-left, default user space) of a rectangle given in the page as
// it is shown: inside the crop box `crop` (x0, y0, x1, y1), turned by `rotate` degrees
// (0, 90, 180, 270), origin at the shown page's top-left corner, y down. The result is
// clipped to the crop box; empty when nothing of it lies inside.
QRectF shown_rect_to_pdf(const QRectF& shown, const QRectF& crop, int rotate);

// The normal appearance of a visible signature whose widget has the PDF box `rect` on a page
// turned by `rotate` degrees: a Form XObject drawn upright for the reader (its /Matrix turns
// it with the page), added to `writer` with every object it needs. Throws MorvenaError when
// the fonts cannot be used.
QPDFObjectHandle visible_signature_appearance(IncrementalWriter& writer, const QRectF& rect,
                                              int rotate, const AppearanceText& text);

} // namespace signing
