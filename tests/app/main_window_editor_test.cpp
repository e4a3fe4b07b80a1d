// The page editor inside the main window: view switching, tools, tool properties, undo and
// redo on the overlay stack, zoom and page navigation.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/project/signature_library.h"
#include "support/gui/gui_helpers.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"
#include "ui/organizer/organizer.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

struct Shown {
  std::unique_ptr<MainWindow> w = make_window();
  QTemporaryDir dir;
  EditorWidget* ed = nullptr;
  explicit Shown(int pages = 3) {
    open_blank(*w, dir, "doc.pdf", pages);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(1);
    ed = peek(*w).editor();
  }
};

} // namespace

TEST(MainWindowEditor, ShowingTheEditorOpensTheFirstPageFitted) {
  Shown s;
  EXPECT_EQ(peek(*s.w).views()->currentWidget(), s.ed);
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(0).id);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*s.w).bar().page_spin->maximum(), 3);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*s.w).bar().page_spin->value(), 1);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*s.w).bar().page_total->text(), " di 3 ");
  EXPECT_LT(s.ed->zoom(), 1.0); // a Letter page fitted into the window

  mwtest::feature<NavigationFeature>(*s.w).actions().next_page->trigger();
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(1).id);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*s.w).bar().page_spin->value(), 2);
  mwtest::feature<NavigationFeature>(*s.w).bar().page_spin->setValue(3);
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(2).id);
  mwtest::feature<NavigationFeature>(*s.w).actions().previous_page->trigger();
  EXPECT_EQ(s.ed->current_page_id(), peek(*s.w).document().page(1).id);
}

TEST(MainWindowEditor, ZoomActionsReachTheEditor) {
  Shown s;
  QTest::qWait(50); // the window lays out the editing bars around the shown editor
  const double z = s.ed->zoom();
  // The page fitted into the editor as finally laid out, not as it was while hidden.
  const QRect page = s.ed->mapFromScene(QRectF(0, 0, 612, 792)).boundingRect();
  EXPECT_TRUE(s.ed->viewport()->rect().contains(page));
  EXPECT_GT(page.height(), s.ed->viewport()->height() * 0.9);
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_in->trigger();
  EXPECT_NEAR(s.ed->zoom(), z * 1.25, 1e-9);
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_out->trigger();
  EXPECT_NEAR(s.ed->zoom(), z, 1e-9);
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_in->trigger();
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_fit->trigger();
  EXPECT_NEAR(s.ed->zoom(), z, 1e-9);
}

// 100 %, besides fit: one point per pixel in the editor, the default cards in the organizer.
TEST(MainWindowEditor, ActualSizeBesidesFit) {
  Shown s;
  QApplication::setActiveWindow(s.w.get());
  QAction* actual = mwtest::feature<NavigationFeature>(*s.w).actions().zoom_actual;
  EXPECT_EQ(actual->shortcut(), QKeySequence("Ctrl+Shift+1"));
  EXPECT_LT(s.ed->zoom(), 1.0);
  s.ed->setFocus();
  QTest::keyClick(s.ed, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(s.ed->zoom(), 1.0);
  EXPECT_DOUBLE_EQ(s.ed->transform().m11(), 1.0);
  EXPECT_EQ(s.w->statusBar()->currentMessage(), "Zoom 100%");
  EXPECT_TRUE(s.ed->render_pending());
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_fit->trigger();
  EXPECT_LT(s.ed->zoom(), 1.0);

  s.w->show_view(0);
  mwtest::feature<NavigationFeature>(*s.w).actions().zoom_in->trigger();
  EXPECT_GT(peek(*s.w).organizer()->thumb_width(), BASE_THUMB_W);
  actual->trigger();
  EXPECT_EQ(peek(*s.w).organizer()->thumb_width(), BASE_THUMB_W);
}

// In the grid Page Up and Page Down move through the cards (the editor's page actions keep
// their keys in the editor) and Delete deletes the selected pages.
TEST(MainWindowEditor, GridKeysPageUpPageDownAndDelete) {
  Shown s(24);
  QApplication::setActiveWindow(s.w.get());
  s.ed->setFocus();
  QTest::keyClick(s.ed, Qt::Key_PageDown);
  EXPECT_EQ(s.ed->current_index(), 1); // the editor's next page

  s.w->show_view(0);
  auto* grid = peek(*s.w).organizer()->findChild<QListWidget*>();
  ASSERT_NE(grid, nullptr);
  peek(*s.w).organizer()->select_only(0);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_GT(grid->currentRow(), 0);
  EXPECT_EQ(s.ed->current_page_id(), QString()); // the editor, released, was not reached
  const int down = grid->currentRow();
  QTest::keyClick(grid, Qt::Key_PageUp);
  EXPECT_LT(grid->currentRow(), down);

  peek(*s.w).organizer()->select_only(3);
  const QString gone = peek(*s.w).document().page(3).id;
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(peek(*s.w).document().page_count(), 23);
  EXPECT_EQ(peek(*s.w).document().index_of(gone), -1);
  EXPECT_EQ(peek(*s.w).page_stack()->count(), 1);
}

TEST(MainWindowEditor, ToolsAndPropertiesGoToTheEditor) {
  Shown s;
  mwtest::feature<EditingFeature>(*s.w).actions().tools.value("pen")->trigger();
  EXPECT_EQ(s.ed->tool(), "pen");
  mwtest::feature<EditingFeature>(*s.w).bars().width->setValue(3.5);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().pen_width, 3.5);
  mwtest::feature<EditingFeature>(*s.w).bars().size->setValue(20);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().size, 20);
  mwtest::feature<EditingFeature>(*s.w).bars().pitch->setValue(18);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().pitch, 18);

  // Escape in the editor puts the toolbar back on "Seleziona".
  s.ed->setFocus();
  QTest::keyClick(s.ed, Qt::Key_Escape);
  EXPECT_EQ(s.ed->tool(), "select");
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*s.w).actions().tools.value("select")->isChecked());
  EXPECT_EQ(s.w->statusBar()->currentMessage(), "Strumento: seleziona");
}

