/*
 * Wraps one image in a new single-page PDF, and flattens transparent images to PNG. The first
 * bytes choose the path: JPEG data is checked through its header and kept as it is, anything else
 * is decoded by Qt into packed samples. Both paths fill the same ImageStream, from which
 * image_to_pdf builds the image dictionary, the page and its content. Refusals are thrown before
 * any PDF object exists.
 */
#include "core/document/image_pdf.h"

#include "core/document/normalize.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string>

namespace {

struct ImageStream {
  std::string data;
  int width = 0;
  int height = 0;
  const char* colour_space = "/DeviceRGB";
  bool dct = false;
  bool decode_inverted = false; // Adobe CMYK: the samples are stored inverted
};

ImageStream jpeg_stream(const QByteArray& image) {
  const std::optional<JpegInfo> info = read_jpeg_header(image);
  // The bytes go into the PDF undecoded under a dictionary that says 8 bits per component, so a
  // 12-bit, lossless or arithmetic-coded JPEG has to be refused here.
  if (!info || !info->huffman_dct() || info->bits != 8 || info->width <= 0 || info->height <= 0)
    throw ImageRefused(tr("JPEG non memorizzabile senza ricodifica"));
  ImageStream s;
  s.data.assign(image.constData(), static_cast<size_t>(image.size()));
  s.width = info->width;
  s.height = info->height;
  s.dct = true;
  switch (info->components) {
  case 1:
    s.colour_space = "/DeviceGray";
    break;
  case 3:
    s.colour_space = "/DeviceRGB";
    break;
  case 4:
    s.colour_space = "/DeviceCMYK";
    // Only four-component data takes the inversion from the Adobe segment; grey and RGB files
    // often carry that segment too and must keep their normal decoding.
    s.decode_inverted = info->adobe;
    break;
  default:
    throw ImageRefused(fill(tr("JPEG con {} componenti"), {QString::number(info->components)}));
  }
  return s;
}

ImageStream raster_stream(const QByteArray& image) {
  QImage img;
  if (!img.loadFromData(image))
    throw ImageRefused(tr("formato immagine non riconosciuto"));
  // The PDF image written here has no soft mask, so transparency would be lost silently;
  // flatten_on_white_png gives an opaque image instead.
  if (img.hasAlphaChannel())
    throw ImageRefused(tr("immagine con canale alfa"));
  const bool grey = img.isGrayscale();
  // Only two layouts leave this conversion, one byte or three bytes per pixel, which is what the
  // row size below relies on; palettes and 16-bit samples are reduced to them.
  const QImage px = img.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  ImageStream s;
  s.width = px.width();
  s.height = px.height();
  s.colour_space = grey ? "/DeviceGray" : "/DeviceRGB";
  const size_t row = static_cast<size_t>(s.width) * (grey ? 1 : 3);
  s.data.reserve(row * static_cast<size_t>(s.height));
  // QImage pads scan lines to four bytes while PDF rows are packed, so rows are copied one by one:
  // an RGB row 5 pixels wide gives 15 bytes out of a 16-byte line.
  for (int y = 0; y < s.height; ++y)
    s.data.append(reinterpret_cast<const char*>(px.constScanLine(y)), row);
  return s;
}

} // namespace

QByteArray image_to_pdf(const QByteArray& image, double width, double height) {
  // The size test comes first because the two bytes are read without a further check. A JPEG that
  // jpeg_stream refuses is not retried through raster_stream: the exception ends the call.
  const bool is_jpeg = image.size() >= 3 && static_cast<unsigned char>(image[0]) == 0xFF &&
                       static_cast<unsigned char>(image[1]) == 0xD8;
  const ImageStream img = is_jpeg ? jpeg_stream(image) : raster_stream(image);

  QPDF pdf;
  qpdf_guard([&] {
    pdf.emptyPDF();
    QPDFObjectHandle xobj = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = xobj.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(img.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(img.height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(img.colour_space));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // Each pair maps a sample range backwards (0 becomes 1, 1 becomes 0), one pair for each of the
    // four CMYK components.
    if (img.decode_inverted)
      dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    // Raw samples get Flate from the writer (it compresses unfiltered streams); JPEG data
    // keeps its own filter and is never decoded at the default decode level.
    xobj.replaceStreamData(
        img.data, img.dct ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
        QPDFObjectHandle::newNull());

    // An image is drawn in the unit square, so the matrix scales it to the page. The numbers get
    // the same four-decimal rounding as the MediaBox: 595.27559 is 595.2756 in both, and the image
    // meets the edges.
    const std::string content = QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n")
                                    .arg(format_number(width), format_number(height))
                                    .toStdString();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                        pdf_number(0), pdf_number(0), pdf_number(width), pdf_number(height)}));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", xobj);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  });
  return write_qpdf(pdf);
}

QByteArray flatten_on_white_png(const QByteArray& image) {
  QImage src;
  if (!src.loadFromData(image))
    throw MorvenaError(tr("formato immagine non riconosciuto"));
  // A format without alpha keeps the PNG opaque, so image_to_pdf will not refuse it for
  // transparency.
  QImage flat(src.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is saved, so that drawing is finished by
    // then.
    QPainter painter(&flat);
    painter.drawImage(0, 0, src);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!flat.save(&buffer, "PNG"))
    throw MorvenaError(tr("codifica PNG non riuscita"));
  return png;
}
