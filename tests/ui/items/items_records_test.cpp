// Overlay records: defaults, round trips through the items, colours and the dispatch.
#include "core/fonts/font_catalogue.h"
#include "support/required_tools.h"
#include "ui/items/items.h"
#include "ui/variant_print.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Checks that an overlay record survives the trip into a graphics item and back. Most tests build
// an item through item_from_dict or a class's own from_dict, read it back with to_dict and compare
// the maps, so geometry, colours and defaults are judged by what would be saved. Others build
// items directly to look at laid-out text lines, fonts, natural sizes or stacking. L writes number
// lists in the form the records use, which lets expected and actual values be compared whole.
QVariantList L(std::initializer_list<double> v) {
  QVariantList out;
  for (double d : v)
    out.append(d);
  return out;
}

// Gives an empty map when no item could be built, so a caller comparing two results should first
// check that they aren't empty. The item is destroyed on return and only its record remains.
QVariantMap dict_of(const QVariantMap& record, const AssetMap& assets = {}) {
  auto item = item_from_dict(record, assets);
  if (!item)
    return {};
  return overlay_of(item.get())->to_dict();
}

QByteArray png(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// (first character, length) of every laid-out line of a text document.
QList<QPair<int, int>> lines_of(QTextDocument* doc) {
  // QTextLine counts characters from the start of its block, so the block's position is added to
  // give offsets in the whole document. Two equal lists therefore mean that every wrap falls at
  // the same character.
  QList<QPair<int, int>> out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (int i = 0; i < b.layout()->lineCount(); ++i)
      out.append(
          {b.position() + b.layout()->lineAt(i).textStart(), b.layout()->lineAt(i).textLength()});
  return out;
}

} // namespace

TEST(ItemsRecords, EveryTypeRoundTripsStably) {
  const AssetMap assets{{"sig_0000abcd.png", png(40, 20, Qt::red)}};
  // The values are chosen to come back unchanged. Colours have at most four decimals, the
  // precision to_dict writes. The comb's box is 75 wide because its width follows its text: six
  // letters at a pitch of 12.5, from x 5 to 80.
  const QVariantMap records[] = {
      {{"type", "textbox"},
       {"rect", L({10, 20, 190, 60})},
       {"text", "Riga uno\nRiga due"},
       {"font", "Times New Roman"},
       {"size", 14.0},
       {"color", L({0.1, 0.2, 0.3})}},
      {{"type", "combtext"},
       {"rect", L({5, 6, 80, 30})},
       {"text", "RSSMRA"},
       {"font", "Courier New"},
       {"size", 11.0},
       {"color", L({0, 0, 1})},
       {"pitch", 12.5}},
      {{"type", "stamp"},
       {"kind", "cross"},
       {"rect", L({1, 2, 15, 16})},
       {"color", L({0.5, 0, 0})},
       {"width", 3.0}},
      {{"type", "ink"},
       {"strokes", QVariantList{QVariantList{L({100, 200}), L({110, 260})},
                                QVariantList{L({105, 210}), L({103, 212}), L({120, 230})}}},
       {"color", L({0, 0, 0.55})},
       {"width", 1.6}},
      {{"type", "highlight"}, {"rect", L({0, 0, 300, 12})}, {"color", L({1, 0.92, 0.23})}},
      {{"type", "image"}, {"rect", L({50, 60, 200, 135})}, {"asset", "sig_0000abcd.png"}},
      {{"type", "field"},
       {"ft", "choice"},
       {"name", "provincia"},
       {"rect", L({10, 10, 180, 32})},
       {"options", QVariantList{"Prima voce", "Seconda voce"}},
       {"combo", true},
       {"border", QVariant::fromValue(nullptr)},
       {"bg", L({0.94, 0.95, 0.99})}},
  };
  for (const QVariantMap& rec : records) {
    SCOPED_TRACE(rec["type"].toString().toStdString());
    const QVariantMap once = dict_of(rec, assets);
    // Without this stop, a type that failed to load would give two empty maps, and the stability
    // check below would pass.
    ASSERT_FALSE(once.isEmpty());
    // A second trip must change nothing, which also covers the text box, whose first trip may
    // alter its height.
    EXPECT_EQ(dict_of(once, assets), once);
    if (rec["type"] == "textbox") {
      // The height follows the laid-out text; everything else is kept.
      QVariantMap expected = rec;
      expected.remove("rect");
      // The rect is taken out of a copy so that the remaining keys can be compared as one map.
      QVariantMap got = once;
      const QVariantList r = got.take("rect").toList();
      EXPECT_EQ(got, expected);
      // Left, top and right must match the record; the bottom need only lie below the top at 20.
      EXPECT_EQ(r.mid(0, 3), L({10, 20, 190}));
      EXPECT_GT(r[3].toDouble(), 20.0);
    } else {
      EXPECT_EQ(once, rec);
    }
  }
}

