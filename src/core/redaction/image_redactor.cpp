/*
 * Repaints the samples of an image, and of its masks, where redaction marks fall on it.
 * redact_image drives the rest: pixels_under turns the marks into one flag per pixel, the samples
 * come from qpdf or else from PDFium, and the fill colour is worked out once as sample values of
 * the image's colour space. Those values go into the flagged pixels and stored wraps the result in
 * a new stream. opened_mask repeats these steps for the masks, on their own pixel grids. Flags are
 * only valid for the size they were made for, so a decoder that returns another size forces new
 * ones.
 */
#include "core/redaction/image_redactor.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/redaction/pdfium_pixels.h"

#include <QPolygonF>
#include <cmath>
#include <qpdf/Buffer.hh>
#include <string>

namespace redaction {
namespace {

// A missing key, a value of another type and a non-finite number all give `fallback`, so callers
// can read dictionary entries without testing them first.
double num(QPDFObjectHandle o, double fallback = 0) {
  return o.isNumber() && std::isfinite(o.getNumericValue()) ? o.getNumericValue() : fallback;
}

// Tint stands for both Separation and DeviceN. Unknown is what sends an image to PDFium instead of
// having its own samples painted.
enum class Kind { Gray, Rgb, Cmyk, Lab, Tint, Indexed, Unknown };

// `components` counts the samples of one pixel, so it is 1 for Indexed; the length of a palette
// entry is the component count of `base`.
struct Space {
  Kind kind = Kind::Unknown;
  int components = 0;
  // Indexed: the base space and its palette.
  std::shared_ptr<Space> base;
  // The highest index as the file declares it. The palette may hold fewer entries, so readers have
  // to check its size as well.
  int high = 0;
  std::string palette;
};

// Only the base of an Indexed space recurses, and `depth` stops a nested or self-referring one by
// answering Unknown.
Space space_of(QPDFObjectHandle cs, int depth = 0) {
  Space s;
  if (depth > 4)
    return s;
  if (cs.isName()) {
    const std::string n = cs.getName();
    if (n == "/DeviceGray" || n == "/CalGray" || n == "/G")
      return {Kind::Gray, 1, nullptr, 0, {}};
    if (n == "/DeviceRGB" || n == "/CalRGB" || n == "/RGB")
      return {Kind::Rgb, 3, nullptr, 0, {}};
    if (n == "/DeviceCMYK" || n == "/CMYK")
      return {Kind::Cmyk, 4, nullptr, 0, {}};
    return s;
  }
  if (!cs.isArray() || cs.getArrayNItems() < 1 || !cs.getArrayItem(0).isName())
    return s;
  const std::string family = cs.getArrayItem(0).getName();
  if (family == "/ICCBased" && cs.getArrayNItems() >= 2 && cs.getArrayItem(1).isStream()) {
    // The profile itself is not read: its component count alone decides whether the samples are
    // treated as grey, RGB or CMYK.
    const int n = int(num(cs.getArrayItem(1).getDict().getKey("/N"), 0));
    if (n == 1)
      return {Kind::Gray, 1, nullptr, 0, {}};
    if (n == 3)
      return {Kind::Rgb, 3, nullptr, 0, {}};
    if (n == 4)
      return {Kind::Cmyk, 4, nullptr, 0, {}};
    return s;
  }
  if (family == "/CalGray")
    return {Kind::Gray, 1, nullptr, 0, {}};
  if (family == "/CalRGB")
    return {Kind::Rgb, 3, nullptr, 0, {}};
  if (family == "/Lab")
    return {Kind::Lab, 3, nullptr, 0, {}};
  if (family == "/Separation")
    return {Kind::Tint, 1, nullptr, 0, {}};
  if (family == "/DeviceN" && cs.getArrayNItems() >= 2 && cs.getArrayItem(1).isArray())
    return {Kind::Tint, cs.getArrayItem(1).getArrayNItems(), nullptr, 0, {}};
  if ((family == "/Indexed" || family == "/I") && cs.getArrayNItems() == 4) {
    s.kind = Kind::Indexed;
    s.components = 1;
    s.base = std::make_shared<Space>(space_of(cs.getArrayItem(1), depth + 1));
    s.high = int(num(cs.getArrayItem(2), 0));
    QPDFObjectHandle lookup = cs.getArrayItem(3);
    if (lookup.isString()) {
      s.palette = lookup.getStringValue();
    } else if (lookup.isStream()) {
      const std::shared_ptr<Buffer> b = lookup.getStreamData(qpdf_dl_generalized);
      s.palette.assign(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    }
    // Palette entries can only be compared with the fill colour when the base has a known way to
    // RGB, so any other base makes the whole space Unknown.
    if (s.base->kind == Kind::Unknown || s.base->kind == Kind::Indexed)
      s.kind = Kind::Unknown;
    return s;
  }
  return s;
}

double luminance(RgbColor c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// The colour in the space's own components (their natural ranges).
std::vector<double> components_of(const Space& s, RgbColor c) {
  switch (s.kind) {
  case Kind::Gray:
    return {luminance(c)};
  case Kind::Rgb:
    return {c.r, c.g, c.b};
  case Kind::Cmyk: {
    // Takes out as much black as possible. (0.5, 0.25, 0) gives k = 0.5, then c = 0, m = 0.5 and y
    // = 1.
    const double k = 1.0 - std::max({c.r, c.g, c.b});
    // With pure black 1 - k is zero, and the divisions below would fail.
    if (k >= 1.0 - 1e-9)
      return {0, 0, 0, 1};
    return {(1 - c.r - k) / (1 - k), (1 - c.g - k) / (1 - k), (1 - c.b - k) / (1 - k), k};
  }
  // Only the lightness is kept: a and b stay 0, so a coloured fill comes out as a grey.
  case Kind::Lab:
    return {luminance(c) * 100.0, 0, 0};
  // Tints run the other way from light: 0 is no ink and 1 is full ink, so a black fill puts 1 in
  // each colorant.
  case Kind::Tint:
    return std::vector<double>(size_t(s.components), 1.0 - luminance(c));
  default:
    return {};
  }
}

// Reads one palette entry, so `v` must point at as many bytes as `base` has components. Lab and
// Tint are judged by their first byte alone, a rough grey that serves only to rank entries by
// closeness.
RgbColor rgb_of(const Space& base, const unsigned char* v) {
  auto f = [&](int i) { return v[i] / 255.0; };
  switch (base.kind) {
  case Kind::Gray:
    return {f(0), f(0), f(0)};
  case Kind::Rgb:
    return {f(0), f(1), f(2)};
  case Kind::Cmyk:
    return {(1 - f(0)) * (1 - f(3)), (1 - f(1)) * (1 - f(3)), (1 - f(2)) * (1 - f(3))};
  case Kind::Lab:
    return {f(0), f(0), f(0)};
  case Kind::Tint:
    return {1 - f(0), 1 - f(0), 1 - f(0)};
  default:
    return {0.5, 0.5, 0.5};
  }
}

// Samples of an image, read and written at (x, y, component).
struct Samples {
  std::string data;
  int width = 0;
  int height = 0;
  int bits = 8;
  int components = 1;
  // Bytes from one row to the next; a row ends on a whole byte even when its last sample does not.
  size_t stride = 0;

  unsigned max() const { return bits >= 16 ? 65535u : (1u << bits) - 1u; }
  // Checks no bounds: x, y and c must lie inside the image, and `data` must hold height × stride
  // bytes.
  void set(int x, int y, int c, unsigned value) {
    const size_t bit = size_t(x) * size_t(components) * size_t(bits) + size_t(c) * size_t(bits);
    unsigned char* row = reinterpret_cast<unsigned char*>(&data[size_t(y) * stride]);
    if (bits == 16) {
      // 16-bit samples are stored high byte first.
      row[bit / 8] = static_cast<unsigned char>(value >> 8);
      row[bit / 8 + 1] = static_cast<unsigned char>(value & 0xff);
    } else if (bits == 8) {
      row[bit / 8] = static_cast<unsigned char>(value);
    } else {
      // Samples fill a byte from its high bits down. With 2 bits, one component and x = 5, the
      // sample starts at bit 10: byte 1, shift 4, mask 0x30. The neighbours in that byte are kept.
      const int shift = 8 - bits - int(bit % 8);
      const unsigned mask = ((1u << bits) - 1u) << shift;
      row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~mask) | ((value << shift) & mask));
    }
  }
};

// The pixels of a width × height image drawn with `ctm` whose squares reach into a mark, as
// one flag per pixel; empty when none does.
std::vector<char> pixels_under(int width, int height, const QTransform& ctm,
                               const std::vector<QRectF>& marks) {
  std::vector<char> out;
  // Pixel rows run down from the top while the unit square runs up, hence the negative scale and
  // the shift by 1: row 0 starts at y = 1 and row `height` is y = 0. Qt applies the left matrix
  // first, then `ctm`.
  const QTransform to_page = QTransform(1.0 / width, 0, 0, -1.0 / height, 0, 1) * ctm;
  bool invertible = false;
  const QTransform to_pixels = to_page.inverted(&invertible);
  // A matrix that flattens the image to a line or a point gives it no area to cover, so no pixel
  // is flagged.
  if (!invertible)
    return out;
  bool any = false;
  for (const QRectF& m : marks) {
    // Narrows the search to the pixels near the mark. The box is widened by one pixel against
    // rounding and clipped to the image; under a rotation it is larger than the mark, so each
    // square is still tested below.
    const QRectF box = to_pixels.map(QPolygonF(m)).boundingRect();
    const int x0 = std::max(0, int(std::floor(box.left())) - 1);
    const int x1 = std::min(width, int(std::ceil(box.right())) + 1);
    const int y0 = std::max(0, int(std::floor(box.top())) - 1);
    const int y1 = std::min(height, int(std::ceil(box.bottom())) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // The bounding box of the pixel on the page. For a rotated or skewed image it is larger
        // than the pixel itself, so the test flags too many pixels rather than too few.
        const QRectF square = to_page.map(QPolygonF(QRectF(x, y, 1, 1))).boundingRect();
        const double ix = std::min(m.right(), square.right()) - std::max(m.left(), square.left());
        const double iy = std::min(m.bottom(), square.bottom()) - std::max(m.top(), square.top());
        // Squares that merely touch the edge of a mark stay: a mark ending at x = 20 and a pixel
        // starting there overlap by 0. A mark with negative width or height would never overlap,
        // so marks must come normalised.
        if (ix > 1e-6 && iy > 1e-6) {
          if (out.empty())
            out.assign(size_t(width) * size_t(height), 0);
          out[size_t(y) * size_t(width) + size_t(x)] = 1;
          any = true;
        }
      }
  }
  if (!any)
    out.clear();
  return out;
}

[[noreturn]] void undecodable(int page_number) {
  throw MorvenaError(fill(tr("Pagina {}: un'immagine sotto una zona da oscurare è in un "
                             "formato che non si può riscrivere (JBIG2, JPEG 2000 o simili)."),
                          {QString::number(page_number)}));
}

// The image's samples as qpdf decodes them; nullopt for a filter qpdf cannot decode.
std::optional<Samples> qpdf_samples(QPDFObjectHandle image, int components, int bits) {
  QPDFObjectHandle d = image.getDict();
  Samples s;
  s.width = int(num(d.getKey("/Width")));
  s.height = int(num(d.getKey("/Height")));
  s.bits = bits;
  s.components = components;
  s.stride = (size_t(s.width) * size_t(components) * size_t(bits) + 7) / 8;
  std::shared_ptr<Buffer> data;
  try {
    // This level also undoes lossy filters such as DCT, so a JPEG arrives here as plain samples.
    data = image.getStreamData(qpdf_dl_all);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!data)
    return std::nullopt;
  s.data.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  // Short data is filled with zeros and surplus data cut, so that Samples::set stays inside the
  // buffer for any pixel of the declared size.
  s.data.resize(s.stride * size_t(s.height), '\0');
  return s;
}

// The samples of a one-channel mask: qpdf's decoding, else PDFium's grey pixels (8 bits).
Samples mask_samples(QPDFObjectHandle mask, int bits, int page_number) {
  if (std::optional<Samples> s = qpdf_samples(mask, 1, bits))
    return *s;
  const std::optional<Pixels> px = pdfium_pixels(mask);
  if (!px)
    undecodable(page_number);
  Samples s;
  s.width = px->width, s.height = px->height, s.bits = 8, s.components = 1;
  s.stride = size_t(px->width);
  if (px->components == 1) {
    s.data = px->samples;
  } else {
    // A grey mask handed back as RGB: one channel of the three.
    s.data.reserve(px->samples.size() / 3);
    for (size_t i = 0; i < px->samples.size(); i += 3)
      s.data.push_back(px->samples[i]);
  }
  return s;
}

// A copy of `image` holding `samples`, unfiltered, with the other entries of its dictionary.
// A copy whose samples PDFium decoded (`converted`) is 8-bit grey or RGB without a /Decode.
QPDFObjectHandle stored(QPDF& pdf, QPDFObjectHandle image, const Samples& samples,
                        bool converted = false) {
  QPDFObjectHandle copy = QPDFObjectHandle::newStream(&pdf, samples.data);
  QPDFObjectHandle dict = image.getDict();
  // The filter entries are left behind because the new data is already decoded; keeping them would
  // make readers decode it again.
  for (const std::string& key : dict.getKeys())
    if (key != "/Length" && key != "/Filter" && key != "/DecodeParms")
      copy.getDict().replaceKey(key, dict.getKey(key));
  // Also met by a mask that PDFium turned into 8 bits: the depth, size and /Decode of the old
  // dictionary no longer describe the samples.
  if (converted || samples.bits != int(num(dict.getKey("/BitsPerComponent"), samples.bits))) {
    QPDFObjectHandle d = copy.getDict();
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(samples.bits));
    d.replaceKey("/Width", QPDFObjectHandle::newInteger(samples.width));
    d.replaceKey("/Height", QPDFObjectHandle::newInteger(samples.height));
    d.removeKey("/Decode");
    d.removeKey("/SMaskInData");
    if (converted) {
      d.replaceKey("/ColorSpace", QPDFObjectHandle::newName(
                                      samples.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
      if (d.getKey("/Mask").isArray())
        d.removeKey("/Mask"); // colour keys of the old samples
    }
  }
  return copy;
}

// Runs the /Decode mapping backwards, from a colour value to the stored sample. 0.25 under [1 0]
// with max 255 gives 0.75 × 255 = 191.25, so 191. A range of no width gives 0, and values outside
// the range are clamped.
unsigned sample_for(double value, double dmin, double dmax, unsigned max) {
  if (std::fabs(dmax - dmin) < 1e-12)
    return 0;
  const double s = std::round((value - dmin) / (dmax - dmin) * max);
  return unsigned(std::clamp(s, 0.0, double(max)));
}

// A mask (soft or stencil) of `image` opened where the marks are: the image shows there.
std::optional<QPDFObjectHandle> opened_mask(QPDF& pdf, QPDFObjectHandle mask, bool soft,
                                            const QTransform& ctm, const std::vector<QRectF>& marks,
                                            int page_number) {
  if (!mask.isStream())
    return std::nullopt;
  QPDFObjectHandle d = mask.getDict();
  const int w = int(num(d.getKey("/Width"))), h = int(num(d.getKey("/Height")));
  if (w <= 0 || h <= 0)
    return std::nullopt;
  const std::vector<char> under = pixels_under(w, h, ctm, marks);
  if (under.empty())
    return std::nullopt;
  const int bits = soft ? int(num(d.getKey("/BitsPerComponent"), 8)) : 1;
  Samples s = mask_samples(mask, bits, page_number);
  const std::vector<char> under_mask =
      s.width == w && s.height == h ? under : pixels_under(s.width, s.height, ctm, marks);
  QPDFObjectHandle decode = d.getKey("/Decode");
  // A /Decode that falls, as [1 0] does, swaps the meaning of the lowest and the highest sample.
  const bool inverted = decode.isArray() && decode.getArrayNItems() >= 2 &&
                        num(decode.getArrayItem(0)) > num(decode.getArrayItem(1));
  // Soft: full opacity; stencil: the sample that lets the image paint.
  const unsigned value = s.bits == 8 && bits != 8
                             ? (soft ? 255 : (inverted ? 255 : 0))
                             : (soft ? (inverted ? 0 : s.max()) : (inverted ? 1 : 0));
  // The flags may have been made again for another size and come out empty; the test keeps the
  // loop from indexing an empty vector.
  for (int y = 0; y < s.height && !under_mask.empty(); ++y)
    for (int x = 0; x < s.width; ++x)
      if (under_mask[size_t(y) * size_t(s.width) + size_t(x)])
        s.set(x, y, 0, value);
  if (s.bits == 8 && bits != 8 && !soft) {
    // A stencil decoded to grey by PDFium: kept as a soft mask of those levels.
    QPDFObjectHandle copy = stored(pdf, mask, s);
    copy.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    copy.getDict().removeKey("/ImageMask");
    copy.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return copy;
  }
  return stored(pdf, mask, s);
}

} // namespace

std::optional<QPDFObjectHandle> redact_image(QPDF& pdf, QPDFObjectHandle image,
                                             const QTransform& ctm,
                                             const std::vector<QRectF>& marks, RgbColor colour,
                                             int page_number) {
  QPDFObjectHandle d = image.getDict();
  const int width = int(num(d.getKey("/Width"))), height = int(num(d.getKey("/Height")));
  if (width <= 0 || height <= 0)
    return std::nullopt;
  // Tested before anything is decoded, so an image that no mark reaches cannot fail for its
  // format.
  const std::vector<char> under = pixels_under(width, height, ctm, marks);
  if (under.empty())
    return std::nullopt;
  const QString page = QString::number(page_number);
  const bool stencil = d.getKey("/ImageMask").isBool() && d.getKey("/ImageMask").getBoolValue();
  QPDFObjectHandle decode = d.getKey("/Decode");
  // Captures `decode` by reference: once PDFium's samples replace the originals and `decode` is
  // set to null, each call gives its fallback.
  auto decode_at = [&](int i, double fallback) {
    return decode.isArray() && decode.getArrayNItems() > i ? num(decode.getArrayItem(i), fallback)
                                                           : fallback;
  };

  Space space;
  int bits = 1;
  std::optional<Samples> raw;
  if (stencil) {
    space = {Kind::Gray, 1, nullptr, 0, {}};
    raw = qpdf_samples(image, 1, 1);
    if (!raw)
      undecodable(page_number);
  } else {
    space = space_of(d.getKey("/ColorSpace"));
    bits = int(num(d.getKey("/BitsPerComponent"), 8));
    // Samples::set handles only these depths, where a sample never straddles two bytes except at
    // 16 bits. Anything else leaves `raw` empty and takes the PDFium branch.
    const bool paintable = space.kind != Kind::Unknown &&
                           (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
    if (paintable)
      raw = qpdf_samples(image, space.components, bits);
  }
  // What qpdf cannot decode (or whose colours it cannot paint) PDFium decodes to grey or RGB;
  // the copy is stored as such.
  bool converted = false;
  std::string alpha;
  std::vector<char> pixels = under;
  if (!raw) {
    const std::optional<Pixels> px = pdfium_pixels(image);
    if (!px) {
      // `space` still describes the original here, which is how the two messages are told apart;
      // it is replaced only after this test.
      if (space.kind == Kind::Unknown)
        throw MorvenaError(fill(tr("Pagina {}: un'immagine sotto una zona da oscurare ha colori "
                                   "che non si possono riscrivere."),
                                {page}));
      undecodable(page_number);
    }
    converted = true;
    space = px->components == 1 ? Space{Kind::Gray, 1, nullptr, 0, {}}
                                : Space{Kind::Rgb, 3, nullptr, 0, {}};
    bits = 8;
    Samples s;
    s.width = px->width, s.height = px->height, s.bits = 8, s.components = px->components;
    s.stride = size_t(px->width) * size_t(px->components);
    s.data = px->samples;
    raw = s;
    alpha = px->alpha;
    // The flags were made for the size in the dictionary and would point at the wrong pixels of a
    // bitmap of another size.
    if (px->width != width || px->height != height)
      pixels = pixels_under(px->width, px->height, ctm, marks);
    decode = QPDFObjectHandle::newNull();
  }
  Samples s = *raw;
  const unsigned max = s.max();

  std::vector<unsigned> target;
  if (stencil) {
    // The sample that leaves the page as it was: the mark's fill then shows alone.
    target = {decode_at(0, 0) > decode_at(1, 1) ? 0u : 1u};
  } else if (space.kind == Kind::Indexed) {
    const Space& base = *space.base;
    int best = 0;
    double best_distance = 1e9;
    const size_t n = size_t(base.components);
    // Stops at the declared highest index or at the last whole entry, whichever comes first: 30
    // bytes of RGB hold entries 0 to 9 even if `high` is 255. On a tie the lower index wins.
    for (int i = 0; i <= space.high && (size_t(i) + 1) * n <= space.palette.size(); ++i) {
      const RgbColor c = rgb_of(base, reinterpret_cast<const unsigned char*>(space.palette.data()) +
                                          size_t(i) * n);
      const double dist = (c.r - colour.r) * (c.r - colour.r) +
                          (c.g - colour.g) * (c.g - colour.g) + (c.b - colour.b) * (c.b - colour.b);
      if (dist < best_distance) {
        best_distance = dist;
        best = i;
      }
    }
    // The index goes through /Decode too. At 4 bits, index 5 stays 5 by default and becomes 10
    // under [15 0].
    target = {sample_for(best, decode_at(0, 0), decode_at(1, max), max)};
  } else {
    // Holds one value per component of `space`, which the painting loop relies on when it indexes
    // `target`.
    const std::vector<double> values = components_of(space, colour);
    for (size_t c = 0; c < values.size(); ++c) {
      double lo = 0, hi = 1;
      // The default ranges of Lab: without a /Decode, an a or b of 0 becomes sample 128 at 8 bits.
      if (space.kind == Kind::Lab) {
        lo = c == 0 ? 0 : -100;
        hi = 100;
      }
      target.push_back(
          sample_for(values[c], decode_at(int(2 * c), lo), decode_at(int(2 * c + 1), hi), max));
    }
  }

  for (int y = 0; y < s.height && !pixels.empty(); ++y)
    for (int x = 0; x < s.width; ++x)
      if (pixels[size_t(y) * size_t(s.width) + size_t(x)]) {
        for (int c = 0; c < space.components; ++c)
          s.set(x, y, c, target[size_t(c)]);
        // Without this the fill colour would vanish wherever the image was transparent.
        if (!alpha.empty())
          alpha[size_t(y) * size_t(s.width) + size_t(x)] = char(255);
      }

  // Comes after the loop because the stream is made from the samples as they stand at this call.
  QPDFObjectHandle copy = stored(pdf, image, s, converted);
  // A soft mask in the dictionary takes precedence over the decoded alpha, and is opened below
  // instead.
  if (!alpha.empty() && !d.getKey("/SMask").isStream()) {
    // The alpha PDFium decoded with the colours (JPEG 2000's own) becomes a soft mask.
    Samples a;
    a.width = s.width, a.height = s.height, a.bits = 8, a.components = 1;
    a.stride = size_t(s.width);
    a.data = alpha;
    QPDFObjectHandle smask = QPDFObjectHandle::newStream(&pdf, a.data);
    QPDFObjectHandle md = smask.getDict();
    md.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    md.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    md.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    md.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    md.replaceKey("/Width", QPDFObjectHandle::newInteger(a.width));
    md.replaceKey("/Height", QPDFObjectHandle::newInteger(a.height));
    copy.getDict().replaceKey("/SMask", smask);
  }
  // A mask that hid a marked pixel would hide its fill as well. The masks are read from the
  // original dictionary, so the one just built from `alpha` is not opened twice; on nullopt the
  // copy keeps the entry it has.
  if (!stencil) {
    if (auto smask = opened_mask(pdf, d.getKey("/SMask"), true, ctm, marks, page_number))
      copy.getDict().replaceKey("/SMask", *smask);
    if (auto mask = opened_mask(pdf, d.getKey("/Mask"), false, ctm, marks, page_number))
      copy.getDict().replaceKey("/Mask", *mask);
  }
  return copy;
}

} // namespace redaction
