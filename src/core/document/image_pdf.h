// The lossless image-to-PDF converter: one page of exactly width × height points that the
// image fills. JPEG data is stored unchanged (/DCTDecode); other images readable by Qt
// (PNG, WebP, GIF, BMP, …) are stored as 8-bit DeviceRGB or DeviceGray, Flate-compressed.
#pragma once

#include "core/document/jpeg_header.h"
#include "core/platform/errors.h"

#include <QByteArray>
#include <optional>

// The converter does not take this image (alpha channel, unreadable or unsupported format).
class ImageRefused : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};

// A one-page PDF (bytes) with the image filling a page of width × height points. Throws
// ImageRefused when the image has an alpha channel or cannot be stored as described above,
// QpdfError when qpdf fails. Any thread (uses no shared state).
QByteArray image_to_pdf(const QByteArray& image, double width, double height);

// The image decoded, laid over an opaque white background through its alpha channel, and
// encoded as PNG. Throws MorvenaError when Qt cannot decode the image.
QByteArray flatten_on_white_png(const QByteArray& image);
