// The editor's continuous column in the window: a 1 000-page document scrolled from its first
// page to its last by the wheel and by the keyboard shows each page in turn with a bounded
// number of pictures; work placed on a page reached by scrolling lands on that page in the
// export (read back by poppler), and so do an edit of the page's own text and a form value.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/document/document.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/forms/acroform.h"
#include "support/form_fixtures.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/editor/editor.h"
#include "ui/editor/form_fill.h"
#include "ui/editor/inline_text_edit.h"
#include "ui/items/items.h"
#include "ui/items/pdf_field_veil.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QUndoStack>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// One notch of the wheel (down for a positive count) over the middle of the view.
void wheel(EditorWidget* ed, int notches = 1) {
  const QPointF at = ed->viewport()->rect().center();
  QWheelEvent event(at, ed->viewport()->mapToGlobal(at), QPoint(),
                    QPoint(0, -QWheelEvent::DefaultDeltasPerStep * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(ed->viewport(), &event);
}

// The page numbers pageChanged announced, in order.
QList<int> announced(const QSignalSpy& spy) {
  QList<int> pages;
  for (const QList<QVariant>& args : spy)
    pages << args.at(0).toInt();
  return pages;
}

QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i)
    out << i;
  return out;
}

struct Column {
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> w = make_window();
  EditorWidget* ed = nullptr;

  // The window on `pdf`, the editor shown, the whole page in view.
  explicit Column(const QByteArray& pdf) {
    const QString path = dir.filePath("doc.pdf");
    fixtures::write_file(path, pdf);
    controller<LifecycleController>(*w).open_path(path);
    w->resize(1000, 800);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(DocumentHost::kEditor);
    ed = peek(*w).editor();
    EXPECT_TRUE(ed->continuous());
    ed->fit_page();
    QApplication::processEvents();
  }
};

// The export of the window's work (its overlays drawn in), page `page` (1-based) as text.
QString exported_text(MainWindow& w, const QTemporaryDir& dir, int page) {
  const QString out = dir.filePath("export.pdf");
  controller<LifecycleController>(w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return out; };
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  controller<LifecycleController>(w).action_export();
  QProcess p;
  p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), out, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray text_page(const QString& text) {
  pdfcanvas::Canvas canvas(300, 400);
  canvas.set_font(pdfcanvas::font_for_file(font_file(DEFAULT_FONT())), 14);
  canvas.draw_text(40, 350, text);
  return canvas.to_pdf();
}

} // namespace

TEST(ContinuousColumn, AThousandPagesByTheWheelShowEachPageInTurn) {
  Column c(fixtures::blank_pdf(300, 200, 1000));
  ASSERT_EQ(c.ed->current_index(), 0);
  QSignalSpy spy(c.ed, &EditorWidget::pageChanged);
  int most_pictures = 0;
  for (int turns = 0; c.ed->current_index() < 999 && turns < 60000; ++turns) {
    wheel(c.ed);
    most_pictures = std::max(most_pictures, int(c.ed->neighbour_pages().size()));
  }
  EXPECT_EQ(c.ed->current_index(), 999);
  EXPECT_EQ(announced(spy), range(2, 1000));
  // Only the pages within a screen of the view are drawn.
  EXPECT_LE(most_pictures, 12);
  EXPECT_EQ(controller<NavigationController>(*c.w).bar().page_spin->value(), 1000);
  // And back up to the first page.
  spy.clear();
  for (int turns = 0; c.ed->current_index() > 0 && turns < 60000; ++turns)
    wheel(c.ed, -1);
  EXPECT_EQ(c.ed->current_index(), 0);
  QList<int> down = range(1, 999);
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(announced(spy), down);
}

