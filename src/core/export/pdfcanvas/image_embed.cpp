#include "core/export/pdfcanvas/image_embed.h"

#include "core/content/picture.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace pdfcanvas {
namespace {

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc)
    return a;
  return pb <= pc ? b : c;
}

// Rows of 8-bit samples filtered the PNG way (each row prefixed by its filter type, the one
// of the five whose output has the smallest sum of absolute values, the usual heuristic)
// and then deflated: photographs and screenshots compress several times better than from
// the plain samples.
QByteArray png_predicted_flate(const QByteArray& samples, int width, int height, int components) {
  const qsizetype row = qsizetype(width) * components;
  QByteArray filtered;
  filtered.reserve((row + 1) * height);
  QByteArray zero(row, '\0');
  QByteArray candidate[5];
  for (auto& c : candidate)
    c.resize(row);
  for (int y = 0; y < height; ++y) {
    const auto* cur = reinterpret_cast<const uchar*>(samples.constData()) + y * row;
    const auto* up = y > 0 ? cur - row : reinterpret_cast<const uchar*>(zero.constData());
    long best_score = -1;
    int best = 0;
    for (int type = 0; type < 5; ++type) {
      auto* out = reinterpret_cast<uchar*>(candidate[type].data());
      long score = 0;
      for (qsizetype i = 0; i < row; ++i) {
        const int a = i >= components ? cur[i - components] : 0;
        const int b = up[i];
        const int c = i >= components ? up[i - components] : 0;
        int predicted = 0;
        switch (type) {
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = paeth(a, b, c);
          break;
        default:
          break;
        }
        out[i] = static_cast<uchar>(cur[i] - predicted);
        score += std::abs(static_cast<signed char>(out[i]));
      }
      if (best_score < 0 || score < best_score) {
        best_score = score;
        best = type;
      }
    }
    filtered += char(best);
    filtered += candidate[best];
  }
  // qCompress writes a four-byte length before a plain zlib stream.
  return qCompress(filtered, 9).mid(4);
}

// Stores raw samples Flate-compressed with PNG predictors.
void store_predicted(QPDFObjectHandle stream, const QByteArray& samples, int width, int height,
                     int components) {
  auto parms = QPDFObjectHandle::newDictionary();
  parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
  parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(components));
  parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(width));
  stream.replaceStreamData(png_predicted_flate(samples, width, height, components).toStdString(),
                           QPDFObjectHandle::newName("/FlateDecode"), parms);
}

} // namespace

PreparedImage prepare_image(const QImage& source) {
  if (source.isNull())
    throw MorvenaError(tr("immagine vuota"));
  PreparedImage out;
  out.width = source.width();
  out.height = source.height();
  const bool has_alpha = source.hasAlphaChannel();
  QImage argb = source.convertToFormat(QImage::Format_ARGB32);
  bool grey = source.isGrayscale();
  bool translucent = false;
  for (int y = 0; y < out.height && has_alpha && !translucent; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < out.width; ++x)
      if (qAlpha(row[x]) != 255) {
        translucent = true;
        break;
      }
  }
  out.components = grey ? 1 : 3;
  out.data.resize(qsizetype(out.width) * out.height * out.components);
  if (translucent)
    out.alpha.resize(qsizetype(out.width) * out.height);
  char* samples = out.data.data();
  char* alpha = out.alpha.data();
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < out.width; ++x) {
      const QRgb p = row[x];
      if (grey) {
        *samples++ = static_cast<char>(qRed(p));
      } else {
        *samples++ = static_cast<char>(qRed(p));
        *samples++ = static_cast<char>(qGreen(p));
        *samples++ = static_cast<char>(qBlue(p));
      }
      if (translucent)
        *alpha++ = static_cast<char>(qAlpha(p));
    }
  }
  return out;
}

PreparedImage prepare_image(const QByteArray& bytes) {
  if (const auto info = read_jpeg_header(bytes);
      info && info->bits == 8 && info->huffman_dct() &&
      (info->components == 1 || info->components == 3 || info->components == 4)) {
    // The bytes go into the file untouched, but only once Qt (the editor's decoder) has
    // read them, so that a broken file fails here and not later in some viewer. A reduced
    // size lets the JPEG decoder skip most of the work while still reading every scan; the
    // size the header claims is bounded first, and a file cut short is refused rather than
    // shown with grey rows.
    content::picture_size(bytes);
    if (!content::jpeg_is_whole(bytes))
      throw MorvenaError(tr("immagine non leggibile: file troncato"));
    QBuffer check;
    check.setData(bytes);
    QImageReader reader(&check, "jpeg");
    reader.setScaledSize(QSize(std::max(1, info->width / 8), std::max(1, info->height / 8)));
    if (reader.read().isNull())
      throw MorvenaError(fill(tr("immagine JPEG non leggibile ({})"), {reader.errorString()}));
    PreparedImage out;
    out.width = info->width;
    out.height = info->height;
    out.components = info->components;
    out.jpeg = true;
    out.data = bytes;
    return out;
  }
  return prepare_image(content::decode_picture(bytes));
}

QPDFObjectHandle embed_image(QPDF& pdf, const PreparedImage& image) {
  auto stream = QPDFObjectHandle::newStream(&pdf, image.data.toStdString());
  auto dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  const char* space = image.components == 1   ? "/DeviceGray"
                      : image.components == 4 ? "/DeviceCMYK"
                                              : "/DeviceRGB";
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
  if (image.jpeg) {
    // replaceStreamData keeps the bytes and declares them as already encoded.
    stream.replaceStreamData(image.data.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                             QPDFObjectHandle::newNull());
    if (image.components == 4) {
      // CMYK JPEG files store inverted samples (the Adobe convention, which Qt's reader
      // follows too); the decode array turns them back so the page shows what the editor
      // shows.
      auto decode = QPDFObjectHandle::newArray();
      for (int i = 0; i < 4; ++i) {
        decode.appendItem(QPDFObjectHandle::newInteger(1));
        decode.appendItem(QPDFObjectHandle::newInteger(0));
      }
      dict.replaceKey("/Decode", decode);
    }
  } else
    store_predicted(stream, image.data, image.width, image.height, image.components);
  if (!image.alpha.isEmpty()) {
    auto mask = QPDFObjectHandle::newStream(&pdf, image.alpha.toStdString());
    auto md = mask.getDict();
    md.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    md.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    md.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    md.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    md.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    md.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    store_predicted(mask, image.alpha, image.width, image.height, 1);
    dict.replaceKey("/SMask", pdf.makeIndirectObject(mask));
  }
  return pdf.makeIndirectObject(stream);
}

} // namespace pdfcanvas
