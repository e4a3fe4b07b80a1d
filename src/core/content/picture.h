// Pictures given as file bytes (PNG, JPEG, WebP, …), decoded for the page content: checked
// before decoding so that a wrong, broken or huge file fails with a message rather than
// exhausting the memory or landing half-grey in the page.
//
// Any thread (Qt's image readers only). Failures are MorvenaError with a translated message.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace content {

// The largest picture decoded, in pixels (a 10 000 × 10 000 scan at most): past it the
// decoded picture alone would take hundreds of megabytes.
inline constexpr qint64 MAX_PICTURE_PIXELS = qint64(100) * 1000 * 1000;

// The size of the picture in `bytes`, read from its header only. Throws MorvenaError when the
// bytes are no picture Qt reads ("il file non e' un'immagine") or the picture is larger than
// MAX_PICTURE_PIXELS.
QSize picture_size(const QByteArray& bytes);

// Whether a JPEG file holds its end-of-image marker after its last scan: a JPEG cut short
// loses it, and Qt's reader fills the missing rows with grey and calls that a success.
bool jpeg_is_whole(const QByteArray& bytes);

// The picture decoded as Grayscale8 (8-bit grey pictures), ARGB32 (pictures with an alpha
// channel) or RGB32 (every other picture). Throws MorvenaError like picture_size, and for a
// picture that does not decode whole (a truncated JPEG among them).
QImage decode_picture(const QByteArray& bytes);

} // namespace content
