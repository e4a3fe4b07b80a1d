// The in-page helpers in the continuous column: search marks, comparison boxes and field veils
// are drawn on the pages around the shown one as well, at their places in the column (item
// positions and the pixels of the view), and go when their data goes; a press on a veil of
// another page makes that page the shown one, whose veils are live and take the press.
#include "editor_fixture.h"
#include "editor_test_access.h"
#include "ui/editor/compare_boxes.h"
#include "ui/editor/editor_search.h"
#include "ui/editor/form_fill.h"
#include "ui/items/pdf_field_veil.h"

#include <QGraphicsRectItem>
#include <QLineEdit>
#include <QTextEdit>
#include <functional>

using edtest::Ed;
using edtest::wait_for;

namespace {

QString line_at(double x, double y, const QString& text) {
  return QStringLiteral("BT /F1 12 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text);
}

// Four pages of 300 × 400 points, each with "rossi" at another height.
QByteArray rossi_pdf() {
  QList<fixtures::PageSpec> pages;
  for (int i = 0; i < 4; ++i)
    pages.append({300, 400, line_at(40, 350 - 60 * i, QStringLiteral("signor Rossi"))});
  return fixtures::make_pdf(pages);
}

// A continuous editor on `pdf` at zoom 1, the first page at the view's top.
struct ColumnEd : Ed {
  explicit ColumnEd(const QByteArray& pdf = rossi_pdf(), QSize size = QSize(700, 600))
      : Ed(4, pdf, size) {}
  void start() {
    view.set_continuous(true);
    view.goto_page(0);
    QApplication::processEvents();
  }
  // The helpers of page `index` drawn around the shown one, of type T.
  template <class T> QList<T*> helpers(int index) const {
    QList<T*> out;
    if (QGraphicsItem* layer = view.page_layer(index))
      for (QGraphicsItem* child : layer->childItems())
        if (auto* t = dynamic_cast<T*>(child))
          out.append(t);
    return out;
  }
  // How many pixels of the view inside the scene rectangle `r` pass `tinted`.
  int tinted_pixels(const QRectF& r, const std::function<bool(QColor)>& tinted) {
    const QImage shot = vp()->grab().toImage();
    const QRect px = view.mapFromScene(r).boundingRect() & shot.rect();
    int n = 0;
    for (int y = px.top(); y <= px.bottom(); ++y)
      for (int x = px.left(); x <= px.right(); ++x)
        n += tinted(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
  }
};

// Tints over white (greys, the text's edges included, are none of them).
bool yellowish(QColor c) { return c.red() > 200 && c.red() - c.blue() > 40; }
bool reddish(QColor c) {
  return c.red() > 200 && c.red() - c.green() > 20 && c.red() - c.blue() > 20;
}
bool bluish(QColor c) { return c.blue() > 200 && c.blue() - c.red() > 8; }

} // namespace

TEST(ColumnHelpers, SearchMarksOnEveryPageInViewAndOnThePageScrolledTo) {
  ColumnEd e(rossi_pdf(), QSize(700, 1000)); // taller than a page: two pages show at once
  auto* ts = new TextSearch(&e.view);
  e.start();
  e.view.hooks().open_search();
  SearchBarTestAccess::query_field(*ts->bar())->setText("rossi");
  ASSERT_TRUE(wait_for([&] { return !ts->search_pending(); }));
  ASSERT_EQ(ts->matches().size(), 4);
  ASSERT_EQ(ts->match_position(), 0);
  // Every page in the column's reach has its own result marked where the word is on it: the
  // shown page among its own marks, the others over their pictures; the current result (page
  // 1's) in its own colour wherever it is.
  const QColor current(255, 140, 0, 120), other(255, 215, 0, 80);
  const auto check_marks = [&] {
    const int shown = e.view.current_index();
    ASSERT_EQ(ts->search_marks().size(), 1);
    EXPECT_EQ(ts->search_marks().first()->rect().adjusted(1, 1, -1, -1),
              ts->matches().at(shown).box);
    EXPECT_EQ(ts->search_marks().first()->brush().color(), shown == 0 ? current : other);
    ASSERT_FALSE(e.view.neighbour_pages().isEmpty());
    for (int page : e.view.neighbour_pages()) {
      const QList<QGraphicsRectItem*> marks = e.helpers<QGraphicsRectItem>(page);
      ASSERT_EQ(marks.size(), 1) << page;
      ASSERT_EQ(ts->matches().at(page).page, page);
      EXPECT_EQ(marks.first()->brush().color(), page == 0 ? current : other) << page;
      EXPECT_EQ(marks.first()->sceneBoundingRect().adjusted(1, 1, -1, -1),
                ts->matches().at(page).box.translated(0, e.view.page_top(page)))
          << page;
    }
  };
  check_marks();
  // In the view's pixels: the words of pages 1 and 2 both have their marks.
  const auto word = [&](int page) {
    return ts->matches().at(page).box.adjusted(-1, -1, 1, 1).translated(0, e.view.page_top(page));
  };
  for (int page : {0, 1}) {
    ASSERT_TRUE(e.vp()->rect().contains(e.view.mapFromScene(word(page).center()))) << page;
    EXPECT_GT(e.tinted_pixels(word(page), yellowish), 20) << page;
  }

  // Scrolled on to page 3: the results stay marked on it and on the pages around.
  e.view.centerOn(150, e.view.page_top(2) + 20);
  QApplication::processEvents();
  ASSERT_EQ(e.view.current_index(), 2);
  check_marks();
  ASSERT_TRUE(e.vp()->rect().contains(e.view.mapFromScene(word(1).center())));
  EXPECT_GT(e.tinted_pixels(word(1), yellowish), 20);

  // Closing the search takes them all away.
  const QRectF second_word = word(1);
  QTest::keyClick(SearchBarTestAccess::query_field(*ts->bar()), Qt::Key_Escape);
  EXPECT_EQ(e.tinted_pixels(second_word, yellowish), 0);
  EXPECT_TRUE(ts->search_marks().isEmpty());
  for (int page : e.view.neighbour_pages())
    EXPECT_TRUE(e.helpers<QGraphicsRectItem>(page).isEmpty()) << page;
}

TEST(ColumnHelpers, ComparisonBoxesOnThePagesAroundTheShownOne) {
  ColumnEd e(fixtures::blank_pdf(300, 400, 4));
  auto* boxes = new CompareBoxes(&e.view);
  e.start();
  const QRectF on_first(20, 30, 100, 40), on_second(50, 60, 120, 80), on_third(10, 10, 50, 50);
  boxes->set_compare_overlay({{0, {on_first}}, {1, {on_second}}, {2, {on_third}}}, {0, 1, 2});
  ASSERT_EQ(boxes->items().size(), 1);
  EXPECT_EQ(boxes->items().first()->rect(), on_first);
  const QList<QGraphicsRectItem*> second = e.helpers<QGraphicsRectItem>(1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second.first()->sceneBoundingRect().adjusted(0.75, 0.75, -0.75, -0.75),
            on_second.translated(0, e.view.page_top(1)));
  EXPECT_EQ(second.first()->acceptedMouseButtons(), Qt::NoButton);
  ASSERT_TRUE(e.view.neighbour_pages().contains(2));
  EXPECT_EQ(e.helpers<QGraphicsRectItem>(2).size(), 1);
  EXPECT_TRUE(e.helpers<QGraphicsRectItem>(3).isEmpty());
  // Drawn in the view: the inside of page 2's box is tinted red, outside it stays white.
  const QRectF inside = on_second.translated(0, e.view.page_top(1)).adjusted(5, 5, -5, -5);
  const QRectF beside = inside.translated(150, 0);
  EXPECT_GT(e.tinted_pixels(inside, reddish), inside.width() * inside.height() * 0.8);
  EXPECT_EQ(e.tinted_pixels(beside, reddish), 0);

  // Scrolled to page 2, its box is the shown page's and page 1's hangs over its picture.
  e.view.centerOn(150, e.view.page_top(1) + 200);
  QApplication::processEvents();
  ASSERT_EQ(e.view.current_index(), 1);
  ASSERT_EQ(boxes->items().size(), 1);
  EXPECT_EQ(boxes->items().first()->rect(), on_second);
  ASSERT_EQ(e.helpers<QGraphicsRectItem>(0).size(), 1);
  EXPECT_EQ(e.helpers<QGraphicsRectItem>(0).first()->sceneBoundingRect().top() + 0.75,
            on_first.top() + e.view.page_top(0));

  boxes->clear();
  EXPECT_TRUE(boxes->items().isEmpty());
  for (int page : e.view.neighbour_pages())
    EXPECT_TRUE(e.helpers<QGraphicsRectItem>(page).isEmpty()) << page;
  const QRectF again = on_first.translated(0, e.view.page_top(0)).adjusted(5, 5, -5, -5);
  EXPECT_EQ(e.tinted_pixels(again, reddish), 0);
}

TEST(ColumnHelpers, FieldVeilsOnThePagesAroundAndLiveOnceThePageIsShown) {
  ColumnEd e(fixtures::blank_pdf(300, 400, 4));
  auto* fill = new FormFill(&e.view);
  e.start();
  // A text field on page 2, 40 points from the left and 100 from the top (PDF rectangles count
  // from the bottom).
  const QVariantMap entry{{"name", "cognome"},
                          {"type", "text"},
                          {"page", 1},
                          {"value", ""},
                          {"rect", QVariantList{40, 260, 200, 300}}};
  fill->set_fields({{1, {entry}}});
  EXPECT_TRUE(fill->veils().isEmpty()); // page 1 has none
  const QList<PdfFieldVeil*> drawn = e.helpers<PdfFieldVeil>(1);
  ASSERT_EQ(drawn.size(), 1);
  EXPECT_EQ(drawn.first()->field_rect(), QRectF(40, 100, 160, 40));
  EXPECT_EQ(drawn.first()->acceptedMouseButtons(), Qt::NoButton);
  EXPECT_FALSE(drawn.first()->acceptHoverEvents());
  const QRectF field = QRectF(40, 100, 160, 40).translated(0, e.view.page_top(1));
  EXPECT_EQ(drawn.first()->mapRectToScene(drawn.first()->field_rect()), field);
  ASSERT_TRUE(e.vp()->rect().contains(e.view.mapFromScene(field.center())));
  EXPECT_GT(e.tinted_pixels(field.adjusted(4, 4, -4, -4), bluish), 100);

  // A click on it: page 2 becomes the shown page, its veil is live and opens the text box.
  QTest::mouseClick(e.vp(), Qt::LeftButton, {}, e.view.mapFromScene(field.center()));
  QApplication::processEvents();
  EXPECT_EQ(e.view.current_index(), 1);
  ASSERT_EQ(fill->veils().size(), 1);
  EXPECT_EQ(fill->veils().first()->name(), "cognome");
  EXPECT_TRUE(e.helpers<PdfFieldVeil>(1).isEmpty()); // no picture of the shown page
  EXPECT_NE(fill->text_box(), nullptr);
}
