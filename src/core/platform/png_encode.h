// PNG files written for speed: the program's page images (render, export as images) are
// large and mostly flat colour, and libpng's defaults (adaptive filters tried row by row,
// zlib's default level) spend most of a batch export in the encoder. This writer uses one
// cheap filter for every row (Up) and zlib's fastest level with run-length matching, which
// on rendered pages is several times faster than QImage's PNG at a few percent more bytes;
// pages whose every pixel is grey are written as 8-bit grey, a third of the data.
//
// Any thread; no shared state. Never throws (an image that cannot be encoded gives an empty
// result).
#pragma once

#include <QByteArray>
#include <QImage>

// The image as a PNG file: 8-bit grey, RGB or RGBA (when the image has an alpha channel),
// no other chunks than IHDR, IDAT and IEND. Empty for a null image or when memory runs out.
QByteArray encode_png(const QImage& image);
