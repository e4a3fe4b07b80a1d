// The content below a text that grows: it moves down only as far as the first white band tall
// enough, a path crossing the band's edge is split by its subpaths, and an edit that would
// push content off the page fails before anything moves.
#include "core/platform/errors.h"
#include "core/text/text_edit_pdfium.h"
#include "support/pdf_fixtures.h"
#include "text_edit_checks.h"

#include <gtest/gtest.h>

using namespace text_edit_checks;

namespace {

// Helvetica 12 text at (x, y) in PDF space on a 300 x 400 page.
QString text_at(double x, double y, const QString& text) {
  return QStringLiteral("BT /F1 12 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text);
}

QVariantMap span_named(const QByteArray& pdf, const QString& text) {
  for (const QVariant& s : text_edit::page_span_records(pdf, 0))
    if (s.toMap().value(QStringLiteral("text")).toString() == text)
      return s.toMap();
  return {};
}

double baseline(const QByteArray& pdf, const QString& text) {
  return span_named(pdf, text).value(QStringLiteral("baseline")).toDouble();
}

bool dark(const QImage& page, int x, int y) { return qGray(page.pixel(x, y)) < 160; }

} // namespace

TEST(ContentShift, StopsAtTheFirstWhiteBandTallEnough) {
  // Title at 50, the address right below it, a wide white strip, then the table.
  const QByteArray pdf =
      fixtures::make_pdf({{300, 400,
                           text_at(50, 350, "Title") + text_at(50, 335, "Address") +
                               text_at(50, 180, "Table") + "0 g 40 150 200 1 re f\n"}});
  const QVariantMap title = span_named(pdf, "Title");
  const auto done = text_edit::replace_span(pdf, 0, title, "One\nTwo\nThree");
  EXPECT_TRUE(done.shifted);
  EXPECT_NEAR(baseline(done.bytes, "Address"), 65 + 28.8, 0.05);
  EXPECT_NEAR(baseline(done.bytes, "Table"), 220, 0.05);
  const QImage page = pdfium_page(done.bytes);
  EXPECT_TRUE(dark(page, 100, 249)); // the table's rule stayed at 400 − 150
  // A shorter text moves nothing: a single line has no extra height.
  const auto same = text_edit::replace_span(pdf, 0, title, "Short");
  EXPECT_FALSE(same.shifted);
  EXPECT_NEAR(baseline(same.bytes, "Address"), 65, 0.05);
}

TEST(ContentShift, NoRoomLeftFailsBeforeMoving) {
  QString content = text_at(50, 350, "Title");
  for (double y = 338; y > 2; y -= 12)
    content += text_at(50, y, "Filler");
  const QByteArray pdf = fixtures::make_pdf({{300, 400, content}});
  try {
    text_edit::replace_span(pdf, 0, span_named(pdf, "Title"), "One\nTwo");
    ADD_FAILURE() << "content pushed off the page";
  } catch (const MorvenaError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("non c'è più spazio nella pagina")));
  }
}

TEST(ContentShift, PathsAreSplitAtTheBandUnlessASubpathStraddlesIt) {
  // One blue path: the rule under the header (400 − 90) and two rules of the table body far
  // below; a separate path with a vertical border crossing the whole strip, so light that the
  // strip still counts as white.
  const QString rules = "0 0 1 RG 2 w 20 310 m 280 310 l 20 150 m 280 150 l 20 100 m 280 100 l S\n"
                        "0.97 G 1 w 10 320 m 10 90 l S\n";
  const QByteArray pdf = fixtures::make_pdf(
      {{300, 400, text_at(50, 350, "Title") + text_at(50, 325, "Header") + rules}});
  const auto done = text_edit::replace_span(pdf, 0, span_named(pdf, "Title"), "One\nTwo");
  ASSERT_TRUE(done.shifted);
  EXPECT_NEAR(baseline(done.bytes, "Header"), 75 + 14.4, 0.05);
  const QImage before = pdfium_page(pdf), after = pdfium_page(done.bytes);
  ASSERT_TRUE(dark(before, 150, 90));
  EXPECT_FALSE(dark(after, 150, 90)); // the header rule moved with the header…
  EXPECT_TRUE(dark(after, 150, 104));
  EXPECT_GT(qBlue(after.pixel(150, 104)), 200); // …in its own colour
  EXPECT_TRUE(dark(after, 150, 250));           // the body rules stayed
  EXPECT_TRUE(dark(after, 150, 300));
  // The border is whole and unmoved.
  EXPECT_LT(qGray(after.pixel(10, 82)), 254);
  EXPECT_EQ(qGray(after.pixel(10, 318)), 255);
  EXPECT_EQ(qpdf_check(done.bytes), 0);
}
