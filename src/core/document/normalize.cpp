#include "core/document/normalize.h"

#include <qpdf/Buffer.hh>

#include "core/platform/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

QString format_number(double value) {
  QString s = QString::number(std::fabs(value), 'f', 4);
  while (s.endsWith(QLatin1Char('0')))
    s.chop(1);
  if (s.endsWith(QLatin1Char('.')))
    s.chop(1);
  // Qt drops the sign of a negative zero; the C formatting the output must match keeps it.
  if (std::signbit(value))
    s.prepend(QLatin1Char('-'));
  return s;
}

QPDFObjectHandle pdf_number(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return QPDFObjectHandle::newInteger(static_cast<long long>(value));
  return QPDFObjectHandle::newReal(format_number(value).toStdString());
}

namespace {

bool read_rect(QPDFObjectHandle obj, double (&v)[4]) {
  if (!obj.isRectangle())
    return false;
  for (int i = 0; i < 4; ++i)
    v[i] = obj.getArrayItem(i).getNumericValue();
  return true;
}

PageBox box_from(const double (&v)[4]) {
  return PageBox{std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]),
                 std::fabs(v[3] - v[1])};
}

QPDFObjectHandle rect_array(double x0, double y0, double x1, double y1) {
  return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{pdf_number(x0), pdf_number(y0),
                                                                  pdf_number(x1), pdf_number(y1)});
}

void set_boxes(QPDFObjectHandle page, double w, double h) {
  page.replaceKey("/MediaBox", rect_array(0, 0, w, h));
  for (const char* key : {"/CropBox", "/TrimBox", "/ArtBox", "/BleedBox"})
    if (page.hasKey(key))
      page.removeKey(key);
}

// A /Rotate value as an integer (0 when absent or not a number).
int read_rotate_of(QPDFObjectHandle r) {
  if (r.isInteger())
    return r.getIntValueAsInt();
  if (r.isReal())
    return static_cast<int>(std::lround(r.getNumericValue()));
  return 0;
}

// The raw /Rotate value of the page as an integer (0 when absent or not a number).
int read_rotate(QPDFObjectHandle page) { return read_rotate_of(page.getKey("/Rotate")); }

// `data` as a zlib stream made of one stored (uncompressed) deflate block. The wrapper
// streams are a few dozen bytes: giving them /FlateDecode this way spares the writer a
// zlib compressor per stream, which dominated writing a document of thousands of turned
// pages, and costs 11 bytes each.
std::string stored_flate(const std::string& data) {
  const auto len = static_cast<unsigned>(data.size()); // < 65536: checked by the caller
  std::string out;
  out.reserve(data.size() + 11);
  out += '\x78';
  out += '\x01';
  out += '\x01'; // final block, stored
  out += static_cast<char>(len & 0xff);
  out += static_cast<char>((len >> 8) & 0xff);
  out += static_cast<char>(~len & 0xff);
  out += static_cast<char>((~len >> 8) & 0xff);
  out += data;
  unsigned a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const unsigned adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((adler >> shift) & 0xff);
  return out;
}

QPDFObjectHandle small_stream(QPDF& pdf, const std::string& data) {
  QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf);
  if (data.size() < 65536)
    s.replaceStreamData(stored_flate(data), QPDFObjectHandle::newName("/FlateDecode"),
                        QPDFObjectHandle::newNull());
  else
    s.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return s;
}

void wrap_contents(QPDF& pdf, QPDFObjectHandle page, const std::string& first) {
  std::vector<QPDFObjectHandle> items;
  items.push_back(small_stream(pdf, first));
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isArray()) {
    for (const QPDFObjectHandle& item : contents.getArrayAsVector())
      items.push_back(item);
  } else if (contents.isStream()) {
    items.push_back(contents);
  }
  items.push_back(small_stream(pdf, std::string("\nQ")));
  page.replaceKey("/Contents", QPDFObjectHandle::newArray(items));
}

// a·b for matrices written [a b c d e f] (row vectors: a point goes through a, then b).
PageMatrix multiply(const PageMatrix& x, const PageMatrix& y) {
  return PageMatrix{x.a * y.a + x.b * y.c,       x.a * y.b + x.b * y.d,
                    x.c * y.a + x.d * y.c,       x.c * y.b + x.d * y.d,
                    x.e * y.a + x.f * y.c + y.e, x.e * y.b + x.f * y.d + y.f};
}