TEST(ItemsRecords, MissingKeysTakeTheirDefaults) {
  const QVariantList r = L({0, 0, 20, 20});
  const QVariantMap tb = dict_of({{"type", "textbox"}, {"rect", r}});
  EXPECT_EQ(tb["text"], "");
  EXPECT_EQ(tb["font"], DEFAULT_FONT());
  EXPECT_EQ(tb["size"], 12.0);
  EXPECT_EQ(tb["color"], L({0, 0, 0}));
  // The comb ignores the record's width of 20 and takes the width of its cells, while the height
  // of 20 is kept.
  const QVariantMap comb = dict_of({{"type", "combtext"}, {"rect", r}});
  EXPECT_EQ(comb["pitch"], 14.0);
  EXPECT_EQ(comb["size"], 12.0);
  EXPECT_EQ(comb["rect"], L({0, 0, 42, 20})); // three empty cells of 14
  const QVariantMap stamp = dict_of({{"type", "stamp"}, {"rect", r}});
  EXPECT_EQ(stamp["kind"], "check");
  EXPECT_EQ(stamp["width"], 2.0);
  EXPECT_EQ(stamp["color"], L({0, 0, 0}));
  // An empty stroke list still makes an item; a record with no strokes key at all makes none, as
  // the next test checks.
  const QVariantMap ink = dict_of({{"type", "ink"}, {"strokes", QVariantList{}}});
  EXPECT_EQ(ink["color"], L({0, 0, 0.55}));
  EXPECT_EQ(ink["width"], 1.6);
  EXPECT_EQ(dict_of({{"type", "highlight"}, {"rect", r}})["color"], L({1, 0.92, 0.23}));
  const QVariantMap field = dict_of({{"type", "field"}, {"rect", r}});
  // Comparing the whole map shows that a field gains only ft and name; options, border and the
  // like stay absent when the record lacks them.
  EXPECT_EQ(field, (QVariantMap{{"type", "field"}, {"ft", "text"}, {"name", ""}, {"rect", r}}));
}

TEST(ItemsRecords, UnknownTypesAndBrokenRecordsGiveNoItem) {
  const QVariantList r = L({0, 0, 20, 20});
  EXPECT_EQ(item_from_dict({{"type", "ellipse"}, {"rect", r}}, {}), nullptr);
  EXPECT_EQ(item_from_dict({{"rect", r}}, {}), nullptr);
  EXPECT_EQ(item_from_dict({{"type", "stamp"}}, {}), nullptr);
  EXPECT_EQ(item_from_dict({{"type", "stamp"}, {"rect", L({1, 2, 3})}}, {}), nullptr);
  EXPECT_EQ(item_from_dict({{"type", "ink"}}, {}), nullptr);
  // The counterpart of the failures above: the same type with a complete rect does load, so those
  // nulls come from what the records lack.
  EXPECT_NE(item_from_dict({{"type", "stamp"}, {"rect", r}}, {}), nullptr);
}

TEST(ItemsRecords, ReversedRectIsNormalized) {
  EXPECT_EQ(dict_of({{"type", "highlight"}, {"rect", L({30, 40, 10, 20})}})["rect"],
            L({10, 20, 30, 40}));
}

TEST(ItemsRecords, ColoursAreWrittenWithFourDecimals) {
  StampItem s("dot", QColor(20, 20, 150), 2.0);
  // 20 / 255 = 0.07843 is written as 0.0784, and 150 / 255 = 0.58824 as 0.5882.
  EXPECT_EQ(s.to_dict()["color"], L({0.0784, 0.0784, 0.5882}));
  TextBoxItem t("x", "Arial", 12, QColor(20, 20, 150));
  EXPECT_EQ(t.to_dict()["color"], L({0.0784, 0.0784, 0.5882}));
}

TEST(ItemsRecords, TextBoxKeepsItsLineBreaksAfterARoundTrip) {
  // An empty catalogue fails the test instead of skipping it, since the wraps depend on the font's
  // widths.
  if (FONTS().empty())
    FAIL() << fixtures::missing_message("the font Arial", "fonts-liberation2").toStdString();
  TextBoxItem box("Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, "
                  "ché la diritta via era smarrita.\nAhi quanto a dir qual era è cosa dura",
                  "Arial", 12, Qt::black);
  box.set_text_width(180);
  box.setPos(30, 40);
  const auto before = lines_of(box.document());
  ASSERT_GT(before.size(), 3); // it does wrap
  const QVariantMap rec = box.to_dict();
  // The record's width is the wrapping width that was set, not the width of the longest line.
  // Loading the record can then wrap the text at the same places.
  EXPECT_EQ(rec["rect"].toList()[2].toDouble() - rec["rect"].toList()[0].toDouble(), 180.0);
  auto back = TextBoxItem::from_dict(rec);
  EXPECT_EQ(back->pos(), QPointF(30, 40));
  EXPECT_EQ(lines_of(back->document()), before);
  EXPECT_EQ(back->to_dict(), rec);
}

TEST(ItemsRecords, TextBoxWrapsOnlyAtSpaces) {
  // A word wider than the box stays whole on its own line.
  TextBoxItem box("corto Supercalifragilistichespiralidoso corto", "Arial", 12, Qt::black);
  box.set_text_width(60);
  const auto lines = lines_of(box.document());
  ASSERT_EQ(lines.size(), 3);
  // "corto " fills offsets 0 to 5, so the long word starts at 6; its 33 letters and the space
  // after them make 34.
  EXPECT_EQ(lines[1], qMakePair(6, 34));
}

