/*
 * Resamples an image in two one-dimensional passes. taps_for works out, for each output column and
 * again for each output row, which source pixels contribute and with what weight. The horizontal
 * pass applies the column taps into a float buffer, and the vertical pass mixes that buffer's rows
 * into the result. Values become bytes only at the very end, so negative or overshooting
 * intermediates are not cut off between the passes.
 */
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

// The kernel has negative lobes, so a sharp edge can give values below 0 or above 255, which would
// wrap in a plain cast.
uchar to_byte(float v) { return uchar(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

QImage lanczos_resample(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1)
    return {};
  const bool grey = source.format() == QImage::Format_Grayscale8;
  const QImage src = grey ? source : source.convertToFormat(QImage::Format_RGB888);
  const int channels = grey ? 1 : 3;
  const int sw = src.width(), sh = src.height();
  const std::vector<Taps> across = taps_for(sw, width);
  const std::vector<Taps> down = taps_for(sh, height);

  // Horizontal pass into floats (source rows x target columns), then the vertical one.
  std::vector<float> middle(size_t(sh) * width * channels);
  for (int y = 0; y < sh; ++y) {
    // QImage may pad its rows, so each one is reached through its scan line, while the float
    // buffer is packed.
    const uchar* row = src.constScanLine(y);
    float* out = middle.data() + size_t(y) * width * channels;
    for (int x = 0; x < width; ++x) {
      const Taps& t = across[size_t(x)];
      for (int c = 0; c < channels; ++c) {
        float acc = 0;
        for (size_t k = 0; k < t.weights.size(); ++k)
          acc += t.weights[k] * row[(t.first + int(k)) * channels + c];
        out[x * channels + c] = acc;
      }
    }
  }
  QImage result(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  const size_t stride = size_t(width) * channels;
  std::vector<float> acc(stride);
  for (int y = 0; y < height; ++y) {
    const Taps& t = down[size_t(y)];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < t.weights.size(); ++k) {
      const float w = t.weights[k];
      const float* in = middle.data() + size_t(t.first + int(k)) * stride;
      for (size_t i = 0; i < stride; ++i)
        acc[i] += w * in[i];
    }
    uchar* out = result.scanLine(y);
    for (size_t i = 0; i < stride; ++i)
      out[i] = to_byte(acc[i]);
  }
  return result;
}
