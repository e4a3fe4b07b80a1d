// The pixels of an image qpdf cannot decode (JBIG2, JPEG 2000, CCITT fax), decoded by PDFium:
// the image is copied alone into a one-page document that draws it, and PDFium hands back
// the image object's own bitmap (its pixel size, its masks not applied).
//
// Any thread; PDFium under PDFIUM_LOCK. Never throws: nullopt when PDFium cannot decode it.
#pragma once

#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace redaction {

struct Pixels {
  int width = 0;
  int height = 0;
  int components = 3; // 1 (grey) or 3 (RGB), 8 bits each, rows without padding
  std::string samples;
  std::string alpha; // one byte a pixel when the bitmap carried alpha, else empty
};

std::optional<Pixels> pdfium_pixels(QPDFObjectHandle image);

} // namespace redaction
