// Reading the header of a JPEG file, for the writers that embed JPEG data unchanged as
// /DCTDecode (image pages, the drawing canvas).
#pragma once

#include <QByteArray>
#include <optional>

// What a JPEG's frame header says.
struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0; // 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
  int bits = 0;       // bits per sample
  bool adobe = false; // an Adobe APP14 segment is present (CMYK stored inverted)
  int frame = 0;      // the frame marker: 0xC0 baseline, 0xC1 extended, 0xC2 progressive...

  // Huffman-coded DCT (baseline, extended or progressive): what every PDF reader decodes.
  bool huffman_dct() const { return frame >= 0xC0 && frame <= 0xC2; }
};

// Reads the segments up to the first scan (an Adobe segment may follow the frame header).
// Nothing when the bytes are not a JPEG, the frame header (SOF0..SOF15 but DHT, JPG, DAC) is
// missing or damaged, or it gives an empty size. Any thread; never throws.
std::optional<JpegInfo> read_jpeg_header(const QByteArray& data);