// The appearance stream drawn turned: its /Matrix followed by the page's turn. The stream
// is copied first, because appearances are often shared between annotations (the same
// "Off" state of many check boxes) that need not all be turned alike.
QPDFObjectHandle turned_appearance(QPDF& pdf, QPDFObjectHandle stream, const PageMatrix& turn) {
  // The copy owns its bytes: a copyStream() would read them later from the original, which
  // the rest of the normalization may already have replaced by then.
  const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
  QPDFObjectHandle copy =
      pdf.newStream(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()));
  QPDFObjectHandle dict = stream.getDict().shallowCopy();
  dict.removeKey("/Length");
  copy.replaceDict(dict);
  dict = copy.getDict();
  PageMatrix own;
  QPDFObjectHandle mat = dict.getKey("/Matrix");
  if (mat.isArray() && mat.getArrayNItems() == 6) {
    double v[6];
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
      ok = ok && mat.getArrayItem(i).isNumber();
      v[i] = ok ? mat.getArrayItem(i).getNumericValue() : 0;
    }
    if (ok)
      own = PageMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  const PageMatrix m = multiply(own, turn);
  dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                 pdf_number(m.a), pdf_number(m.b), pdf_number(m.c), pdf_number(m.d),
                                 pdf_number(m.e), pdf_number(m.f)}));
  return copy;
}

void turn_appearances(QPDF& pdf, QPDFObjectHandle annot, int rotation, const PageMatrix& m) {
  QPDFObjectHandle flags = annot.getKey("/F");
  if (flags.isInteger() && (flags.getIntValue() & 16))
    return; // NoRotate: readers keep it upright whatever the page's turn
  const PageMatrix turn{m.a, m.b, m.c, m.d, 0, 0};
  QPDFObjectHandle ap = annot.getKey("/AP");
  if (ap.isDictionary()) {
    QPDFObjectHandle fresh = QPDFObjectHandle::newDictionary();
    for (const std::string& kind : ap.getKeys()) {
      QPDFObjectHandle v = ap.getKey(kind);
      if (v.isStream()) {
        fresh.replaceKey(kind, turned_appearance(pdf, v, turn));
      } else if (v.isDictionary()) {
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        for (const std::string& state : v.getKeys()) {
          QPDFObjectHandle st = v.getKey(state);
          states.replaceKey(state, st.isStream() ? turned_appearance(pdf, st, turn) : st);
        }
        fresh.replaceKey(kind, states);
      } else {
        fresh.replaceKey(kind, v);
      }
    }
    annot.replaceKey("/AP", fresh);
  }
  if (annot.getKey("/Subtype").isNameAndEquals("/Widget")) {
    // /R turns counter-clockwise, /Rotate clockwise: a field that read upright on the
    // turned page reads upright with its rotation taken back by the page's turn.
    QPDFObjectHandle mk = annot.getKey("/MK");
    QPDFObjectHandle fresh =
        mk.isDictionary() ? mk.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle r = fresh.getKey("/R");
    const int old = r.isNumber() ? static_cast<int>(std::lround(r.getNumericValue())) : 0;
    fresh.replaceKey("/R", QPDFObjectHandle::newInteger((((old - rotation) % 360) + 360) % 360));
    annot.replaceKey("/MK", fresh);
  }
}

void map_annotations(QPDF& pdf, QPDFObjectHandle page, int rotation, const PageMatrix& m) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray())
    return;
  for (QPDFObjectHandle annot : annots.getArrayAsVector()) {
    double r[4];
    if (!annot.isDictionary() || !read_rect(annot.getKey("/Rect"), r)) {
      warn(QStringLiteral("annotazione senza /Rect valido durante la normalizzazione"));
      continue;
    }
    const double xa = m.a * r[0] + m.c * r[1] + m.e, ya = m.b * r[0] + m.d * r[1] + m.f;
    const double xb = m.a * r[2] + m.c * r[3] + m.e, yb = m.b * r[2] + m.d * r[3] + m.f;
    annot.replaceKey("/Rect", rect_array(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb),
                                         std::max(ya, yb)));
    if (rotation != 0)
      turn_appearances(pdf, annot, rotation, m);
  }
}

} // namespace

