// The search bar, the match marks and the "textsel" word selection on a real editor with a
// real document whose text sits at known places.
#include "editor_fixture.h"
#include "editor_test_access.h"
#include "support/cjk_fixtures.h"
#include "ui/editor/editor_search.h"

#include <QClipboard>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using edtest::Ed;
using edtest::wait_for;

namespace {

QString line_at(double x, double y, const QString& text) {
  return QStringLiteral("BT /F1 12 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text);
}

// Page 1: two lines; page 2: nothing; page 3: one more "rossi".
QByteArray text_pdf() {
  return fixtures::make_pdf({{300, 400,
                              line_at(40, 350, QStringLiteral("Via Roma ROSSI,")) +
                                  line_at(40, 320, QStringLiteral("mamma mia bella"))},
                             {300, 400, {}},
                             {300, 400, line_at(60, 100, QStringLiteral("signor Rossi"))}});
}

struct SearchEd : Ed {
  TextSearch* ts = new TextSearch(&view);
  explicit SearchEd(const QByteArray& pdf = text_pdf()) : Ed(3, pdf) {}
  SearchBar* open_bar() {
    view.hooks().open_search();
    return ts->bar();
  }
  // Types the query and waits for the delayed search to run.
  void type_query(const QString& q) {
    QLineEdit* f = SearchBarTestAccess::query_field(*ts->bar());
    f->selectAll();
    QTest::keyClicks(f, q);
    EXPECT_TRUE(ts->search_pending());
    EXPECT_TRUE(wait_for([&] { return !ts->search_pending(); }));
  }
  // The same for text the test keyboard cannot type (characters beyond ASCII), put into
  // the field as an input method would.
  void enter_query(const QString& q) {
    SearchBarTestAccess::query_field(*ts->bar())->setText(q);
    EXPECT_TRUE(ts->search_pending());
    EXPECT_TRUE(wait_for([&] { return !ts->search_pending(); }));
  }
  QString label() const { return SearchBarTestAccess::count_label(*ts->bar())->text(); }
  QPointF centre(int word) { return ts->words().at(word).box().center(); }
};

} // namespace

TEST(EditorSearch, BarTypingStepsWrapAndClose) {
  SearchEd e;
  SearchBar* bar = e.open_bar();
  ASSERT_NE(bar, nullptr);
  QLineEdit* field = SearchBarTestAccess::query_field(*bar);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->placeholderText(), QString::fromUtf8("Trova nel documento…"));
  EXPECT_EQ(bar->pos(), QPoint(e.view.viewport()->width() - bar->width() - 18, 10));

  e.type_query(QStringLiteral("   "));
  EXPECT_TRUE(e.ts->matches().isEmpty());
  EXPECT_EQ(e.label(), QString());

  e.type_query(QStringLiteral("rossi"));
  ASSERT_EQ(e.ts->matches().size(), 2);
  EXPECT_EQ(e.label(), QStringLiteral("1 di 2"));
  EXPECT_EQ(e.view.current_index(), 0);
  ASSERT_EQ(e.ts->search_marks().size(), 1);
  QGraphicsRectItem* mark = e.ts->search_marks().first();
  EXPECT_EQ(mark->zValue(), Z_SEARCH);
  EXPECT_EQ(mark->brush().color(), QColor(255, 140, 0, 120));
  EXPECT_EQ(mark->rect(), e.ts->matches().first().box.adjusted(-1, -1, 1, 1));

  // Return steps forward onto page 3; forward again wraps to the first; Shift+Return back
  // from the first shows the last.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(e.view.current_index(), 2);
  EXPECT_EQ(e.label(), QStringLiteral("2 di 2"));
  QTest::mouseClick(SearchBarTestAccess::next_button(*bar), Qt::LeftButton);
  EXPECT_EQ(e.view.current_index(), 0);
  EXPECT_EQ(e.label(), QStringLiteral("1 di 2"));
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(e.view.current_index(), 2);
  EXPECT_EQ(e.ts->match_position(), 1);

  // Opening another page by other means removes the marks.
  e.view.goto_page(1);
  EXPECT_TRUE(e.ts->search_marks().isEmpty());

  e.type_query(QStringLiteral("zzz"));
  EXPECT_EQ(e.label(), QStringLiteral("nessun risultato"));

  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(e.ts->matches().isEmpty());
  EXPECT_EQ(e.ts->match_position(), -1);
}

