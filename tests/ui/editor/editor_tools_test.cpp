// The overlay tools driven by real mouse and keyboard events on a shown page.
#include "editor_fixture.h"

#include <QGraphicsRectItem>
#include <QTextCursor>

using namespace edtest;

// Drives each overlay tool through simulated mouse and keyboard input and checks what it leaves
// behind. Every test builds its own Ed, picks a tool with set_tool or place, sends events in page
// coordinates, then reads the outcome from e.items() and the undo stack. The two must agree: an
// added item means one more step, and a discarded gesture leaves neither. Signing, form fields and
// text editing add nothing themselves, so their tests listen on a signal or on the view's hooks.
// Step and status texts are compared literally, so rewording them in the editor breaks these
// tests.
TEST(EditorTools, StampsAreCentredOnTheClickEvenOverTheEdge) {
  for (const QString kind : {"check", "cross", "dot"}) {
    SCOPED_TRACE(kind.toStdString());
    Ed e(1);
    auto* stamp = dynamic_cast<StampItem*>(e.place(kind, {5, 5}));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->kind(), kind);
    // A stamp 14 points wide centred on (5, 5) starts at 5 - 7 = -2, so it may hang over the page
    // edge and is not pushed back inside.
    EXPECT_EQ(stamp->page_rect(), QRectF(-2, -2, 14, 14));
    EXPECT_DOUBLE_EQ(stamp->line_width(), 2.0);
    EXPECT_EQ(stamp->color(), QColor(0, 0, 0));
    ASSERT_EQ(e.stack.count(), 1);
    EXPECT_EQ(e.stack.text(0), "Aggiungi elemento");
    EXPECT_GE(e.modified.count(), 1);
  }
  // The stamp size follows the size widget (at least 8), and a click outside the page is
  // clamped to its edge before the stamp is centred there.
  Ed e(1);
  e.view.apply_style({}, 6.0);
  EXPECT_DOUBLE_EQ(e.view.tool_style().stamp_size, 8.0);
  auto* stamp = dynamic_cast<StampItem*>(e.place("check", {-10, 420}));
  ASSERT_NE(stamp, nullptr);
  // On the 300 x 400 page the click at (-10, 420) becomes (0, 400); taking off half of the 8-point
  // size gives the corner (-4, 396).
  EXPECT_EQ(stamp->page_rect(), QRectF(-4, 396, 8, 8));
}

