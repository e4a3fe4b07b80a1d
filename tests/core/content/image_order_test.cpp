// Restacking an image of the page content on turned pages and for images drawn turned by
// their own matrix: the block is found by the same box the hit test gives, the drawing order
// changes, and the image stays where it was (poppler and PDFium draw every pixel outside it
// exactly as before).
#include "core/content/image_objects.h"
#include "core/content/image_order.h"
#include "core/document/document.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"

#include "../text/text_edit_checks.h"

#include <QImage>
#include <QTransform>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace content;
namespace checks = text_edit_checks;

namespace {

constexpr double W = 200, H = 300; // the page's own box, before any turn
constexpr double LOGO_W = 60, LOGO_H = 40;

struct Case {
  int rotate;     // the page's /Rotate
  double degrees; // the turn of the logo's own matrix
  double x0, y0;  // the corner of the page's /MediaBox
};

// The logo's matrix in the page's own (unturned) space: its unit square is the logo.
QTransform logo_matrix(const Case& c) {
  const double t = c.degrees * std::numbers::pi / 180;
  return QTransform(LOGO_W * std::cos(t), LOGO_W * std::sin(t), -LOGO_H * std::sin(t),
                    LOGO_H * std::cos(t), c.x0 + 100, c.y0 + 150);
}

QString cm(const QTransform& m) {
  QStringList numbers; // fixed notation: content streams know no exponents
  for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
    numbers << QString::number(v, 'f', 4);
  return numbers.join(QLatin1Char(' ')) + QStringLiteral(" cm");
}

// A green band drawn before the logo over its left part and a blue band after it over its
// right part, both in the logo's own frame; the logo itself is a red 4 × 4 image.
QByteArray turned_page(const Case& c) {
  const QString frame = cm(logo_matrix(c));
  const QString content = QStringLiteral("q %1 0 1 0 rg -0.3 0.3 0.6 0.4 re f Q\n"
                                         "q %1 /Logo Do Q\n"
                                         "q %1 0 0 1 rg 0.7 0.3 0.6 0.4 re f Q\n")
                              .arg(frame);
  const QString red = QStringLiteral("E01010").repeated(16) + QLatin1Char('>');
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [%1 %2 %3 %4] /Rotate %5 "
                     "/Contents 4 0 R /Resources << /XObject << /Logo 5 0 R >> >> >>")
          .arg(c.x0)
          .arg(c.y0)
          .arg(c.x0 + W)
          .arg(c.y0 + H)
          .arg(c.rotate),
      QStringLiteral("<< /Length %1 >>\nstream\n%2\nendstream")
          .arg(content.size() + 1)
          .arg(content),
      QStringLiteral("<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace "
                     "/DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 97 >>\n"
                     "stream\n") +
          red + "\nendstream",
  });
}

// Where the point (u, v) of the logo's unit square is shown on the turned page, in points
// from the shown page's top-left corner (the working copy's own coordinates).
QPointF shown(const Case& c, double u, double v) {
  const QPointF p = logo_matrix(c).map(QPointF(u, v)) - QPointF(c.x0, c.y0);
  switch (c.rotate) {
  case 90:
    return QPointF(p.y(), p.x());
  case 180:
    return QPointF(W - p.x(), p.y());
  case 270:
    return QPointF(H - p.y(), W - p.x());
  default:
    return QPointF(p.x(), H - p.y());
  }
}

QRgb pixel(const QImage& page, const QPointF& p) { return page.pixel(int(p.x()), int(p.y())); }
bool red(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }
bool green(QRgb c) { return qGreen(c) > 180 && qRed(c) < 80 && qBlue(c) < 80; }
bool blue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80; }

// Pixels that differ at all, outside `inside` grown by 1.5 points (its anti-aliased edge).
int differing_outside(const QImage& a, const QImage& b, const QRectF& inside) {
  if (a.isNull() || a.size() != b.size())
    return -1;
  const QRectF skip = inside.adjusted(-1.5, -1.5, 1.5, 1.5);
  int out = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!skip.contains(QPointF(x + 0.5, y + 0.5)) && a.pixel(x, y) != b.pixel(x, y))
        ++out;
  return out;
}

} // namespace

TEST(ImageOrder, TurnedPagesAndTurnedImagesRestackInPlace) {
  const Case cases[] = {
      {0, 0, 0, 0},   {90, 0, 0, 0},    {180, 0, 0, 0},  {270, 0, 0, 0},
      {0, 30, 0, 0},  {90, 30, 0, 0},   {180, 30, 0, 0}, {270, 30, 0, 0},
      {0, -90, 0, 0}, {90, 30, 15, 25}, {0, 30, 15, 25}, {270, 120, -10, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("/Rotate %1, logo turned %2°, box at %3,%4")
                     .arg(c.rotate)
                     .arg(c.degrees)
                     .arg(c.x0)
                     .arg(c.y0)
                     .toStdString());
    PdfDocument doc;
    doc.open_bytes(turned_page(c));
    const QByteArray page = doc.snapshot_page(0);
    // Picked as the user picks it: the hit test at the middle of the logo.
    const QPointF middle = shown(c, 0.5, 0.5);
    const std::optional<QVariantMap> hit = find_image_at(page, 0, middle.x(), middle.y());
    ASSERT_TRUE(hit);
    const QRectF rect = rect_of(*hit);
    // The drawing block is found by that same box.
    const QVariantList blocks = image_blocks(page, 0);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_LT(rect_distance(rect_of(blocks[0].toMap()), rect), 0.05);

    const QImage before_poppler = checks::poppler_page(page);
    const QImage before_pdfium = checks::pdfium_page(page);
    ASSERT_FALSE(before_poppler.isNull());
    const QPointF left = shown(c, 0.15, 0.5), right = shown(c, 0.85, 0.5);
    EXPECT_TRUE(red(pixel(before_poppler, middle)));
    EXPECT_TRUE(red(pixel(before_poppler, left)));   // the logo over the green band
    EXPECT_TRUE(blue(pixel(before_poppler, right))); // the blue band over the logo

    struct Move {
      QString where;
      QPointF changed;
      bool (*now)(QRgb);
    };
    const Move moves[] = {{ORDER_FRONT, right, red}, {ORDER_BACK, left, green}};
    for (const Move& m : moves) {
      SCOPED_TRACE(m.where.toStdString());
      const QByteArray out = set_order(page, 0, rect, m.where);
      ASSERT_NE(out, page);
      EXPECT_EQ(checks::qpdf_check(out), 0);
      // Asked again, nothing more changes.
      EXPECT_EQ(set_order(out, 0, rect, m.where), out);
      const QVariantList listed = list_images(out, 0);
      ASSERT_EQ(listed.size(), 1);
      EXPECT_LT(rect_distance(rect_of(listed[0].toMap()), rect), 0.05);
      const QImage poppler = checks::poppler_page(out);
      const QImage pdfium = checks::pdfium_page(out);
      EXPECT_EQ(differing_outside(before_poppler, poppler, rect), 0);
      EXPECT_EQ(differing_outside(before_pdfium, pdfium, rect), 0);
      EXPECT_TRUE(m.now(pixel(poppler, m.changed)));
      EXPECT_TRUE(m.now(pixel(pdfium, m.changed)));
      EXPECT_TRUE(red(pixel(poppler, middle)));
      EXPECT_TRUE(red(pixel(pdfium, middle)));
    }
  }
}