TEST(EditorSearch, ChangedDocumentRerunsOnReturn) {
  SearchEd e;
  SearchBar* bar = e.open_bar();
  QLineEdit* field = SearchBarTestAccess::query_field(*bar);
  e.type_query(QStringLiteral("rossi"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(e.ts->match_position(), 1);
  e.doc.bump(); // the page's text was edited
  e.view.goto_page(0);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(e.ts->match_position(), 0);
  EXPECT_EQ(e.view.current_index(), 0);
  EXPECT_EQ(e.label(), QStringLiteral("1 di 2"));
}

// A search starts from the page shown; after the bar is closed and opened again the old
// count is gone and Return searches the remembered query again, from the page shown.
TEST(EditorSearch, StartsFromThePageShownAndReturnAfterReopeningSearchesAgain) {
  SearchEd e;
  e.view.goto_page(1);
  SearchBar* bar = e.open_bar();
  QLineEdit* field = SearchBarTestAccess::query_field(*bar);
  e.type_query(QStringLiteral("rossi"));
  ASSERT_EQ(e.ts->matches().size(), 2);
  EXPECT_EQ(e.view.current_index(), 2);
  EXPECT_EQ(e.label(), QStringLiteral("2 di 2"));

  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  e.view.goto_page(0);
  e.open_bar();
  EXPECT_EQ(field->text(), QStringLiteral("rossi"));
  EXPECT_EQ(e.label(), QString()); // the old count went with the old results
  EXPECT_TRUE(e.ts->matches().isEmpty());
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(e.ts->matches().size(), 2);
  EXPECT_EQ(e.view.current_index(), 0);
  EXPECT_EQ(e.label(), QStringLiteral("1 di 2"));
  EXPECT_EQ(e.ts->search_marks().size(), 1);
}

TEST(EditorSearch, NoDocumentNoBar) {
  SearchEd e;
  PdfDocument empty;
  EditorWidget view(&empty, nullptr, &e.stack, &e.assets);
  auto* ts = new TextSearch(&view);
  view.hooks().open_search();
  EXPECT_EQ(ts->bar(), nullptr);
}

TEST(EditorSearch, DragSelectsAcrossLinesAndCopies) {
  SearchEd e;
  e.view.set_tool(QStringLiteral("textsel"));
  ASSERT_EQ(e.ts->words().size(), 6);
  // From the last word of the first line to the second word of the next.
  e.drag({e.centre(2), e.centre(3), e.centre(4)});
  ASSERT_TRUE(e.ts->selection_range().has_value());
  EXPECT_EQ(*e.ts->selection_range(), std::make_pair(2, 4));
  ASSERT_EQ(e.ts->selection_rects().size(), 2);
  const QGraphicsRectItem* r = e.ts->selection_rects().first();
  EXPECT_EQ(r->zValue(), Z_SEARCH);
  EXPECT_EQ(r->brush().color(), QColor(80, 140, 255, 80));
  EXPECT_EQ(r->pen().style(), Qt::NoPen);
  EXPECT_EQ(e.last_status(), QString::fromUtf8("3 parole selezionate — Ctrl+C per copiare"));
  EXPECT_EQ(e.ts->selected_pdf_text(), QStringLiteral("ROSSI,\nmamma mia"));

  QApplication::clipboard()->clear();
  e.view.setFocus();
  QTest::keySequence(&e.view, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ROSSI,\nmamma mia"));
  EXPECT_EQ(e.last_status(), QStringLiteral("Copiate 3 parole negli appunti"));

  // Changing the tool clears the selection.
  e.view.set_tool(QStringLiteral("select"));
  EXPECT_FALSE(e.ts->selection_range().has_value());
  EXPECT_TRUE(e.ts->selection_rects().isEmpty());
}

TEST(EditorSearch, NearestWordThreshold) {
  SearchEd e;
  e.view.set_tool(QStringLiteral("textsel"));
  const text_extract::Word w = e.ts->words().at(0);
  const double x = (w.x0 + w.x1) / 2;
  // Straight above the first word: 15 points scores 60 (none), 14 points 56 (the word).
  e.view.hooks().text_selection_press(QPointF(x, w.y0 - 15));
  EXPECT_FALSE(e.ts->selection_range().has_value());
  e.view.hooks().text_selection_press(QPointF(x, w.y0 - 14));
  ASSERT_TRUE(e.ts->selection_range().has_value());
  EXPECT_EQ(*e.ts->selection_range(), std::make_pair(0, 0));
}

TEST(EditorSearch, EmptyPageSelectsNothing) {
  SearchEd e;
  e.view.goto_page(1);
  e.view.set_tool(QStringLiteral("textsel"));
  EXPECT_TRUE(e.ts->words().isEmpty());
  e.drag({QPointF(50, 50), QPointF(150, 150)});
  EXPECT_FALSE(e.ts->selection_range().has_value());
  EXPECT_TRUE(e.ts->selection_rects().isEmpty());
  EXPECT_FALSE(e.view.hooks().copy_text_selection());
}

TEST(EditorSearch, ContentChangeDropsSelectionAndCache) {
  SearchEd e;
  e.view.set_tool(QStringLiteral("textsel"));
  e.drag({e.centre(0), e.centre(1)});
  ASSERT_EQ(e.ts->selection_rects().size(), 1);
  e.view.after_base_change(e.id(0));
  EXPECT_FALSE(e.ts->selection_range().has_value());
  EXPECT_TRUE(e.ts->selection_rects().isEmpty());
  EXPECT_EQ(e.ts->selected_pdf_text(), QString());
  EXPECT_EQ(e.ts->words().size(), 6); // extracted again on demand
}

// A highlight swipe along a line of text, too low to be a rectangle, highlights the words it
// crosses on that line; the same swipe where there is no text makes nothing.
TEST(EditorSearch, AHighlightSwipeAlongALineSnapsToItsWords) {
  SearchEd e;
  e.view.set_tool(QStringLiteral("highlight"));
  const QList<text_extract::Word> ws = e.ts->words();
  ASSERT_EQ(ws.size(), 6);
  // From inside "Via" to inside "Roma", 1 point high, at the line's middle.
  const double y = ws.at(0).box().center().y();
  const qsizetype before = e.items().size();
  e.drag({{ws.at(0).x0 + 2, y}, {ws.at(1).x1 - 2, y + 1}});
  ASSERT_EQ(e.items().size(), before + 1);
  auto* mark = dynamic_cast<HighlightItem*>(e.items().last());
  ASSERT_NE(mark, nullptr);
  const QRectF expected = ws.at(0).box().united(ws.at(1).box());
  const QVariantList r = mark->to_dict().value("rect").toList();
  ASSERT_EQ(r.size(), 4);
  const QRectF got(QPointF(r[0].toDouble(), r[1].toDouble()),
                   QPointF(r[2].toDouble(), r[3].toDouble()));
  EXPECT_NEAR(got.left(), expected.left(), 0.01);
  EXPECT_NEAR(got.right(), expected.right(), 0.01);
  EXPECT_NEAR(got.top(), expected.top(), 0.01);
  EXPECT_NEAR(got.bottom(), expected.bottom(), 0.01);
  EXPECT_EQ(e.stack.count(), 1);

  // The same swipe below the text crosses no word: nothing is made.
  e.drag({{40, 300}, {200, 301}});
  EXPECT_EQ(e.items().size(), before + 1);
  EXPECT_EQ(e.stack.count(), 1);
}

// A file that sets each CJK glyph as a word of its own: the query typed without spaces finds
// the glyphs, and the marks cover the characters found, not the words around them.
TEST(EditorSearch, CjkGlyphWordsAreFoundAndMarkedCharacterByCharacter) {
  SearchEd e(fixtures::script_lines_pdf({
      {QString::fromUtf8("红军长征"), 350},
      {QString::fromUtf8("東京の歩行者天国"), 320, fixtures::ScriptLine::OneRun},
  }));
  e.open_bar();
  e.enter_query(QString::fromUtf8("红军"));
  ASSERT_EQ(e.ts->matches().size(), 1);
  EXPECT_EQ(e.label(), QStringLiteral("1 di 1"));
  ASSERT_EQ(e.ts->search_marks().size(), 1);
  const QRectF mark = e.ts->search_marks().first()->rect();
  EXPECT_EQ(mark, e.ts->matches().first().box.adjusted(-1, -1, 1, 1));
  EXPECT_TRUE(mark.contains(e.centre(0)));  // 红
  EXPECT_TRUE(mark.contains(e.centre(1)));  // 军
  EXPECT_FALSE(mark.contains(e.centre(2))); // 长

  // Inside a run set as one word: only the characters of the query are marked.
  e.enter_query(QString::fromUtf8("歩行者"));
  ASSERT_EQ(e.ts->matches().size(), 1);
  const text_extract::Word run = e.ts->words().at(4);
  ASSERT_EQ(run.text, QString::fromUtf8("東京の歩行者天国"));
  const QRectF found = e.ts->matches().first().box;
  EXPECT_NEAR(found.left(), run.x0 + 3 * run.box().width() / 8, 0.01);
  EXPECT_NEAR(found.width(), 3 * run.box().width() / 8, 0.01);
}
