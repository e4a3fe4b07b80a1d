// The Lanczos-3 resampler of the compression tool.
#include "core/tools/lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

// These tests check lanczos_resample in two ways: against properties a resampled picture must
// have, and against a slower second implementation kept here. Flat colour, output size, output
// format and a hard black-to-white edge are checked directly. For noisy images reference_resample
// computes the picture in two whole-image passes, and the last test compares its rows with the
// resampler's byte by byte. Since that match is exact, the order of the float operations in the
// reference is part of what is tested.
TEST(Lanczos, FlatAreasStayFlatAndSizesAreExact) {
  struct Case {
    QImage::Format format;
    int w, h, nw, nh;
  } cases[] = {
      {QImage::Format_Grayscale8, 300, 200, 97, 61},
      {QImage::Format_RGB888, 64, 64, 17, 130}, // shrinking one way, enlarging the other
      {QImage::Format_ARGB32, 10, 10, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nw);
    QImage src(c.w, c.h, c.format);
    // The expected colour is read back from the source further down, so the grey case is compared
    // with whatever grey this fill stored.
    src.fill(QColor(120, 60, 200));
    const QImage out = lanczos_resample(src, c.nw, c.nh);
    ASSERT_EQ(out.size(), QSize(c.nw, c.nh));
    // Grey stays one channel; the other formats, ARGB32 included, come out as RGB888 without
    // alpha.
    EXPECT_EQ(out.format(), c.format == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8
                                                                  : QImage::Format_RGB888);
    for (int y = 0; y < out.height(); y += 7)
      for (int x = 0; x < out.width(); x += 5)
        EXPECT_EQ(out.pixelColor(x, y), src.pixelColor(0, 0).toRgb()) << x << "," << y;
  }
  EXPECT_TRUE(lanczos_resample(QImage(), 5, 5).isNull());
}

TEST(Lanczos, AnEdgeStaysSharperThanABoxAverage) {
  // Black left half, white right half, shrunk by 4: the edge spans at most two pixels and
  // the halves keep their values away from it.
  QImage src(400, 8, QImage::Format_Grayscale8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 400; ++x)
      src.scanLine(y)[x] = x < 200 ? 0 : 255;
  // The ratio is 400 / 100 = 4, so the edge at source column 200 falls between target pixels 49
  // and 50. Pixel 10 is centred on column 42 and a Lanczos-3 window reaches 12 columns either way,
  // so it sees black alone.
  const QImage out = lanczos_resample(src, 100, 2);
  const uchar* row = out.constScanLine(1);
  EXPECT_LE(row[10], 2);
  EXPECT_GE(row[90], 253);
  int grey = 0;
  for (int x = 0; x < 100; ++x)
    grey += row[x] > 20 && row[x] < 235;
  EXPECT_LE(grey, 2);
}

