// Editing the page's own text in a real editor with the "textedit" tool: the field opens over
// the clicked text without changing the pixels, grows and slides the page below while typing,
// commits or cancels with the keys and the mouse, and each commit is one undo step that gives
// the page's bytes back exactly. Pages are built here with text in an embedded subset of the
// default catalogue font (drawn by our own canvas), or in Helvetica with plain operators.
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/text/text_edit.h"
#include "editor_fixture.h"
#include "support/required_tools.h"
#include "ui/editor/edit_frame.h"
#include "ui/editor/inline_text_edit.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>

using edtest::Ed;
using edtest::wait_for;

namespace {

struct Line {
  double x, y; // baseline start, PDF space
  QString text;
  double size = 14;
};

// A 300 × 400 page whose lines are drawn in the default catalogue font, embedded as a subset.
QByteArray subset_page(const QList<Line>& lines) {
  pdfcanvas::Canvas canvas(300, 400);
  auto font = pdfcanvas::font_for_file(font_file(DEFAULT_FONT()));
  for (const Line& line : lines) {
    canvas.set_font(font, line.size);
    canvas.draw_text(line.x, line.y, line.text);
  }
  return canvas.to_pdf();
}

// "Via Roma 12" with its baseline at y = 50 (top-left), "Milano" at 110, "Totale" at 300.
QByteArray address_page() {
  return subset_page({{40, 350, QStringLiteral("Via Roma 12")},
                      {40, 290, QStringLiteral("Milano")},
                      {40, 100, QStringLiteral("Totale")}});
}

QRectF bbox(const QVariantMap& record) {
  const QVariantList b = record.value(QStringLiteral("bbox")).toList();
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// The texts of the page's spans, sorted (rewritten objects come last in the content).
QStringList page_texts(const PdfDocument& doc) {
  QStringList out;
  for (const QVariant& s : text_edit::page_spans(doc, 0))
    out << s.toMap().value(QStringLiteral("text")).toString();
  out.sort();
  return out;
}

struct TextEd : Ed {
  InlineTextEdit* edit = new InlineTextEdit(&view, &doc);
  explicit TextEd(const QByteArray& pdf, double zoom = 1.0) : Ed(1, pdf) {
    if (zoom != 1.0)
      view.zoom_by(zoom);
    view.set_tool(QStringLiteral("textedit"));
    settle();
  }
  // Waits for the page picture of the current state (some dark pixels drawn, no render due).
  void settle() {
    const int generation = doc.generation();
    EXPECT_TRUE(wait_for([&] {
      if (view.render_pending())
        return false;
      const QImage image = view.background_item()->pixmap().toImage();
      for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
          if (qGray(image.pixel(x, y)) < 100)
            return true;
      return false;
    }));
    // One more turn for the picture of this generation, when a commit asked for one.
    QTest::qWait(50);
    Q_UNUSED(generation);
  }
  QImage shot() { return vp()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QTextEdit* field() const { return edit->field(); }
  void type(const QString& text) { QTest::keyClicks(field(), text); }
  void field_key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(field(), k, mods); }
};

// The share of pixels of `rect` whose channels all differ by at most `tolerance`.
double same_share(const QImage& a, const QImage& b, const QRect& rect, int tolerance) {
  int same = 0, total = 0;
  const QRect r = rect.intersected(a.rect()).intersected(b.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      ++total;
      if (std::abs(qRed(p) - qRed(q)) <= tolerance &&
          std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
          std::abs(qBlue(p) - qBlue(q)) <= tolerance)
        ++same;
    }
  return total ? double(same) / total : 0.0;
}

} // namespace

TEST(InlineTextEdit, AClickOpensTheFieldOverTheTextAndChangesNoPixel) {
  for (const double zoom : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(zoom);
    TextEd e(address_page(), zoom);
    const auto span = text_edit::find_span_at(e.doc, 0, 50, 45);
    ASSERT_TRUE(span);
    const QRectF box = bbox(*span);
    const QRect on_screen =
        QRectF(e.view.mapFromScene(box.topLeft()), e.view.mapFromScene(box.bottomRight()))
            .toAlignedRect()
            .adjusted(-2, -2, 4, 2);
    const QImage before = e.shot();
    e.click(box.center());
    ASSERT_TRUE(e.edit->is_open());
    EXPECT_EQ(e.edit->kind(), "span");
    EXPECT_EQ(e.field()->toPlainText(), "Via Roma 12");
    ASSERT_NE(e.edit->mask(), nullptr);
    EXPECT_TRUE(e.edit->mask()->geometry().contains(on_screen.adjusted(2, 2, -4, -2)));
    EXPECT_TRUE(e.last_status().startsWith("Modifica il testo — a fine colonna"));
    // The caret blinks: hide it for the comparison, the glyphs are what matters.
    e.field()->setCursorWidth(0);
    QTest::qWait(20);
    const QImage after = e.shot();
    EXPECT_GE(same_share(before, after, on_screen, 48), 0.99);
    // The first keystroke: the field draws the text itself, over a plain mask, in the same
    // place (as much ink as the page had, within a quarter).
    e.field()->moveCursor(QTextCursor::End);
    e.type("3");
    QTest::qWait(20);
    const QImage typed = e.shot();
    const auto ink = [&](const QImage& image) {
      int n = 0;
      for (int y = on_screen.top(); y <= on_screen.bottom(); ++y)
        for (int x = on_screen.left(); x <= on_screen.right(); ++x)
          n += qGray(image.pixel(x, y)) < 128;
      return n;
    };
    EXPECT_NEAR(ink(typed), ink(before), ink(before) / 4);
    EXPECT_LT(same_share(before, typed, on_screen, 48), 1.0);
    e.field_key(Qt::Key_Escape);
    EXPECT_FALSE(e.edit->is_open());
  }
}

TEST(InlineTextEdit, EscapeAndAnUnchangedCommitLeaveThePageAlone) {
  TextEd e(address_page());
  const QByteArray before = e.doc.snapshot_page(0);
  const int generation = e.doc.generation();
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  EXPECT_FALSE(e.view.has_uncommitted_typing()); // opened, nothing changed yet
  e.type("xyz");
  EXPECT_TRUE(e.view.has_uncommitted_typing()); // the window asks before it closes
  e.field_key(Qt::Key_Escape);
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_FALSE(e.view.has_uncommitted_typing());
  e.click(QPointF(50, 45));
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_EQ(e.stack.count(), 0);
  EXPECT_EQ(e.doc.generation(), generation);
  EXPECT_EQ(e.doc.snapshot_page(0), before);
  // Nothing under the click.
  e.click(QPointF(200, 200));
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_EQ(e.last_status(), "Nessun testo in questo punto");
}

TEST(InlineTextEdit, TypingGrowsTheFieldSlidesThePageAndCommitsAsOneUndoStep) {
  TextEd e(address_page());
  const QByteArray before = e.doc.snapshot_page(0);
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  const int h0 = e.field()->height();
  EXPECT_EQ(e.edit->slide_picture(), nullptr); // nothing slides at a mere click
  e.field()->moveCursor(QTextCursor::End);
  e.field_key(Qt::Key_Return);
  e.type("scala B");
  EXPECT_EQ(e.field()->toPlainText(), "Via Roma 12\nscala B");
  EXPECT_GT(e.field()->height(), h0 + 10);
  ASSERT_NE(e.edit->slide_picture(), nullptr);
  const QRect slide = e.edit->slide_picture()->geometry();
  EXPECT_GE(slide.top(), e.field()->geometry().bottom());
  // Over the page's visible width only.
  EXPECT_LE(slide.width(), int(std::ceil(300 * e.view.zoom())) + 1);

  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_EQ(e.stack.undoText(), "Modifica testo");
  EXPECT_EQ(e.last_status(),
            "Testo su più righe — il contenuto sotto è stato spostato in giù (Ctrl+Z per "
            "annullare)");
  EXPECT_EQ(page_texts(e.doc), (QStringList{"Milano", "Totale", "Via Roma 12", "scala B"}));
  const QByteArray after = e.doc.snapshot_page(0);
  // The white band above "Milano" takes the new line: the line below stays where it was.
  const auto milano = text_edit::find_span_at(e.doc, 0, 45, 106);
  ASSERT_TRUE(milano);
  EXPECT_EQ(milano->value("text").toString(), "Milano");

  e.stack.undo();
  EXPECT_EQ(e.doc.snapshot_page(0), before);
  EXPECT_EQ(page_texts(e.doc), (QStringList{"Milano", "Totale", "Via Roma 12"}));
  e.stack.redo();
  EXPECT_EQ(e.doc.snapshot_page(0), after);
}

// Two columns: a growing field slides the page below it in its own column only; the other
// column, which the rewrite leaves where it is, stays still on the screen too.
TEST(InlineTextEdit, AGrowingFieldSlidesOnlyItsColumn) {
  TextEd e(subset_page({{20, 350, QStringLiteral("Sinistra")},
                        {20, 320, QStringLiteral("Sotto")},
                        {170, 350, QStringLiteral("Destra")},
                        {170, 320, QStringLiteral("Accanto")}}));
  e.click(QPointF(35, 45));
  ASSERT_TRUE(e.edit->is_open());
  e.field()->moveCursor(QTextCursor::End);
  e.field_key(Qt::Key_Return);
  e.type("riga nuova");
  ASSERT_NE(e.edit->slide_picture(), nullptr);
  const QRect slide = e.edit->slide_picture()->geometry();
  const int right_column = int(e.view.mapFromScene(QPointF(170, 0)).x());
  EXPECT_LT(slide.right(), right_column) << slide.right() << " " << right_column;
  EXPECT_GT(slide.width(), 20);
  e.field_key(Qt::Key_Escape);
}

TEST(InlineTextEdit, AClickAwayCommitsAndOpensTheNextText) {
  TextEd e(address_page());
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  e.field()->selectAll();
  e.type("Via Verdi 3");
  e.click(QPointF(45, 106)); // on "Milano"
  EXPECT_EQ(e.stack.count(), 1);
  ASSERT_TRUE(e.edit->is_open());
  EXPECT_EQ(e.field()->toPlainText(), "Milano");
  EXPECT_EQ(page_texts(e.doc), (QStringList{"Milano", "Totale", "Via Verdi 3"}));
  // Clicking where there is no text commits too.
  e.type("X");
  e.click(QPointF(200, 200));
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_EQ(e.stack.count(), 2);
  EXPECT_TRUE(page_texts(e.doc).contains("XMilano") || page_texts(e.doc).contains("MilanoX") ||
              page_texts(e.doc).contains("MXilano"));
}

TEST(InlineTextEdit, BoldAndItalicTogglesTellTheStyleAndPickTheFamilyMember) {
  TextEd e(address_page());
  e.click(QPointF(50, 45));
  e.field_key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(e.last_status(), "Stile: grassetto");
  EXPECT_TRUE(e.field()->currentCharFormat().font().bold());
  e.field_key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(e.last_status(), "Stile: normale");
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(e.stack.count(), 0); // back to the first state: nothing to do

  e.click(QPointF(50, 45));
  e.field_key(Qt::Key_B, Qt::ControlModifier);
  e.field_key(Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(e.last_status(), "Stile: grassetto corsivo");
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(e.stack.count(), 1); // the same text in another style is an edit
  const auto span = text_edit::find_span_at(e.doc, 0, 50, 45);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->value("text").toString(), "Via Roma 12");
  const QString expected = font_variant(span->value("font").toString(), true, true);
  EXPECT_EQ(font_flags(span->value("font").toString()), std::make_pair(true, true))
      << span->value("rawfont").toString().toStdString() << " " << expected.toStdString();
}

TEST(InlineTextEdit, AFailedCommitIsToldOnceAndChangesNothing) {
  // Text drawn inside a Form XObject is not an object of the page: it cannot be removed.
  const QString xobj = QStringLiteral("BT /F1 14 Tf 40 350 Td (Inside) Tj ET");
  const QByteArray raw = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Resources<<"
                         "/XObject<</X1 5 0 R>>/Font<</F1 6 0 R>>>>/Contents 4 0 R>>endobj\n"
                         "4 0 obj<</Length 7>>stream\n/X1 Do\nendstream endobj\n"
                         "5 0 obj<</Type/XObject/Subtype/Form/BBox[0 0 300 400]/Resources<<"
                         "/Font<</F1 6 0 R>>>>/Length " +
                         QByteArray::number(xobj.size()) + ">>stream\n" + xobj.toLatin1() +
                         "\nendstream endobj\n"
                         "6 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
                         "trailer<</Root 1 0 R>>\n%%EOF\n";
  TextEd e(raw);
  const QByteArray before = e.doc.snapshot_page(0);
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  e.type("Z");
  const qsizetype statuses = e.status.size();
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(e.edit->is_open());
  ASSERT_EQ(e.status.size(), statuses + 1);
  EXPECT_EQ(e.last_status(), "⚠ Modifica non riuscita: impossibile rimuovere il testo originale");
  EXPECT_EQ(e.stack.count(), 0);
  EXPECT_EQ(e.doc.snapshot_page(0), before);
}

TEST(InlineTextEdit, LeavingThePageZoomingOrScrollingCommits) {
  const QByteArray two = [] {
    PdfDocument d;
    d.open_bytes(address_page());
    d.insert_snapshot(d.snapshot_page(0), 1);
    return d.tobytes();
  }();
  struct Case {
    const char* name;
    std::function<void(TextEd&)> act;
  };
  const Case cases[] = {
      {"another page", [](TextEd& e) { e.view.goto_page(1); }},
      {"zoom", [](TextEd& e) { e.view.zoom_by(1.25); }},
      {"tool", [](TextEd& e) { e.view.set_tool("select"); }},
      {"typing ends", [](TextEd& e) { e.view.commit_typing(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextEd e(two);
    ASSERT_EQ(e.doc.page_count(), 2);
    e.click(QPointF(50, 45));
    ASSERT_TRUE(e.edit->is_open());
    e.field()->selectAll();
    e.type("Corso Italia");
    c.act(e);
    EXPECT_FALSE(e.edit->is_open());
    EXPECT_EQ(e.stack.count(), 1);
    EXPECT_TRUE(page_texts(e.doc).contains("Corso Italia"));
  }
}

TEST(InlineTextEdit, TheDocumentReplacedUnderAnOpenFieldLosesNothingAndCrashesNothing) {
  TextEd e(address_page());
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  e.type("Q");
  // What the window does before it opens another file.
  e.view.release_pages();
  e.stack.clear();
  EXPECT_FALSE(e.edit->is_open());
  e.doc.open_bytes(fixtures::blank_pdf(300, 400, 1));
  e.view.open_page(e.doc.page(0).id);
  QTest::qWait(20);
  e.click(QPointF(50, 45));
  EXPECT_FALSE(e.edit->is_open());
  EXPECT_EQ(e.last_status(), "Nessun testo in questo punto");
}

TEST(InlineTextEdit, ListsAndRunsOfRowsOpenTheBlockEditor) {
  // A list of two items, and three rows of one style under a larger heading.
  const QByteArray pdf = subset_page({
      {40, 350, QStringLiteral("- uno"), 12},
      {40, 335, QStringLiteral("- due"), 12},
      {40, 250, QStringLiteral("Titolo"), 16},
      {40, 232, QStringLiteral("prima riga"), 12},
      {40, 217, QStringLiteral("seconda riga"), 12},
      {40, 202, QStringLiteral("terza riga"), 12},
  });
  TextEd e(pdf);
  e.click(QPointF(55, 47));
  ASSERT_TRUE(e.edit->is_open());
  EXPECT_EQ(e.edit->kind(), "block");
  EXPECT_EQ(e.field()->toPlainText(), "- uno\n- due");
  EXPECT_TRUE(e.last_status().contains("una voce per riga")) << e.last_status().toStdString();
  e.field_key(Qt::Key_Escape);

  e.click(QPointF(50, 400 - 217 - 4)); // "seconda riga"
  ASSERT_TRUE(e.edit->is_open());
  EXPECT_EQ(e.edit->kind(), "blockrun");
  EXPECT_EQ(e.field()->toPlainText(), "prima riga\nseconda riga\nterza riga");
  // Every row sits on its baseline.
  const QTextEdit* f = e.field();
  int row = 0;
  for (QTextBlock b = f->document()->begin(); b.isValid(); b = b.next(), ++row) {
    const QTextLine line = b.layout()->lineAt(0);
    const double y = f->y() + b.layout()->position().y() + line.y() + line.ascent();
    const double want = e.view.mapFromScene(QPointF(0, 400 - (232 - 15 * row))).y();
    EXPECT_NEAR(y, want, 1.0) << row;
  }
  e.field()->moveCursor(QTextCursor::End);
  e.type(" finale");
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_EQ(e.stack.undoText(), "Modifica riga");
  EXPECT_TRUE(page_texts(e.doc).contains("terza riga finale"));
  EXPECT_TRUE(page_texts(e.doc).contains("Titolo"));
}

TEST(InlineTextEdit, AClickOnAParagraphOfARealPageChangesNoPixel) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QByteArray pdf = fixtures::read_file(corpus + "/text/latex-multicolumn.pdf");
  ASSERT_FALSE(pdf.isEmpty());
  Ed probe(1, pdf);
  // A word in the middle of the page's text.
  const QVariantList spans = text_edit::page_spans(probe.doc, 0);
  ASSERT_GT(spans.size(), 20);
  const QRectF word = bbox(spans.at(spans.size() / 2).toMap());
  TextEd e(pdf, 1.25);
  e.view.centerOn(word.center());
  e.settle();
  const QImage before = e.shot();
  e.click(word.center());
  ASSERT_TRUE(e.edit->is_open());
  ASSERT_NE(e.edit->mask(), nullptr);
  e.field()->setCursorWidth(0);
  QTest::qWait(20);
  const QImage after = e.shot();
  const QRect region = e.edit->mask()->geometry().united(e.field()->geometry());
  EXPECT_GE(same_share(before, after, region, 48), 0.99) << e.edit->kind().toStdString();
  e.field_key(Qt::Key_Escape);
  EXPECT_FALSE(e.edit->is_open());
}

TEST(InlineTextEdit, AClickDuringARenderKeepsTheTextVisibleWhenThePictureArrives) {
  TextEd e(address_page());
  const qint64 old_picture = e.view.background_item()->pixmap().cacheKey();
  e.view.zoom_by(1.25); // the sharper picture is asked for a moment later
  e.click(QPointF(50, 45));
  ASSERT_TRUE(e.edit->is_open());
  auto* mask = qobject_cast<QLabel*>(e.edit->mask());
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(mask->pixmap().isNull()); // the screen as it was, until something changes
  ASSERT_TRUE(
      wait_for([&] { return e.view.background_item()->pixmap().cacheKey() != old_picture; }));
  // The frozen pixels are stale now: the field draws the text itself over a plain mask.
  EXPECT_TRUE(wait_for([&] { return mask->pixmap().isNull(); }));
  EXPECT_TRUE(e.edit->is_open());
  EXPECT_EQ(e.field()->toPlainText(), "Via Roma 12");
  EXPECT_EQ(e.stack.count(), 0);
}

TEST(InlineTextEdit, TheMaskTakesTheColourOfTheBandUnderTheText) {
  struct Case {
    const char* name;
    QString band; // drawn under the text
    int grey;
  };
  const Case cases[] = {
      {"white page", QString(), 255},
      {"grey band", QStringLiteral("0.8 g 30 335 200 30 re f 0 g\n"), 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextEd e(fixtures::make_pdf(
        {{300, 400, c.band + QStringLiteral("BT /F1 14 Tf 40 350 Td (Header) Tj ET\n")}}));
    e.click(QPointF(50, 45));
    ASSERT_TRUE(e.edit->is_open());
    e.field()->moveCursor(QTextCursor::End);
    e.type("s"); // the field draws its own text now, over the plain mask
    QTest::qWait(20);
    const QImage image = e.edit->mask()->grab().toImage();
    // A corner of the mask: away from the glyphs of the field.
    EXPECT_NEAR(qGray(image.pixel(image.width() - 2, 1)), c.grey, 3);
  }
}

TEST(InlineTextEdit, AnotherWindowTakingTheFocusOrTheEditorClosingCommitsNothing) {
  auto e = std::make_unique<TextEd>(address_page());
  e->click(QPointF(50, 45));
  ASSERT_TRUE(e->edit->is_open());
  e->type("zz");
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QTest::qWait(20);
  EXPECT_TRUE(e->edit->is_open());
  EXPECT_EQ(e->stack.count(), 0);
  // Destroyed with a changed field open: nothing reaches the half-destroyed editor.
  e.reset();
}

TEST(InlineTextEdit, AtAHighZoomEveryRowOfTheBlockEditorSitsOnItsBaseline) {
  const QByteArray pdf = subset_page({
      {40, 250, QStringLiteral("Titolo"), 16},
      {40, 232, QStringLiteral("prima riga"), 12},
      {40, 217, QStringLiteral("seconda riga"), 12},
      {40, 202, QStringLiteral("terza riga"), 12},
  });
  TextEd e(pdf, 3.2);
  e.view.centerOn(QPointF(80, 183));
  e.settle();
  e.click(QPointF(50, 400 - 217 - 4));
  ASSERT_TRUE(e.edit->is_open());
  ASSERT_EQ(e.edit->kind(), "blockrun");
  const QTextEdit* f = e.field();
  int row = 0;
  for (QTextBlock b = f->document()->begin(); b.isValid(); b = b.next(), ++row) {
    const QTextLine line = b.layout()->lineAt(0);
    const double y = f->y() + b.layout()->position().y() + line.y() + line.ascent();
    const double want = e.view.viewportTransform().map(QPointF(0, 400 - (232 - 15 * row))).y();
    EXPECT_NEAR(y, want, 1.0) << row;
  }
  EXPECT_EQ(row, 3);
}

// The field is framed from the moment it opens (a single line and a block alike), around the
// field and the text it covers, with the caret in it; the frame follows the field as it
// grows and goes with it.
TEST(InlineTextEdit, AFrameAndTheCaretShowFromTheFirstMoment) {
  const QByteArray pdf = subset_page({
      {40, 350, QStringLiteral("Via Roma 12"), 12},
      {40, 250, QStringLiteral("prima riga"), 12},
      {40, 235, QStringLiteral("seconda riga"), 12},
  });
  TextEd e(pdf);
  for (const QPointF at : {QPointF(50, 45), QPointF(50, 400 - 235 - 4)}) {
    e.click(at);
    ASSERT_TRUE(e.edit->is_open());
    QWidget* frame = e.vp()->findChild<QWidget*>(QStringLiteral("inline_text_frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->geometry().contains(e.field()->geometry()));
    EXPECT_TRUE(frame->geometry().contains(e.edit->mask()->geometry()));
    EXPECT_TRUE(e.field()->hasFocus());
    EXPECT_GE(e.field()->cursorWidth(), 1);
    // Drawn: the frame's edges are in its colour on the view's picture.
    const QImage shot = e.shot();
    const QRect g = frame->geometry();
    int framed = 0;
    for (int x = g.left() + 4; x < g.right() - 4; ++x)
      framed += shot.pixel(x, g.top()) == EditFrame::colour().rgb() &&
                shot.pixel(x, g.bottom()) == EditFrame::colour().rgb();
    EXPECT_GE(framed, (g.width() - 10) * 9 / 10);
    // Typing grows the field; the frame follows.
    e.field()->moveCursor(QTextCursor::End);
    e.type(QStringLiteral(" e ancora altre parole per allungare la riga"));
    QTest::qWait(20);
    EXPECT_TRUE(frame->geometry().contains(e.field()->geometry()));
    e.field_key(Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_EQ(e.vp()->findChild<QWidget*>(QStringLiteral("inline_text_frame")), nullptr);
  }
}

// A paragraph is edited as one text: its old line ends are soft (a word typed in the first
// row reflows the rows after it, a word of the next row may come up), a typed Return is a hard
// break, and rows of bold or italic words stay in the edit.
TEST(InlineTextEdit, AParagraphIsReflowedWholeAndOnlyATypedReturnBreaksIt) {
  const QByteArray pdf = subset_page({
      {40, 300, QStringLiteral("alfa beta gamma delta epsilon zeta eta"), 12},
      {40, 286, QStringLiteral("theta iota kappa lambda mu nu xi omicron"), 12},
      {40, 272, QStringLiteral("pi rho sigma tau"), 12},
  });
  const auto rows_of = [](const PdfDocument& doc) {
    const std::optional<QVariantMap> b = text_edit::find_block_at(doc, 0, 50, 400 - 300 - 4);
    QStringList rows;
    if (b)
      for (const QVariant& l : b->value(QStringLiteral("lines")).toList())
        rows << l.toMap().value(QStringLiteral("text")).toString().trimmed();
    return rows;
  };
  const QString words = "alfa beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                        "omicron pi rho sigma tau";
  TextEd e(pdf);
  ASSERT_EQ(rows_of(e.doc).size(), 3);
  e.click(QPointF(60, 400 - 286 - 4));
  ASSERT_TRUE(e.edit->is_open());
  EXPECT_EQ(e.field()->toPlainText(), "alfa beta gamma delta epsilon zeta eta\ntheta iota kappa "
                                      "lambda mu nu xi omicron\npi rho sigma tau");
  e.field()->moveCursor(QTextCursor::Start);
  e.type(QStringLiteral("beta gamma "));
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_FALSE(e.edit->is_open());
  const QStringList after = rows_of(e.doc);
  EXPECT_EQ(after.join(' ').simplified(), "beta gamma " + words);
  // Not the old rows with two words in front: the words moved across the old line ends.
  EXPECT_NE(after.value(1), QStringLiteral("theta iota kappa lambda mu nu xi omicron"));
  EXPECT_FALSE(after.value(0).endsWith(QStringLiteral("zeta eta")) &&
               after.value(1).startsWith(QStringLiteral("theta")));

  // A typed Return: "kappa" starts a row of its own paragraph.
  e.click(QPointF(60, 400 - 300 - 4));
  ASSERT_TRUE(e.edit->is_open());
  QTextCursor c = e.field()->document()->find(QStringLiteral("kappa"));
  ASSERT_FALSE(c.isNull());
  c.setPosition(c.selectionStart());
  e.field()->setTextCursor(c);
  e.field_key(Qt::Key_Return);
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  bool starts = false;
  for (const QVariant& s : text_edit::page_spans(e.doc, 0))
    starts = starts || s.toMap().value(QStringLiteral("text")).toString().startsWith("kappa");
  EXPECT_TRUE(starts) << rows_of(e.doc).join(" | ").toStdString();
  EXPECT_EQ(e.stack.count(), 2);
}

// A Writer book's paragraph (a TrueType subset keyed by codes of its own): the field shows the
// typed text in the page's own font, glyph for glyph what PDFium draws once it is written in
// that font (the field's pixels against the page picture of the result).
TEST(InlineTextEdit, TheFieldShowsTheGlyphsTheRewrittenPageShows) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  fixtures::expect_program(QStringLiteral("qpdf"));
  QTemporaryDir dir;
  const QString one = dir.filePath(QStringLiteral("page.pdf"));
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {corpus + "/text/pdkids-writer-55p.pdf", "--pages",
                                      corpus + "/text/pdkids-writer-55p.pdf", "3", "--", one});
  ASSERT_TRUE(qpdf.waitForFinished(60000));
  const QByteArray pdf = fixtures::read_file(one);
  ASSERT_FALSE(pdf.isEmpty());
  TextEd e(pdf, 1.5);
  const QPointF word(300, 103); // on "showed him his path to safety shone from …"
  e.view.centerOn(word);
  e.settle();
  e.click(word);
  ASSERT_TRUE(e.edit->is_open());
  QTextCursor c = e.field()->document()->find(QStringLiteral("path"));
  ASSERT_FALSE(c.isNull());
  e.field()->setTextCursor(c);
  e.type(QStringLiteral("road"));
  e.field()->setCursorWidth(0);
  QTest::qWait(30);
  // The row of the edit, in view pixels.
  const QRectF row_scene(QPointF(190, 96), QPointF(560, 110));
  const QRect row =
      QRectF(e.view.mapFromScene(row_scene.topLeft()), e.view.mapFromScene(row_scene.bottomRight()))
          .toAlignedRect()
          .intersected(e.vp()->rect());
  const QImage typed = e.shot();
  // The family the field draws with is the document's own.
  const QTextCursor at(e.field()->document()->find(QStringLiteral("road")));
  ASSERT_FALSE(at.isNull());
  EXPECT_EQ(at.charFormat().font().family(), QStringLiteral("Century Gothic"));
  e.field_key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_FALSE(e.edit->is_open());
  EXPECT_TRUE(e.last_status().contains("font originale")) << e.last_status().toStdString();
  e.settle();
  const QImage written = e.shot();
  // The ink of one lies on the ink of the other, within two pixels either way (Qt and PDFium
  // place and hint glyphs to their own fractions of a pixel): a glyph of another font or
  // another letter, or text drifting by other widths along the row, does not match so.
  const auto inked = [&](const QImage& a, const QImage& b) {
    int hit = 0, ink = 0;
    for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
      for (int x = row.left() + 2; x < row.right() - 1; ++x) {
        if (qGray(a.pixel(x, y)) >= 128)
          continue;
        ++ink;
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
          for (int dx = -2; dx <= 2 && !found; ++dx)
            found = qGray(b.pixel(x + dx, y + dy)) < 160;
        hit += found;
      }
    return ink ? double(hit) / ink : 0.0;
  };
  EXPECT_GE(inked(typed, written), 0.97);
  EXPECT_GE(inked(written, typed), 0.97);
  // Ink in the row on both: the field drew the text, not blanks.
  int ink_typed = 0, ink_written = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) {
      ink_typed += qGray(typed.pixel(x, y)) < 128;
      ink_written += qGray(written.pixel(x, y)) < 128;
    }
  EXPECT_GT(ink_written, 200);
  EXPECT_NEAR(ink_typed, ink_written, ink_written / 8);
}