TEST(MainWindowEditor, SelectingATextBoxFillsTheBarWithoutRestylingIt) {
  Shown s;
  auto* box = new TextBoxItem("x", "Helvetica", 18.0, Qt::black);
  s.ed->add_item(box, {50, 50});
  auto* stamp = new StampItem("check", Qt::black, 2.0);
  s.ed->add_item(stamp, {200, 200});
  box->setSelected(true);
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*s.w).bars().size->value(), 18.0);
  EXPECT_DOUBLE_EQ(box->font_size(), 18.0);
  EXPECT_DOUBLE_EQ(stamp->line_width(), 2.0);
  box->setSelected(false);
  stamp->setSelected(true);
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*s.w).bars().width->value(), 2.0);
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*s.w).bars().size->value(), 18.0); // a stamp has no size to show
}

TEST(MainWindowEditor, UndoInTheEditorActsOnOverlaysAndLeavingEndsTheHistory) {
  Shown s;
  auto* stamp = new StampItem("dot", Qt::black, 2.0);
  s.ed->add_item(stamp, {20, 20});
  EXPECT_TRUE(peek(*s.w).dirty());
  ASSERT_EQ(peek(*s.w).overlay_stack()->count(), 1);
  peek(*s.w).actions().undo->trigger();
  EXPECT_TRUE(s.ed->items_of(s.ed->current_page_id()).isEmpty());
  peek(*s.w).actions().redo->trigger();
  EXPECT_EQ(s.ed->items_of(s.ed->current_page_id()).size(), 1);

  s.w->show_view(0);
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 0);
  EXPECT_TRUE(s.ed->current_page_id().isEmpty());
  ASSERT_EQ(peek(*s.w).document().page(0).items.size(), 1);
  EXPECT_EQ(peek(*s.w).document().page(0).items[0].toMap().value("kind"), "dot");

  // Back in the editor, the overlay is built again from its record.
  s.w->show_view(1);
  ASSERT_EQ(s.ed->items_of(s.ed->current_page_id()).size(), 1);
}

TEST(MainWindowEditor, SignatureToolPlacesTheChosenSignatureAtTheClick) {
  QDir(SIG_DIR()).removeRecursively();
  ensure_sig_dir();
  QImage img(60, 30, QImage::Format_ARGB32);
  img.fill(Qt::darkBlue);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  add_signature("prova.png", png);

  Shown s;
  mwtest::feature<EditingFeature>(*s.w).actions().tools.value("sign")->trigger();
  ASSERT_EQ(s.ed->tool(), "sign");
  bool answered = false;
  guitest::answer_next_modal(
      [&](QWidget* dlg) {
        auto* list = dlg->findChild<QListWidget*>("signature_list");
        list->setCurrentRow(0);
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        answered = true;
      },
      30000);
  const QPointF at(200, 300);
  QTest::mouseClick(s.ed->viewport(), Qt::LeftButton, {}, s.ed->mapFromScene(at));
  ASSERT_TRUE(answered);
  const QList<QGraphicsObject*> items = s.ed->items_of(s.ed->current_page_id());
  ASSERT_EQ(items.size(), 1);
  auto* image = dynamic_cast<ImageItem*>(items.first());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->asset().startsWith("sig_"));
  EXPECT_EQ(peek(*s.w).assets()->value(image->asset()), png);
  // Centred on the click within a pixel of the view's mapping.
  EXPECT_NEAR(image->page_rect().center().x(), at.x(), 2);
  EXPECT_NEAR(image->page_rect().center().y(), at.y(), 2);
  EXPECT_EQ(s.ed->tool(), "select");
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*s.w).actions().tools.value("select")->isChecked());
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 1);
}