namespace {
// The resampler as first written: the whole horizontal pass into floats, then the vertical
// one, every channel's taps added one after the other. The streaming resampler must give
// exactly these bytes.
QImage reference_resample(const QImage& source, int width, int height) {
  const bool grey = source.format() == QImage::Format_Grayscale8;
  const QImage src = grey ? source : source.convertToFormat(QImage::Format_RGB888);
  const int channels = grey ? 1 : 3;
  const int sw = src.width(), sh = src.height();
  // The weights belong to consecutive source samples: weights[k] applies to sample first + k.
  struct Taps {
    int first = 0;
    std::vector<float> weights;
  };
  const auto taps_for = [](int source_size, int target_size) {
    // The guard returns the limit value 1 near zero, where the quotient would be 0 / 0.
    const auto sinc = [](double x) {
      return std::abs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    };
    std::vector<Taps> out(static_cast<size_t>(target_size));
    const double ratio = double(source_size) / target_size;
    // Shrinking widens the kernel by the ratio so that it also filters out detail; enlarging keeps
    // it at its natural radius of 3. From 120 to 311 the stretch stays 1, from 400 to 100 it is 4
    // and the radius 12.
    const double stretch = std::max(1.0, ratio);
    const double radius = 3 * stretch;
    for (int i = 0; i < target_size; ++i) {
      // Pixel centres lie at half positions: with ratio 4, target 10 is centred at 10.5 * 4 = 42
      // and its taps run from 30 to 54.
      const double centre = (i + 0.5) * ratio;
      const int first = std::max(0, int(std::floor(centre - radius)));
      const int last = std::min(source_size - 1, int(std::ceil(centre + radius)));
      Taps& t = out[size_t(i)];
      t.first = first;
      double sum = 0;
      for (int s = first; s <= last; ++s) {
        // Samples beyond the window get weight 0 but are still stored, otherwise k would no longer
        // line up with first + k.
        const double x = (s + 0.5 - centre) / stretch;
        const double w = std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
        t.weights.push_back(float(w));
        sum += w;
      }
      // Windows cut off at the image border have lost some weight, so dividing by the sum keeps
      // flat areas flat there too. The sum is kept in double while the weights are already rounded
      // to float; changing that can change the last bits.
      if (sum != 0)
        for (float& w : t.weights)
          w = float(w / sum);
    }
    return out;
  };
  const std::vector<Taps> across = taps_for(sw, width), down = taps_for(sh, height);
  std::vector<float> middle(size_t(sh) * width * channels);
  for (int y = 0; y < sh; ++y) {
    const uchar* row = src.constScanLine(y);
    float* out = middle.data() + size_t(y) * width * channels;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // Float addition is not associative, so taps are added singly in ascending order; another
        // grouping could round a byte differently.
        float acc = 0;
        for (size_t k = 0; k < across[size_t(x)].weights.size(); ++k)
          acc +=
              across[size_t(x)].weights[k] * row[(across[size_t(x)].first + int(k)) * channels + c];
        out[x * channels + c] = acc;
      }
  }
  QImage result(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  // Rows of the intermediate buffer are packed, unlike QImage scan lines, which may end in
  // padding.
  const size_t stride = size_t(width) * channels;
  std::vector<float> acc(stride);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < down[size_t(y)].weights.size(); ++k) {
      const float* in = middle.data() + size_t(down[size_t(y)].first + int(k)) * stride;
      for (size_t i = 0; i < stride; ++i)
        acc[i] += down[size_t(y)].weights[k] * in[i];
    }
    // The kernel has negative lobes, so sums near an edge can fall below 0 or pass 255 and must be
    // clamped before the cast, which would wrap them.
    for (size_t i = 0; i < stride; ++i)
      result.scanLine(y)[i] = uchar(std::clamp(std::lround(acc[i]), 0L, 255L));
  }
  return result;
}
} // namespace

TEST(Lanczos, TheStreamingPassesGiveTheSameBytesAsWholeImagePasses) {
  struct Case {
    QImage::Format format;
    int w, h, nw, nh;
  } cases[] = {
      {QImage::Format_RGB888, 413, 587, 206, 293},     // a scan halved
      {QImage::Format_Grayscale8, 413, 587, 137, 195}, // by three
      {QImage::Format_RGB888, 120, 90, 311, 47},       // wider, lower
      {QImage::Format_RGB32, 64, 64, 64, 64},          // same size
      {QImage::Format_RGB32, 413, 587, 206, 293},      // a colour JPEG as it decodes, halved
      {QImage::Format_Grayscale8, 5, 700, 1, 3},       // a sliver
  };
  // A fixed seed makes a failing case repeat with the same pixels.
  std::mt19937 random(42);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh);
    QImage src(c.w, c.h, c.format);
    // Noise over gradients: every tap weighs something different.
    for (int y = 0; y < c.h; ++y) {
      uchar* row = src.scanLine(y);
      // The noise also covers row padding and the unused byte of RGB32, so reading either as
      // picture data would show up as a difference.
      for (qsizetype i = 0; i < src.bytesPerLine(); ++i)
        row[i] = uchar((i * 3 + y * 5 + int(random() % 90)) & 0xff);
    }
    const QImage ours = lanczos_resample(src, c.nw, c.nh);
    const QImage reference = reference_resample(src, c.nw, c.nh);
    ASSERT_EQ(ours.size(), reference.size());
    ASSERT_EQ(ours.format(), reference.format());
    // Just the pixel bytes are compared, 206 * 3 = 618 for the first case, because the padding
    // after them has no defined content.
    for (int y = 0; y < ours.height(); ++y)
      ASSERT_EQ(std::memcmp(ours.constScanLine(y), reference.constScanLine(y),
                            size_t(ours.width()) * (ours.depth() / 8)),
                0)
          << "row " << y;
  }
}