TEST(ContinuousColumn, AThousandPagesByTheKeyboardShowEachPageInTurn) {
  Column c(fixtures::blank_pdf(300, 200, 1000));
  c.ed->setFocus();
  QSignalSpy spy(c.ed, &EditorWidget::pageChanged);
  // The arrow scrolls a step at a time: every page holds the view's centre in turn.
  for (int presses = 0; c.ed->current_index() < 999 && presses < 60000; ++presses)
    QTest::keyClick(c.ed, Qt::Key_Down);
  EXPECT_EQ(c.ed->current_index(), 999);
  EXPECT_EQ(announced(spy), range(2, 1000));
  // Home and End; Space goes on a screen at a time (pages shorter than the screen may hold
  // the centre of none), Shift+Space back.
  QTest::keyClick(c.ed, Qt::Key_Home);
  EXPECT_EQ(c.ed->current_index(), 0);
  spy.clear();
  for (int presses = 0; c.ed->current_index() < 999 && presses < 5000; ++presses)
    QTest::keyClick(c.ed, Qt::Key_Space);
  EXPECT_EQ(c.ed->current_index(), 999);
  const QList<int> pages = announced(spy);
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  EXPECT_GT(pages.size(), 500); // about a page a press
  QTest::keyClick(c.ed, Qt::Key_Home);
  QTest::keyClick(c.ed, Qt::Key_End);
  EXPECT_EQ(c.ed->current_index(), 999);
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(c.ed, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_LT(c.ed->current_index(), 999);
  EXPECT_GT(c.ed->current_index(), 990);
}

TEST(ContinuousColumn, ATextBoxPlacedOnPageThreeAfterScrollingIsOnPageThreeInTheExport) {
  REQUIRE_PROGRAM("pdftotext");
  Column c(fixtures::blank_pdf(612, 792, 5));
  for (int turns = 0; c.ed->current_index() < 2 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 2);
  // The text tool, a click on the page shown, some typing.
  controller<EditingController>(*c.w).actions().tools.value("text")->trigger();
  const QRectF shown = c.ed->mapToScene(c.ed->viewport()->rect()).boundingRect();
  const QPointF at(100, std::clamp(shown.center().y(), 10.0, 700.0));
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {}, c.ed->mapFromScene(at));
  QTest::keyClicks(c.ed->viewport(), "Terza pagina");
  c.ed->commit_typing();
  ASSERT_EQ(c.ed->items_of(peek(*c.w).document().page(2).id).size(), 1);
  // A check mark on the next page, pressed on its picture below the page shown.
  controller<EditingController>(*c.w).actions().tools.value("check")->trigger();
  const double below = c.ed->page_top(3) + 100;
  c.ed->centerOn(300, below);
  QApplication::processEvents();
  const int before = c.ed->current_index();
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {},
                    c.ed->mapFromScene(QPointF(200, c.ed->page_top(3) + 100)));
  EXPECT_EQ(c.ed->current_index(), 3) << "was " << before;
  EXPECT_EQ(c.ed->items_of(peek(*c.w).document().page(3).id).size(), 1);
  EXPECT_TRUE(c.ed->items_of(peek(*c.w).document().page(2).id).size() == 1);

  const QString third = exported_text(*c.w, c.dir, 3);
  EXPECT_TRUE(third.contains("Terza pagina")) << third.toStdString();
  for (int page : {1, 2, 4, 5})
    EXPECT_FALSE(exported_text(*c.w, c.dir, page).contains("Terza")) << page;
  c.ed->sync_to_model();
  EXPECT_EQ(peek(*c.w).document().page(3).items.size(), 1);
  EXPECT_EQ(peek(*c.w).document().page(3).items.at(0).toMap().value("kind").toString(), "check");
}

