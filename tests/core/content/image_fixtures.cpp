/*
 * Builds one-page PDFs and PNG pictures in memory as input for the image tests. The two page
 * functions differ in the content stream they hand to a shared builder, which supplies the same
 * images and font, so a difference between their pages comes from drawing order alone. The PNG
 * function stands apart and gives pictures to insert.
 */
#include "image_fixtures.h"

#include "support/form_fixtures.h"

#include <QBuffer>
#include <QImage>

namespace fixtures {
namespace {

QByteArray page_with(const QString& content, const QString& logo_extra) {
  // Hex-coded streams keep the file ASCII, as the object writer takes text.
  const QString grey = QStringLiteral("B0").repeated(64) + QLatin1Char('>');
  // Both stream lengths count the closing '>': 64 grey bytes give 128 digits and /Length 129, 16
  // pixels of three bytes give 96 digits and /Length 97. A new image size needs a new /Length.
  const QString red = QStringLiteral("E01010").repeated(16) + QLatin1Char('>');
  // Objects are numbered by their place in this list, so the logo is 6 0 R because it comes sixth;
  // inserting one earlier would break the references.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
      "/XObject << /Bg 5 0 R /Logo 6 0 R >> /Font << /F1 7 0 R >> >> >>",
      QStringLiteral("<< /Length %1 >>\nstream\n%2\nendstream")
          .arg(content.size() + 1)
          .arg(content),
      QStringLiteral("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                     "/DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 129 >>\n"
                     "stream\n") +
          grey + "\nendstream",
      QStringLiteral("<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace "
                     "/DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 97 %1 >>\n"
                     "stream\n")
              .arg(logo_extra) +
          red + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

} // namespace

QByteArray image_page(const QString& extra, const QString& logo_extra) {
  return page_with(QStringLiteral("q 200 0 0 200 0 0 cm /Bg Do Q\n"
                                  "q 40 0 0 30 20 150 cm /Logo Do Q\n"
                                  "BT /F1 24 Tf 30 80 Td (Text) Tj ET\n") +
                       extra,
                   logo_extra);
}

QByteArray covered_text_page() {
  return page_with(QStringLiteral("q 40 0 0 30 20 150 cm /Logo Do Q\n"
                                  "BT /F1 24 Tf 30 80 Td (Text) Tj ET\n"
                                  "q 200 0 0 200 0 0 cm /Bg Do Q\n"),
                   {});
}

QByteArray png_bytes(int w, int h, unsigned rgb) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(0xFF000000u | rgb));
  QByteArray out;
  QBuffer buffer(&out);
  // The buffer must be open for writing before save() can use it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

} // namespace fixtures
