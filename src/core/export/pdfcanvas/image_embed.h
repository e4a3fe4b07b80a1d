// Images for the canvas: JPEG files passed through untouched, everything else decoded with
// Qt and written as 8-bit samples (Flate with PNG predictors) with the alpha channel as a soft
// mask.
#pragma once

#include "core/document/jpeg_header.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QImage>
#include <optional>

namespace pdfcanvas {

// An image ready to be written: either JPEG bytes as they came, or raw 8-bit samples.
struct PreparedImage {
  int width = 0;
  int height = 0;
  int components = 0; // 1, 3 or 4
  bool jpeg = false;  // data is a JPEG file for /DCTDecode
  QByteArray data;    // the JPEG file, or rows of samples without padding
  QByteArray alpha;   // one byte per pixel, empty when the image is opaque
};

// Prepares encoded image bytes: an 8-bit Huffman-coded JPEG (baseline, extended or
// progressive) with 1, 3 or 4 components is kept as it is; any other image Qt reads
// (arithmetic-coded or lossless JPEGs included, which PDF readers need not support) is
// decoded. A JPEG kept as it is must still be readable by Qt (a file cut before its image
// data is refused; one cut inside it passes, as Qt shows the part it has). Throws
// MorvenaError when the bytes are not an image.
PreparedImage prepare_image(const QByteArray& bytes);
// Prepares a decoded image (grey when every pixel is grey, RGB otherwise, plus its alpha
// when some pixel is not opaque). Throws MorvenaError for a null image.
PreparedImage prepare_image(const QImage& image);

// Writes the image XObject (and its /SMask) as indirect objects of pdf. JPEG data keeps
// /DCTDecode and is never re-encoded; raw samples (and the soft mask) are written as Flate
// with PNG predictors (/Predictor 15), which QPDFWriter keeps as they are.
QPDFObjectHandle embed_image(QPDF& pdf, const PreparedImage& image);

} // namespace pdfcanvas