TEST(ContinuousColumn, AnInlineEditAndAFormValueOnPagesReachedByScrolling) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir parts;
  const QString letter = parts.filePath("letter.pdf"), form = parts.filePath("form.pdf");
  const QString plain = parts.filePath("plain.pdf");
  fixtures::write_file(letter, text_page("Gentile cliente"));
  fixtures::write_file(form, fixtures::sample_form());
  fixtures::write_file(plain, fixtures::blank_pdf(612, 792, 3));
  PdfDocument joined;
  joined.open_pdf(plain);
  joined.insert_pdf_file(letter, 3);
  joined.insert_pdf_file(form, 4);
  const QString whole = parts.filePath("whole.pdf");
  joined.write_checked_output(whole);

  Column c(fixtures::read_file(whole));
  ASSERT_EQ(peek(*c.w).document().page_count(), 5);
  for (int turns = 0; c.ed->current_index() < 3 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 3);
  // The page's own text, edited in place.
  controller<EditingController>(*c.w).actions().tools.value("textedit")->trigger();
  auto* edit = c.ed->findChild<InlineTextEdit*>();
  ASSERT_NE(edit, nullptr);
  const QPoint at = c.ed->mapFromScene(QPointF(60, 45));
  ASSERT_TRUE(c.ed->viewport()->rect().contains(at));
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(edit->is_open());
  edit->field()->selectAll();
  QTest::keyClicks(edit->field(), "Gentile signora");
  c.ed->commit_typing();
  ASSERT_FALSE(edit->is_open());

  // On to the form's page, its field filled in place.
  controller<EditingController>(*c.w).actions().tools.value("select")->trigger();
  for (int turns = 0; c.ed->current_index() < 4 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 4);
  FormFill& fill = controller<FormsController>(*c.w).form_fill();
  PdfFieldVeil* veil = nullptr;
  for (PdfFieldVeil* v : fill.veils())
    if (v->name() == "name")
      veil = v;
  ASSERT_NE(veil, nullptr);
  const QPoint field = c.ed->mapFromScene(veil->field_rect().center());
  ASSERT_TRUE(c.ed->viewport()->rect().contains(field));
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {}, field);
  QApplication::processEvents();
  ASSERT_TRUE(fill.text_box());
  QTest::keyClicks(fill.text_box(), "Rossi");
  QTest::keyClick(fill.text_box(), Qt::Key_Return);
  QApplication::processEvents();

  const QString fourth = exported_text(*c.w, c.dir, 4);
  EXPECT_TRUE(fourth.contains("Gentile signora")) << fourth.toStdString();
  EXPECT_FALSE(fourth.contains("cliente")) << fourth.toStdString();
  QProcess p;
  p.start("/usr/bin/python3",
          {"-c",
           "import sys, pypdf\n"
           "r = pypdf.PdfReader(sys.argv[1])\n"
           "f = r.get_fields()['name']\n"
           "page = [i for i, pg in enumerate(r.pages) for a in (pg.get('/Annots') or []) "
           "if a.get_object().get('/T') == 'name'][0]\n"
           "print(f.get('/V'), page)",
           c.dir.filePath("export.pdf")});
  p.waitForFinished(30000);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "Rossi 4")
      << p.readAllStandardError().constData();
}

