#include "core/tools/lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
  // sin(px) / px is 0 / 0 at zero, where the limit is 1.
  if (std::abs(x) < 1e-9)
    return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

// The taps of one output coordinate: the first source index and normalised weights.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Taps> taps_for(int source_size, int target_size) {
  std::vector<Taps> out(static_cast<size_t>(target_size));
  const double ratio = double(source_size) / target_size;
  const double stretch = std::max(1.0, ratio); // widen the kernel when shrinking
  const double radius = LOBES * stretch;
  for (int i = 0; i < target_size; ++i) {
    // Pixel centres sit at half-integers. Reducing 10 pixels to 5 gives ratio 2, so output 0 is
    // centred on 1.0 with radius 6, and its range -5 to 7 is cut to 0 to 7.
    const double centre = (i + 0.5) * ratio;
    const int first = std::max(0, int(std::floor(centre - radius)));
    const int last = std::min(source_size - 1, int(std::ceil(centre + radius)));
    Taps& t = out[size_t(i)];
    t.first = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const double w = lanczos((s + 0.5 - centre) / stretch);
      t.weights.push_back(float(w));
      sum += w;
    }
    // Taps cut off at a border or sampled off-centre do not add up to 1. Dividing by their sum
    // keeps a flat area at its own brightness.
    if (sum != 0)
      for (float& w : t.weights)
        w = float(w / sum);
  }
  return out;
}

// The nearest byte, halves away from zero as std::lround rounds them, without the call: for
// 0 < v < 255 the fraction v − ⌊v⌋ is exact in floats.
inline uchar to_byte(float v) {
  if (!(v > 0))
    return 0;
  if (v >= 255)
    return 255;
  const int whole = static_cast<int>(v);
  return uchar(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// The taps of every output coordinate in one flat array: output i reads source samples
// first[i] … first[i] + count[i] − 1 with weights[offset[i] …]. Built once per pass.
struct FlatTaps {
  std::vector<int> first, count;
  std::vector<size_t> offset;
  std::vector<float> weights;
};

FlatTaps flatten(const std::vector<Taps>& taps) {
  FlatTaps out;
  out.first.reserve(taps.size());
  out.count.reserve(taps.size());
  out.offset.reserve(taps.size());
  for (const Taps& t : taps) {
    out.first.push_back(t.first);
    out.count.push_back(static_cast<int>(t.weights.size()));
    out.offset.push_back(out.weights.size());
    out.weights.insert(out.weights.end(), t.weights.begin(), t.weights.end());
  }
  return out;
}

// One source row through the horizontal taps into `out` (width × channels floats). Each
// output sample adds its taps in order, as a plain loop over them would. A colour row is first
// widened to four floats a pixel, so that the three channels of a tap are one multiply and one
// add of four lanes (the fourth unused): the same operations, in the same order, per channel.
// A colour row is RGB888, or with `rgb32` a row of QRgb pixels (their alpha ignored).
template <int Channels>
void filter_row(const uchar* row, int source_width, const FlatTaps& across, int width,
                std::vector<float>& widened, float* out, bool rgb32) {
  if constexpr (Channels == 1) {
    for (int x = 0; x < width; ++x) {
      const float* w = across.weights.data() + across.offset[size_t(x)];
      const uchar* in = row + across.first[size_t(x)];
      const int n = across.count[size_t(x)];
      float acc = 0;
      for (int k = 0; k < n; ++k)
        acc += w[k] * in[k];
      out[x] = acc;
    }
  } else {
    static_assert(Channels == 3);
    widened.resize(size_t(source_width) * 4);
    if (rgb32) {
      const auto* pixels = reinterpret_cast<const QRgb*>(row);
      for (int i = 0; i < source_width; ++i) {
        widened[size_t(i) * 4] = qRed(pixels[i]);
        widened[size_t(i) * 4 + 1] = qGreen(pixels[i]);
        widened[size_t(i) * 4 + 2] = qBlue(pixels[i]);
        widened[size_t(i) * 4 + 3] = 0;
      }
    } else {
      for (int i = 0; i < source_width; ++i) {
        widened[size_t(i) * 4] = row[i * 3];
        widened[size_t(i) * 4 + 1] = row[i * 3 + 1];
        widened[size_t(i) * 4 + 2] = row[i * 3 + 2];
        widened[size_t(i) * 4 + 3] = 0;
      }
    }
    for (int x = 0; x < width; ++x) {
      const float* w = across.weights.data() + across.offset[size_t(x)];
      const float* in = widened.data() + size_t(across.first[size_t(x)]) * 4;
      const int n = across.count[size_t(x)];
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) {
        const float wk = w[k];
        for (int c = 0; c < 4; ++c)
          acc[c] += wk * in[k * 4 + c];
      }
      out[x * 3] = acc[0];
      out[x * 3 + 1] = acc[1];
      out[x * 3 + 2] = acc[2];
    }
  }
}

template <int Channels>
void resample(const QImage& src, QImage& result, const std::vector<Taps>& across_taps,
              const std::vector<Taps>& down) {
  const bool rgb32 = src.format() == QImage::Format_RGB32;
  const int width = result.width(), height = result.height();
  const FlatTaps across = flatten(across_taps);
  const size_t stride = size_t(width) * Channels;
  // The horizontally filtered source rows the vertical taps still need, in a ring: the rows
  // an output row reads only move down the image, so each source row is filtered once and
  // the whole intermediate image is never held.
  int window = 1;
  for (const Taps& t : down)
    window = std::max(window, static_cast<int>(t.weights.size()));
  std::vector<float> ring(size_t(window) * stride);
  int next_row = 0; // the first source row not filtered yet
  const auto filtered = [&](int y) { return ring.data() + size_t(y % window) * stride; };
  std::vector<float> acc(stride);
  std::vector<float> widened;
  for (int y = 0; y < height; ++y) {
    const Taps& t = down[size_t(y)];
    const int last = t.first + static_cast<int>(t.weights.size()) - 1;
    next_row = std::max(next_row, t.first);
    for (; next_row <= last; ++next_row)
      filter_row<Channels>(src.constScanLine(next_row), src.width(), across, width, widened,
                           filtered(next_row), rgb32);
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < t.weights.size(); ++k) {
      const float w = t.weights[k];
      const float* in = filtered(t.first + int(k));
      for (size_t i = 0; i < stride; ++i)
        acc[i] += w * in[i];
    }
    uchar* out = result.scanLine(y);
    for (size_t i = 0; i < stride; ++i)
      out[i] = to_byte(acc[i]);
  }
}

} // namespace

QImage lanczos_resample(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1)
    return {};
  const bool grey = source.format() == QImage::Format_Grayscale8;
  // An opaque 32-bit image (what a colour JPEG decodes to) is read as it is: no RGB888 copy
  // of the whole source is made first.
  const QImage src = grey || source.format() == QImage::Format_RGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB888);
  const std::vector<Taps> across = taps_for(src.width(), width);
  const std::vector<Taps> down = taps_for(src.height(), height);
  QImage result(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (grey)
    resample<1>(src, result, across, down);
  else
    resample<3>(src, result, across, down);
  return result;
}