TEST(EditorTools, TextBoxTypingIsAStepOfItsOwn) {
  struct Case {
    const char* name;
    const char* tool_for_second_click;
    // The whole expected history in push order, after the second click.
    QStringList steps;
  };
  const QList<Case> cases = {
      {"click elsewhere with select", "select", {"Aggiungi elemento", "Modifica testo"}},
      // With the text tool still on, the typing ends before the next box is added.
      {"next box", "text", {"Aggiungi elemento", "Modifica testo", "Aggiungi elemento"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ed e(1);
    auto* box = dynamic_cast<TextBoxItem*>(e.place("text", {40, 50}));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pos(), QPointF(40, 50));
    EXPECT_TRUE(box->is_editing());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_DOUBLE_EQ(box->textWidth(), 180.0);
    QTest::keyClicks(&e.view, "Ciao");
    EXPECT_EQ(box->toPlainText(), "Ciao");
    // Still only the step that added the box: typing stays out of the history until it ends, and
    // then goes in as one step rather than one per key.
    EXPECT_EQ(e.stack.count(), 1);
    e.view.set_tool(c.tool_for_second_click);
    e.click({200, 300});
    EXPECT_FALSE(box->is_editing());
    ASSERT_EQ(e.stack.count(), c.steps.size());
    for (int i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(e.stack.text(i), c.steps[i]);
    // Undo takes the text back first, then the box.
    e.stack.setIndex(1);
    // Index 1 leaves only the adding of the first box applied, so in the second case this jump
    // takes back the next box as well as the typing.
    EXPECT_EQ(box->toPlainText(), "");
    EXPECT_TRUE(e.items().contains(box));
    e.stack.setIndex(0);
    EXPECT_FALSE(e.items().contains(box));
    // The box is read after its own adding was undone, so undo has to take it out of the scene
    // without deleting it.
    EXPECT_EQ(box->scene(), nullptr);
  }
}

TEST(EditorTools, AnUntypedTextBoxLeavesThePageAndTheHistory) {
  Ed e(1);
  auto* box = dynamic_cast<TextBoxItem*>(e.place("text", {10, 10}));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(e.stack.count(), 1);
  e.view.set_tool("select");
  e.click({250, 350});
  // The count drops from 1 to 0: the adding step itself disappears, instead of a removal being
  // pushed on top. The box pointer is not used from here on.
  EXPECT_EQ(e.stack.count(), 0);
  EXPECT_TRUE(e.items().isEmpty());
}

TEST(EditorTools, DeleteWhileTypingDeletesCharactersNotTheBox) {
  Ed e(1);
  auto* box = dynamic_cast<TextBoxItem*>(e.place("text", {40, 50}));
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(&e.view, "abc");
  box->setSelected(true); // even a selected box keeps its text while being typed into
  // Home puts the cursor before the "a", so Delete has a character to remove; at the end of the
  // text it would have none and the check would prove nothing.
  e.key(Qt::Key_Home);
  e.key(Qt::Key_Delete);
  EXPECT_EQ(box->toPlainText(), "bc");
  EXPECT_EQ(e.items().size(), 1);
  EXPECT_EQ(e.stack.count(), 1);

  // Once typing is over, Delete removes the selected box with one undo step.
  e.view.set_tool("select");
  e.click({250, 350});
  // Selected again because the click on the empty page that ended the typing can also clear the
  // selection.
  box->setSelected(true);
  e.view.setFocus();
  e.key(Qt::Key_Delete);
  EXPECT_TRUE(e.items().isEmpty());
  // Counted from the end because finishing the typing put a step of its own between adding and
  // deleting.
  EXPECT_EQ(e.stack.text(e.stack.count() - 1), "Elimina elementi");
  e.stack.undo();
  // Undo must bring back the same object, not a copy, since older steps in the history still refer
  // to it.
  EXPECT_EQ(e.items(), QList<QGraphicsObject*>{box});
  EXPECT_EQ(box->scene(), e.view.scene());
}

TEST(EditorTools, ASelectedButIdleTextBoxIsDeletedByDelete) {
  Ed e(1);
  // Added directly instead of with the text tool, so no typing is under way. Focus alone must not
  // make the box swallow Delete.
  auto* box = new TextBoxItem("idle", "Helvetica", 12, Qt::black);
  e.view.add_item(box, {30, 30});
  e.view.set_tool("select");
  e.click(box->mapToScene(box->boundingRect().center())); // selects it and gives it focus
  ASSERT_TRUE(box->isSelected());
  e.key(Qt::Key_Delete);
  EXPECT_TRUE(e.items().isEmpty());
}

TEST(EditorTools, HighlightNeedsMoreThanThreePointsEachWay) {
  struct Case {
    QPointF from, to;
    bool creates;
  };
  const QList<Case> cases = {
      {{50, 50}, {53, 90}, false}, // 3 wide
      {{50, 50}, {90, 53}, false}, // 3 high
      {{50, 50}, {50, 50}, false}, // a click
      {{90, 90}, {50, 60}, true},  // dragged up and left
  };
  for (const Case& c : cases) {
    Ed e(1);
    e.view.set_tool("highlight");
    e.press(c.from);
    // For the plain click the midpoint is the press point itself, so the temporary rectangle has
    // to exist even with no size.
    e.move((c.from + c.to) / 2);
    // While dragging, a temporary translucent rectangle spans origin and pointer.
    auto* temp = [&]() -> QGraphicsRectItem* {
      for (QGraphicsItem* it : e.view.scene()->items())
        if (auto* r = dynamic_cast<QGraphicsRectItem*>(it))
          return r;
      return nullptr;
    }();
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->brush().color(), QColor(255, 235, 59, 100));
    e.move(c.to);
    e.release(c.to);
    for (QGraphicsItem* it : e.view.scene()->items())
      EXPECT_EQ(dynamic_cast<QGraphicsRectItem*>(it), nullptr); // the temporary one is gone
    ASSERT_EQ(e.items().size(), c.creates ? 1 : 0);
    EXPECT_EQ(e.stack.count(), c.creates ? 1 : 0);
    if (c.creates) {
      auto* h = dynamic_cast<HighlightItem*>(e.items().first());
      ASSERT_NE(h, nullptr);
      // The drag ran from (90, 90) to (50, 60), so the corners must be sorted: the result starts
      // at (50, 60) and measures 40 x 30, never a negative size.
      EXPECT_EQ(h->page_rect(), QRectF(QPointF(50, 60), QPointF(90, 90)));
      // Below the default z value of 0, so the highlight is painted beneath items that keep that
      // default.
      EXPECT_EQ(h->zValue(), -1);
    }
  }
}

TEST(EditorTools, PenStrokeBecomesOneInkItemAtItsMinCorner) {
  Ed e(1);
  e.view.set_tool("pen");
  // The second point is only about 0.36 points from the first (0.3 across, 0.2 down).
  e.drag({{100, 120}, {100.3, 120.2}, {60, 150}, {130, 90}, {-30, 100}});
  ASSERT_EQ(e.items().size(), 1);
  auto* ink = dynamic_cast<InkItem*>(e.items().first());
  ASSERT_NE(ink, nullptr);
  // The step under 0.7 points was dropped; the point off the page was clamped to x = 0.
  EXPECT_EQ(ink->pos(), QPointF(0, 90));
  ASSERT_EQ(ink->strokes().size(), 1);
  // Points are stored relative to the item's position, whose x and y minimum may come from
  // different points: 0 from the clamped last one, 90 from (130, 90). The first point is then (100
  // - 0, 120 - 90) = (100, 30).
  EXPECT_EQ(ink->strokes().first(), QPolygonF({{100, 30}, {60, 60}, {130, 0}, {0, 10}}));
  EXPECT_EQ(ink->color(), QColor(20, 20, 150));
  EXPECT_DOUBLE_EQ(ink->line_width(), 1.6);
  EXPECT_EQ(e.stack.count(), 1);
  const QVariantList strokes = ink->to_dict().value("strokes").toList();
  // The saved record is in page coordinates again: (100, 30) plus the position (0, 90) gives back
  // (100, 120).
  EXPECT_EQ(strokes.first().toList().first().toList(), QVariantList({100.0, 120.0}));

  // A click draws no stroke.
  e.click({200, 200});
  EXPECT_EQ(e.items().size(), 1);
  EXPECT_EQ(e.stack.count(), 1);
}

TEST(EditorTools, CombTakesTheKeyboardAtOnce) {
  Ed e(1);
  auto* comb = dynamic_cast<CombTextItem*>(e.place("comb", {20, 30}));
  ASSERT_NE(comb, nullptr);
  EXPECT_TRUE(comb->hasFocus());
  EXPECT_EQ(e.last_status(), "Scrivi direttamente con la tastiera — Invio per terminare, "
                             "trascina l'angolo per adattare caselle e altezza");
  QTest::keyClicks(&e.view, "rss");
  e.key(Qt::Key_Left); // goes to the comb, not to page turning or nudging
  EXPECT_EQ(comb->text(), "RSS");
  EXPECT_EQ(comb->pos(), QPointF(20, 30));
  e.key(Qt::Key_Return);
  // One step for adding the comb and one for all three letters together, closed by Return.
  ASSERT_EQ(e.stack.count(), 2);
  EXPECT_EQ(e.stack.text(1), "Modifica testo");
}

TEST(EditorTools, SignFieldAndTextToolsHandTheirPointToTheirFeature) {
  Ed e(1);
  QSignalSpy sign(&e.view, &EditorWidget::signatureRequested);
  e.view.set_tool("sign");
  e.click({70, 80});
  ASSERT_EQ(sign.count(), 1);
  EXPECT_EQ(sign.first().first().toPointF(), QPointF(70, 80));
  EXPECT_TRUE(e.items().isEmpty());

  QList<std::pair<QString, QRectF>> fields;
  // The hook receives the tool name without its "campo_" prefix, and the rectangle between press
  // and release.
  e.view.hooks().create_form_field = [&](const QString& ft, const QRectF& r) {
    fields.append({ft, r});
  };
  e.view.set_tool("campo_choice");
  e.drag({{100, 100}, {150, 120}, {160, 130}});
  e.view.set_tool("campo_check");
  e.click({40, 40});
  ASSERT_EQ(fields.size(), 2);
  EXPECT_EQ(fields[0].first, "choice");
  // Only the ends of the drag count: 160 - 100 = 60 wide and 130 - 100 = 30 high, whatever point
  // was passed in between.
  EXPECT_EQ(fields[0].second, QRectF(100, 100, 60, 30));
  EXPECT_EQ(fields[1].first, "check");
  // A click arrives as an empty rectangle at the point, which leaves the choice of a default size
  // to whoever set the hook.
  EXPECT_EQ(fields[1].second, QRectF(40, 40, 0, 0));
  EXPECT_TRUE(e.items().isEmpty()); // the fields themselves are the feature's to make
  EXPECT_EQ(e.stack.count(), 0);

  QList<QPointF> edits, selections;
  e.view.hooks().edit_text_at = [&](const QPointF& p) { edits.append(p); };
  e.view.hooks().text_selection_press = [&](const QPointF& p) { selections.append(p); };
  e.view.set_tool("textedit");
  e.click({12, 13});
  e.view.set_tool("textsel");
  e.click({310, 13}); // clamped to the page
  EXPECT_EQ(edits, QList<QPointF>{QPointF(12, 13)});
  EXPECT_EQ(selections, QList<QPointF>{QPointF(300, 13)});
}

TEST(EditorTools, ToolCursorsDragModeAndEscape) {
  Ed e(1);
  QSignalSpy changed(&e.view, &EditorWidget::toolChanged);
  struct Case {
    const char* tool;
    Qt::CursorShape cursor;
  };
  // The loop ends on select, so that is the current tool when the unknown name arrives below.
  for (const Case& c : {Case{"textsel", Qt::IBeamCursor}, Case{"textedit", Qt::PointingHandCursor},
                        Case{"pen", Qt::CrossCursor}, Case{"campo_text", Qt::CrossCursor},
                        Case{"select", Qt::ArrowCursor}}) {
    e.view.set_tool(c.tool);
    EXPECT_EQ(e.view.tool(), c.tool);
    EXPECT_EQ(e.vp()->cursor().shape(), c.cursor) << c.tool;
    EXPECT_EQ(e.view.dragMode(),
              QString(c.tool) == "select" ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
  }
  e.view.set_tool("no such tool");
  EXPECT_EQ(e.view.tool(), "select");
  e.view.set_tool("highlight");
  e.key(Qt::Key_Escape);
  EXPECT_EQ(e.view.tool(), "select");
  EXPECT_EQ(e.last_status(), "Strumento: seleziona");
  // The spy has also recorded the earlier switches, so only the last emission tells what Escape
  // announced.
  EXPECT_EQ(changed.last().first().toString(), "select");
}