TEST(ContinuousColumn, ZoomKeepsThePointUnderTheCursorAndFitsTheWidth) {
  Column c(fixtures::blank_pdf(612, 792, 6));
  for (int turns = 0; c.ed->current_index() < 2 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 2);
  // Ctrl+wheel over a point of the page a quarter of the view from its top: that point stays
  // put.
  const QPoint at(c.ed->viewport()->width() / 2 + 40, c.ed->viewport()->height() / 4);
  const QPointF before = c.ed->mapToScene(at) - QPointF(0, c.ed->page_top(0));
  const double zoom = c.ed->zoom();
  QWheelEvent in(at, c.ed->viewport()->mapToGlobal(at), QPoint(),
                 QPoint(0, QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::ControlModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(c.ed->viewport(), &in);
  EXPECT_NEAR(c.ed->zoom(), zoom * 1.25, 1e-9);
  // The same point of the column (measured from the first page's top, whichever page is
  // shown now) is under the cursor.
  const QPointF after = c.ed->mapToScene(at) - QPointF(0, c.ed->page_top(0));
  // (Across, a column narrower than the view stays centred, as Qt keeps a scene that fits.)
  EXPECT_NEAR(after.y(), before.y(), 1.0);
  // Fit width: the page and its margins as wide as the view; the menu command does it.
  controller<NavigationController>(*c.w).actions().zoom_fit_width->trigger();
  EXPECT_NEAR(c.ed->zoom() * (612 + 2 * PAGE_MARGIN), c.ed->viewport()->width(), 2.0);
  // 100 %.
  controller<NavigationController>(*c.w).actions().zoom_actual->trigger();
  EXPECT_DOUBLE_EQ(c.ed->zoom(), 1.0);
}

TEST(ContinuousColumn, TheCommandTurnsTheColumnOffAndTheChoiceIsRemembered) {
  Column c(fixtures::blank_pdf(612, 792, 4));
  NavigationController& nav = controller<NavigationController>(*c.w);
  EXPECT_TRUE(nav.actions().continuous->isChecked());
  for (int turns = 0; c.ed->current_index() < 1 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 1);
  EXPECT_FALSE(c.ed->neighbour_pages().isEmpty());
  nav.actions().continuous->trigger();
  EXPECT_FALSE(c.ed->continuous());
  EXPECT_TRUE(c.ed->neighbour_pages().isEmpty());
  EXPECT_EQ(c.ed->current_index(), 1); // the page shown stays
  // One page in the scene again: its height and margins.
  EXPECT_NEAR(c.ed->sceneRect().height(), 792 + 2 * PAGE_MARGIN, 0.5);
  EXPECT_FALSE(c.w->settings().value(NavigationController::kContinuousSetting).toBool());
  auto again = std::make_unique<MainWindow>();
  EXPECT_FALSE(peek(*again).editor()->continuous());
  nav.actions().continuous->trigger();
  EXPECT_TRUE(c.ed->continuous());
  EXPECT_GT(c.ed->sceneRect().height(), 4 * 792);
}

TEST(ContinuousColumn, APageTakingTheCentreKeepsItsPictureInsteadOfGoingBlank) {
  Column c(fixtures::blank_pdf(612, 792, 6));
  const double render_width = 612 * c.ed->render_scale();
  ASSERT_GT(std::abs(render_width - 612), 20) << "the zoom must tell a render from the blank";
  const auto rendered = [&] {
    return c.ed->background_item() &&
           std::abs(c.ed->background_item()->pixmap().width() - render_width) <= 1.5;
  };
  QTRY_VERIFY_WITH_TIMEOUT(rendered(), 20000);
  QTest::qWait(1500); // the pictures of the pages around it arrive
  const int first = c.ed->current_index();
  for (int turns = 0; c.ed->current_index() == first && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), first + 1);
  // At once, before any new render: the page now shown has the picture it had as a neighbour.
  EXPECT_TRUE(rendered());
}

namespace {

// Page `page` (1-based) of the window's last export as pypdf reads its text.
QString pypdf_text(const QTemporaryDir& dir, int page) {
  QProcess p;
  p.start("/usr/bin/python3", {"-c",
                               "import sys, pypdf\n"
                               "r = pypdf.PdfReader(sys.argv[1])\n"
                               "print(len(r.pages))\n"
                               "print(r.pages[int(sys.argv[2]) - 1].extract_text())",
                               dir.filePath("export.pdf"), QString::number(page)});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ContinuousColumn, FarPagesFreeTheirItemsAndUndoBuildsThemAgain) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PYTHON_MODULE("pypdf");
  Column c(fixtures::blank_pdf(612, 792, 300));
  PdfDocument& doc = peek(*c.w).document();
  const QString second = doc.page(1).id;
  for (int turns = 0; c.ed->current_index() < 1 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 1);
  // A text box typed into and a check mark on page 2: three undo steps.
  controller<EditingController>(*c.w).actions().tools.value("text")->trigger();
  const QRectF shown = c.ed->mapToScene(c.ed->viewport()->rect()).boundingRect();
  const double y = std::clamp(shown.center().y(), 10.0, 700.0);
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {}, c.ed->mapFromScene(QPointF(100, y)));
  QTest::keyClicks(c.ed->viewport(), "Seconda pagina");
  c.ed->commit_typing();
  controller<EditingController>(*c.w).actions().tools.value("check")->trigger();
  QTest::mouseClick(c.ed->viewport(), Qt::LeftButton, {},
                    c.ed->mapFromScene(QPointF(400, y + 60)));
  controller<EditingController>(*c.w).actions().tools.value("select")->trigger();
  ASSERT_EQ(c.ed->items_of(second).size(), 2);
  QUndoStack* stack = peek(*c.w).overlay_stack();
  ASSERT_EQ(stack->count(), 3);

  // Down the column by the wheel: only the pages near the view keep live items.
  int most_pages = 0;
  for (int turns = 0; c.ed->current_index() < 40 && turns < 20000; ++turns) {
    wheel(c.ed);
    most_pages = std::max(most_pages, c.ed->live_page_count());
  }
  ASSERT_EQ(c.ed->current_index(), 40);
  EXPECT_LE(most_pages, 12);
  c.ed->setFocus();
  QTest::keyClick(c.ed, Qt::Key_End);
  ASSERT_EQ(c.ed->current_index(), 299);
  EXPECT_TRUE(c.ed->items_of(second).isEmpty());
  EXPECT_EQ(c.ed->live_item_count(), 0);
  EXPECT_LE(c.ed->live_page_count(), 12);
  // Page 2's items are in its records meanwhile.
  ASSERT_EQ(doc.page(1).items.size(), 2);
  EXPECT_EQ(doc.page(1).items.at(1).toMap().value("kind").toString(), "check");

  // An undo from far away goes to page 2, built again, and takes the check mark off.
  peek(*c.w).actions().undo->trigger();
  EXPECT_EQ(c.ed->current_index(), 1);
  ASSERT_EQ(c.ed->items_of(second).size(), 1);
  // Away and back by the keyboard and the wheel; the typing and the box itself undone.
  QTest::keyClick(c.ed, Qt::Key_End);
  EXPECT_TRUE(c.ed->items_of(second).isEmpty());
  QTest::keyClick(c.ed, Qt::Key_Home);
  for (int turns = 0; c.ed->current_index() < 1 && turns < 500; ++turns)
    wheel(c.ed);
  ASSERT_EQ(c.ed->current_index(), 1);
  ASSERT_EQ(c.ed->items_of(second).size(), 1);
  peek(*c.w).actions().undo->trigger();
  peek(*c.w).actions().undo->trigger();
  EXPECT_TRUE(c.ed->items_of(second).isEmpty());
  EXPECT_FALSE(exported_text(*c.w, c.dir, 2).contains("Seconda"));

  // Far away again: the three steps redone land on page 2.
  QTest::keyClick(c.ed, Qt::Key_End);
  ASSERT_EQ(c.ed->current_index(), 299);
  for (int i = 0; i < 3; ++i)
    peek(*c.w).actions().redo->trigger();
  EXPECT_EQ(c.ed->current_index(), 1);
  ASSERT_EQ(c.ed->items_of(second).size(), 2);
  QTest::keyClick(c.ed, Qt::Key_End);
  EXPECT_EQ(c.ed->live_item_count(), 0);

  const QString page2 = exported_text(*c.w, c.dir, 2);
  EXPECT_TRUE(page2.contains("Seconda pagina")) << page2.toStdString();
  for (int page : {1, 3, 300})
    EXPECT_FALSE(exported_text(*c.w, c.dir, page).contains("Seconda")) << page;
  const QStringList read = pypdf_text(c.dir, 2).split('\n');
  ASSERT_FALSE(read.isEmpty());
  EXPECT_EQ(read.first().trimmed(), "300");
  EXPECT_TRUE(read.join('\n').contains("Seconda pagina")) << read.join('\n').toStdString();
  ASSERT_EQ(doc.page(1).items.size(), 2);
  EXPECT_EQ(doc.page(1).items.at(0).toMap().value("type").toString(), "textbox");
}