PageBox effective_box(QPDFObjectHandle page) {
  double v[4];
  if (read_rect(page.getKey("/CropBox"), v) || read_rect(page.getKey("/MediaBox"), v))
    return box_from(v);
  return PageBox{};
}

PageMatrix normalization_matrix(int rotation, const PageBox& box) {
  const double x0 = box.x0, y0 = box.y0, w = box.width, h = box.height;
  switch (rotation) {
  case 90:
    return PageMatrix{0, -1, 1, 0, -y0, w + x0};
  case 180:
    return PageMatrix{-1, 0, 0, -1, w + x0, h + y0};
  case 270:
    return PageMatrix{0, 1, -1, 0, h + y0, -x0};
  default:
    return PageMatrix{1, 0, 0, 1, -x0, -y0};
  }
}

namespace {
// The page's own entry, else the nearest ancestor's in the page tree (as qpdf pushes
// inherited attributes down); a null object when none has it. The walk up is bounded, so a
// /Parent loop ends.
QPDFObjectHandle inherited(QPDFObjectHandle page, const char* key) {
  QPDFObjectHandle node = page;
  for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) {
    if (node.hasKey(key))
      return node.getKey(key);
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}
} // namespace

std::pair<double, double> normalized_size(QPDFObjectHandle page) {
  QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
  for (const char* key : {"/Rotate", "/CropBox", "/MediaBox"})
    if (QPDFObjectHandle v = inherited(page, key); !v.isNull())
      own.replaceKey(key, v);
  const int r = ((read_rotate(own) % 360) + 360) % 360;
  const PageBox box = effective_box(own);
  const bool quarter = r == 90 || r == 270;
  // The sides as the /MediaBox of the normalized page holds them (pdf_number's rounding).
  const auto side = [](double v) { return pdf_number(v).getNumericValue(); };
  return {side(quarter ? box.height : box.width), side(quarter ? box.width : box.height)};
}

std::optional<std::pair<double, double>> normalization_offset(QPDFObjectHandle page) {
  if (((read_rotate_of(inherited(page, "/Rotate")) % 360) + 360) % 360 != 0)
    return std::nullopt;
  double media[4], crop[4];
  if (!read_rect(inherited(page, "/MediaBox"), media))
    return std::nullopt;
  const PageBox m = box_from(media);
  QPDFObjectHandle c = inherited(page, "/CropBox");
  if (c.isNull())
    return std::make_pair(m.x0, m.y0);
  if (!read_rect(c, crop))
    return std::nullopt;
  const PageBox b = box_from(crop);
  if (b.x0 < m.x0 || b.y0 < m.y0 || b.x0 + b.width > m.x0 + m.width ||
      b.y0 + b.height > m.y0 + m.height)
    return std::nullopt;
  return std::make_pair(b.x0, b.y0);
}

std::optional<PageTurn> normalize_page(QPDF& pdf, QPDFObjectHandle page) {
  const int raw = read_rotate(page);
  int r = ((raw % 360) + 360) % 360;
  const PageBox box = effective_box(page);

  if (r == 0 && box.x0 == 0 && box.y0 == 0) {
    set_boxes(page, box.width, box.height);
    // A /Rotate that is a multiple of 360 (0, 360, -720) means no turn: drop it too, so
    // that no normalized page carries a /Rotate entry.
    if (page.hasKey("/Rotate"))
      page.removeKey("/Rotate");
    return std::nullopt;
  }
  if (r != 0 && r != 90 && r != 180 && r != 270) {
    warn(QStringLiteral("/Rotate non standard (%1): ignorato").arg(raw));
    r = 0;
  }
  const PageMatrix m = normalization_matrix(r, box);
  const bool quarter = r == 90 || r == 270;
  const double new_w = quarter ? box.height : box.width;
  const double new_h = quarter ? box.width : box.height;

  const QString cm = QStringLiteral("q %1 %2 %3 %4 %5 %6 cm\n")
                         .arg(format_number(m.a), format_number(m.b), format_number(m.c),
                              format_number(m.d), format_number(m.e), format_number(m.f));
  wrap_contents(pdf, page, cm.toStdString());
  set_boxes(page, new_w, new_h);
  if (page.hasKey("/Rotate"))
    page.removeKey("/Rotate");
  map_annotations(pdf, page, r, m);
  return PageTurn{r, m};
}