TEST(ItemsRecords, InkPointsSurviveARoundTripAndAResize) {
  const QVariantMap rec{{"type", "ink"},
                        {"strokes", QVariantList{QVariantList{L({100, 200}), L({110, 260})}}},
                        {"color", L({0, 0, 0.55})},
                        {"width", 1.6}};
  auto ink = InkItem::from_dict(rec);
  // The item sits at the top left corner of its strokes' bounds, and the base size is their
  // extent: 110 - 100 by 260 - 200.
  EXPECT_EQ(ink->pos(), QPointF(100, 200));
  EXPECT_EQ(ink->base_size(), QSizeF(10, 60));
  EXPECT_EQ(ink->to_dict(), rec);
  // Doubling the size scales the points about the item's position: x goes from 110 to 100 + 2 × 10
  // = 120, y from 260 to 200 + 2 × 60 = 320.
  ink->set_geometry(ink->pos(), ink->size() * 2);
  EXPECT_EQ(ink->to_dict()["strokes"], (QVariantList{QVariantList{L({100, 200}), L({120, 320})}}));
}

TEST(ItemsRecords, FieldKeepsItsOtherPropertiesAndNamesItselfInTheTooltip) {
  const QVariantMap rec{
      {"type", "field"},       {"ft", "button"},   {"name", ""}, {"rect", L({0, 0, 100, 26})},
      {"caption", "Pulsante"}, {"action", "reset"}};
  auto f = FieldItem::from_dict(rec);
  // The keys type, ft, name and rect are held apart from the properties, and to_dict joins them
  // again.
  EXPECT_EQ(f->props(), (QVariantMap{{"caption", "Pulsante"}, {"action", "reset"}}));
  // With an empty name the tooltip falls back to the field's type.
  EXPECT_EQ(f->toolTip(), QString::fromUtf8("Campo «button» — si compila nel PDF esportato"));
  // A nullopt leaves that part alone: here the name changes and the action survives.
  f->set_field(QString("invia"), std::nullopt);
  EXPECT_EQ(f->toolTip(), QString::fromUtf8("Campo «invia» — si compila nel PDF esportato"));
  EXPECT_EQ(f->to_dict()["action"], "reset");
  // A given map replaces all the properties, so caption and action go. Its rect key is dropped,
  // because the geometry belongs to the item and must not be overridden by a property.
  f->set_field(std::nullopt, QVariantMap{{"rect", L({9, 9, 9, 9})}, {"tooltip", "x"}});
  EXPECT_EQ(f->props(), (QVariantMap{{"tooltip", "x"}}));
  EXPECT_EQ(f->to_dict()["rect"], L({0, 0, 100, 26}));
  EXPECT_EQ(FieldItem::SYMBOLS().value("check"), QString::fromUtf8("✓"));
}

TEST(ItemsRecords, MakeQFontUsesTheCatalogueAndRoundsHalvesToEven) {
  const FontEntry* bold_italic = FONTS().find("Arial Grassetto Corsivo");
  if (!bold_italic)
    FAIL() << fixtures::missing_message("the font Arial Grassetto Corsivo", "fonts-liberation2")
                  .toStdString();
  const QFont f = make_qfont("Arial Grassetto Corsivo", 12.5);
  EXPECT_EQ(f.family(), bold_italic->family);
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.italic());
  // 12.5 goes down to 12 and 13.5 up to 14, each to the even neighbour. 11.6 rounds as usual, and
  // 0.3 is raised to 1 because Qt accepts no pixel size of zero.
  EXPECT_EQ(f.pixelSize(), 12);
  EXPECT_EQ(make_qfont("Arial", 13.5).pixelSize(), 14);
  EXPECT_EQ(make_qfont("Arial", 11.6).pixelSize(), 12);
  EXPECT_EQ(make_qfont("Arial", 0.3).pixelSize(), 1);
  // A name the catalogue doesn't know falls back to plain Arial.
  const QFont unknown = make_qfont("Nessuno", 10);
  EXPECT_EQ(unknown.family(), "Arial");
  EXPECT_FALSE(unknown.bold());
}

TEST(ItemsRecords, ImageSizeFollowsThePictureWhenNoneIsGiven) {
  ImageItem img("a.png", png(200, 50, Qt::blue));
  // Each pixel counts for 0.75: 200 × 0.75 = 150 and 50 × 0.75 = 37.5.
  EXPECT_EQ(img.size(), QSizeF(150, 37.5));
}

TEST(ItemsRecords, HighlightLiesUnderTheOtherOverlays) {
  // Qt stacks sibling items by z value before insertion order, so a highlight added last still
  // lies beneath a stamp at 0.
  EXPECT_EQ(HighlightItem(QSizeF(10, 10)).zValue(), -1.0);
  EXPECT_EQ(StampItem("check", Qt::black, 2).zValue(), 0.0);
}
