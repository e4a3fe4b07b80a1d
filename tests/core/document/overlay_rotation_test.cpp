// Turning overlay records with their page.
#include "core/document/overlay_rotation.h"

#include <gtest/gtest.h>

namespace {

QVariantList pt(double x, double y) { return {x, y}; }

} // namespace

TEST(OverlayRotation, HalfTurnAndOtherAnglesChangeNothing) {
  const QVariantList before{QVariantMap{{"type", "stamp"}, {"rect", QVariantList{1, 2, 3, 4}}}};
  // Only 90 and 270 act, and the angle is not reduced first: -90 is not read as 270.
  for (int deg : {0, 180, 45, -90, 360}) {
    // rotate_items changes the list it is given, so each angle starts from a fresh copy.
    QVariantList recs = before;
    rotate_items(recs, deg, 842, 595);
    EXPECT_EQ(recs, before) << deg;
  }
}

TEST(OverlayRotation, QuarterTurnsMapRectsAndStrokes) {
  // One record with a rect, one with strokes and one with neither; width and colour are there to
  // show that other values are left alone.
  QVariantList recs{
      QVariantMap{{"type", "stamp"}, {"rect", QVariantList{10, 20, 30, 50}}, {"width", 2.0}},
      QVariantMap{{"type", "ink"},
                  {"strokes", QVariantList{QVariantList{pt(10, 20), pt(15, 25)}}},
                  {"color", QVariantList{0, 0, 0.55}}},
      QVariantMap{{"type", "textbox"}, {"text", "x"}}};
  QVariantList r90 = recs;
  // The sizes are those of the page after the turn, so (x, y) becomes (842 - y, x).
  rotate_items(r90, 90, 842, 595);
  // (10, 20) -> (822, 10); (30, 50) -> (792, 30); re-ordered corners.
  EXPECT_EQ(r90[0].toMap()["rect"].toList(), (QVariantList{792.0, 10.0, 822.0, 30.0}));
  EXPECT_EQ(r90[0].toMap()["width"], 2.0);
  EXPECT_EQ(r90[1].toMap()["strokes"].toList()[0].toList(),
            (QVariantList{pt(822, 10), pt(817, 15)}));
  EXPECT_EQ(r90[1].toMap()["color"], recs[1].toMap()["color"]);
  EXPECT_EQ(r90[2], recs[2]);

  // Starts again from recs, not from r90, so the two turns are checked independently.
  QVariantList r270 = recs;
  rotate_items(r270, 270, 842, 595);
  // (x, y) -> (y, H - x)
  EXPECT_EQ(r270[0].toMap()["rect"].toList(), (QVariantList{20.0, 565.0, 50.0, 585.0}));
  EXPECT_EQ(r270[1].toMap()["strokes"].toList()[0].toList(),
            (QVariantList{pt(20, 585), pt(25, 580)}));
}

TEST(OverlayRotation, FormFieldsKeepTheirTurnAgainstThePage) {
  QVariantList recs{
      QVariantMap{{"type", "field"}, {"ft", "text"}, {"rect", QVariantList{0, 0, 9, 9}}},
      QVariantMap{{"type", "stamp"}, {"rect", QVariantList{0, 0, 9, 9}}}};
  rotate_items(recs, 90, 842, 595);
  // The field's rotation goes down by the page's turn, modulo 360: 0 - 90 gives 270, and the next
  // quarter turn gives 180.
  EXPECT_EQ(recs[0].toMap().value("rotation").toInt(), 270);
  EXPECT_FALSE(recs[1].toMap().contains("rotation"));
  // Width and height swap at each call because every quarter turn exchanges the page's sides.
  rotate_items(recs, 90, 595, 842);
  EXPECT_EQ(recs[0].toMap().value("rotation").toInt(), 180);
  rotate_items(recs, 270, 842, 595); // turned back
  // 180 - 270 is -90, which wraps to 270.
  EXPECT_EQ(recs[0].toMap().value("rotation").toInt(), 270);
  rotate_items(recs, 270, 595, 842);
  EXPECT_FALSE(recs[0].toMap().contains("rotation")); // turned back to where it began: upright
}
