/*
 * Builds a PNG in memory: the image is brought to grey, RGB or RGBA, each row is filtered and fed
 * to one zlib stream, and the compressed bytes are wrapped in chunks. `open_chunk` and
 * `close_chunk` work as a pair on the same buffer, and a chunk must be closed before the next is
 * opened, since closing takes everything up to the buffer's end as its data.
 */
#include "core/platform/png_encode.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Most significant byte first, as PNG stores its integers.
void put_u32(QByteArray& out, quint32 v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(bytes, 4);
}

// Ends the chunk that open_chunk began at `length_at`: its length field is filled in and its
// CRC (over type and data) appended.
void close_chunk(QByteArray& out, qsizetype length_at) {
  // The 8 bytes taken off are the length field and the type. For IHDR, opened at offset 8 and
  // ending at 29, this gives 29 - 8 - 8 = 13.
  const qsizetype data_len = out.size() - length_at - 8;
  const quint32 len = static_cast<quint32>(data_len);
  out[length_at] = char(len >> 24);
  out[length_at + 1] = char(len >> 16);
  out[length_at + 2] = char(len >> 8);
  out[length_at + 3] = char(len);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.constData() + length_at + 4),
                          static_cast<uInt>(data_len + 4));
  put_u32(out, static_cast<quint32>(crc));
}

// Writes a zero length as a placeholder and returns its offset. An offset stays valid when the
// buffer grows and moves, which a pointer would not.
qsizetype open_chunk(QByteArray& out, const char* type) {
  const qsizetype at = out.size();
  put_u32(out, 0);
  out.append(type, 4);
  return at;
}

// Whether every pixel of an RGB888 image has R = G = B.
bool all_grey(const QImage& rgb) {
  const int w = rgb.width();
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* p = rgb.constScanLine(y);
    for (int x = 0; x < w; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2])
        return false;
  }
  return true;
}

} // namespace

QByteArray encode_png(const QImage& image) {
  if (image.isNull())
    return {};
  const bool alpha = image.hasAlphaChannel();
  QImage src = alpha ? image.convertToFormat(QImage::Format_RGBA8888)
               : image.format() == QImage::Format_Grayscale8
                   ? image
                   : image.convertToFormat(QImage::Format_RGB888);
  if (src.isNull())
    return {};
  bool grey = src.format() == QImage::Format_Grayscale8;
  // Only images without alpha are tested, as the grey form written here has no place for
  // transparency.
  if (!grey && !alpha && all_grey(src)) {
    src = src.convertToFormat(QImage::Format_Grayscale8);
    grey = !src.isNull();
    if (!grey)
      return {};
  }
  const int w = src.width();
  const int h = src.height();
  const int channels = grey ? 1 : alpha ? 4 : 3;
  // Bytes of pixel data only. Scan lines may be padded: 5 RGB pixels take 15 bytes in a 16-byte
  // line, and the padding must not be encoded.
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(channels);

  QByteArray out;
  try {
    out.reserve(static_cast<qsizetype>(row * static_cast<size_t>(h) / 4 + 1024));
    out.append("\x89PNG\r\n\x1a\n", 8);
    const qsizetype ihdr = open_chunk(out, "IHDR");
    put_u32(out, static_cast<quint32>(w));
    put_u32(out, static_cast<quint32>(h));
    const char color_type = grey ? 0 : alpha ? 6 : 2;
    const char rest[5] = {8, color_type, 0, 0, 0}; // depth, colour, deflate, filters, no interlace
    out.append(rest, 5);
    close_chunk(out, ihdr);

    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
      return {};
    // One byte more than the row, for the filter type that precedes each row.
    std::vector<unsigned char> filtered(row + 1);
    std::vector<unsigned char> zout(1 << 18);
    qsizetype idat = open_chunk(out, "IDAT");
    // Runs deflate until it leaves room in `zout`; a full buffer means more output may be pending.
    // An IDAT chunk may end anywhere in the stream, because readers join the chunks' data before
    // inflating.
    const auto drain = [&](int flush) {
      int rc;
      do {
        z.next_out = zout.data();
        z.avail_out = static_cast<uInt>(zout.size());
        rc = deflate(&z, flush);
        out.append(reinterpret_cast<const char*>(zout.data()),
                   static_cast<qsizetype>(zout.size() - z.avail_out));
      } while (z.avail_out == 0 && rc != Z_STREAM_END);
      // Chunks of a few megabytes keep the CRC passes short and the file streamable.
      if (out.size() - idat > (8 << 20) && flush == Z_NO_FLUSH) {
        close_chunk(out, idat);
        idat = open_chunk(out, "IDAT");
      }
      return rc;
    };
    for (int y = 0; y < h; ++y) {
      const uchar* cur = src.constScanLine(y);
      // Filter "Up": each byte minus the byte above it (the first row has none above).
      filtered[0] = y == 0 ? 0 : 2;
      if (y == 0) {
        std::memcpy(filtered.data() + 1, cur, row);
      } else {
        const uchar* above = src.constScanLine(y - 1);
        // The difference wraps modulo 256: 10 below 250 is stored as 16, and a reader gets 250 +
        // 16 = 266, which is 10 again.
        for (size_t i = 0; i < row; ++i)
          filtered[i + 1] = static_cast<unsigned char>(cur[i] - above[i]);
      }
      z.next_in = filtered.data();
      z.avail_in = static_cast<uInt>(filtered.size());
      drain(Z_NO_FLUSH);
    }
    const int rc = drain(Z_FINISH);
    deflateEnd(&z);
    // Anything but Z_STREAM_END means the stream is incomplete, so no partial file is returned.
    if (rc != Z_STREAM_END)
      return {};
    close_chunk(out, idat);
    close_chunk(out, open_chunk(out, "IEND"));
  } catch (const std::bad_alloc&) {
    return {};
  }
  return out;
}
