/*
 * Walks the JPEG segments from marker to marker, keeping the first frame header and noting an
 * Adobe segment. Damage after the frame header only stops the walk; what was read is still
 * returned.
 */
#include "core/document/jpeg_header.h"

std::optional<JpegInfo> read_jpeg_header(const QByteArray& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
  const qsizetype n = data.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
    return std::nullopt;
  auto be16 = [&](qsizetype at) { return (p[at] << 8) | p[at + 1]; };
  JpegInfo info;
  bool have_frame = false;
  qsizetype pos = 2;
  while (pos < n) {
    if (p[pos] != 0xFF)
      break; // not at a marker: the header is damaged
    while (pos < n && p[pos] == 0xFF)
      ++pos; // fill bytes
    if (pos >= n)
      break;
    const unsigned char marker = p[pos++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
      continue; // markers without a length
    if (marker == 0xD9 || marker == 0xDA || pos + 2 > n)
      break; // end of image or start of scan: the header is over
    const int len = be16(pos);
    // The length counts its own two bytes, so less than 2 is damage; the segment must also end
    // inside the data, which keeps the reads below in bounds.
    if (len < 2 || pos + len > n)
      break;
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && !have_frame) {
      // Length 2, precision 1, height 2, width 2 and component count 1 make 8 bytes.
      if (len < 8)
        break;
      info.bits = p[pos + 2];
      info.height = be16(pos + 3);
      info.width = be16(pos + 5);
      info.components = p[pos + 7];
      info.frame = marker;
      have_frame = true;
    } else if (marker == 0xEE && len >= 7 && data.mid(pos + 2, 5) == "Adobe") {
      info.adobe = true;
    }
    pos += len;
  }
  if (!have_frame || info.width <= 0 || info.height <= 0)
    return std::nullopt;
  return info;
}
