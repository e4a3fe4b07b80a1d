// The editor's tools inside the main window: the tool and property bars reach the editor, a
// selected item fills the bar, the signature tool places the chosen signature.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/project/signature_library.h"
#include "support/gui/gui_helpers.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(EditingTools, ToolsAndPropertiesGoToTheEditor) {
  Shown s;
  mwtest::controller<EditingController>(*s.w).actions().tools.value("pen")->trigger();
  EXPECT_EQ(s.ed->tool(), "pen");
  // Each bar control must reach its own field of the editor's style: width goes to pen_width, size
  // to size and pitch to pitch. Three different values would reveal a mix-up between them.
  mwtest::controller<EditingController>(*s.w).bars().width->setValue(3.5);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().pen_width, 3.5);
  mwtest::controller<EditingController>(*s.w).bars().size->setValue(20);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().size, 20);
  mwtest::controller<EditingController>(*s.w).bars().pitch->setValue(18);
  EXPECT_DOUBLE_EQ(s.ed->tool_style().pitch, 18);

  // Escape in the editor puts the toolbar back on "Seleziona".
  s.ed->setFocus();
  // Here control runs the other way, from the editor back to the window: the tool, the checked
  // button and the status message must all agree.
  QTest::keyClick(s.ed, Qt::Key_Escape);
  EXPECT_EQ(s.ed->tool(), "select");
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*s.w).actions().tools.value("select")->isChecked());
  EXPECT_EQ(s.w->statusBar()->currentMessage(), "Strumento: seleziona");
}

TEST(EditingTools, SelectingATextBoxFillsTheBarWithoutRestylingIt) {
  Shown s;
  auto* box = new TextBoxItem("x", "Helvetica", 18.0, Qt::black);
  s.ed->add_item(box, {50, 50});
  auto* stamp = new StampItem("check", Qt::black, 2.0);
  s.ed->add_item(stamp, {200, 200});
  // Filling the bar sets its spin boxes, and a change in those normally restyles things. The
  // checks below make sure that neither the selected box nor the unselected stamp is altered by
  // it.
  box->setSelected(true);
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*s.w).bars().size->value(), 18.0);
  EXPECT_DOUBLE_EQ(box->font_size(), 18.0);
  EXPECT_DOUBLE_EQ(stamp->line_width(), 2.0);
  // setSelected(true) doesn't deselect other items, so the box is released first and the stamp is
  // the only one selected.
  box->setSelected(false);
  stamp->setSelected(true);
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*s.w).bars().width->value(), 2.0);
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*s.w).bars().size->value(),
                   18.0); // a stamp has no size to show
}

TEST(EditingTools, SignatureToolPlacesTheChosenSignatureAtTheClick) {
  // The library is emptied and its directory made again, so that the first row of the list can
  // only be the signature added below.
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
  mwtest::controller<EditingController>(*s.w).actions().tools.value("sign")->trigger();
  ASSERT_EQ(s.ed->tool(), "sign");
  bool answered = false;
  // The dialog opens during the click on the page and blocks it, so the answer is arranged
  // beforehand. The flag then proves that the dialog really appeared.
  guitest::answer_next_modal(
      [&](QWidget* dlg) {
        auto* list = dlg->findChild<QListWidget*>("signature_list");
        list->setCurrentRow(0);
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        answered = true;
      },
      30000);
  const QPointF at(200, 300);
  // The view maps the scene point to whole pixels, and this rounding is why the centre is compared
  // with a tolerance of 2.
  QTest::mouseClick(s.ed->viewport(), Qt::LeftButton, {}, s.ed->mapFromScene(at));
  ASSERT_TRUE(answered);
  const QList<QGraphicsObject*> items = s.ed->items_of(s.ed->current_page_id());
  ASSERT_EQ(items.size(), 1);
  auto* image = dynamic_cast<ImageItem*>(items.first());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->asset().startsWith("sig_"));
  // The item holds only a key; the picture is in the shared assets under that key, with the very
  // bytes of the library file and not encoded again.
  EXPECT_EQ(peek(*s.w).assets()->value(image->asset()), png);
  // Centred on the click within a pixel of the view's mapping.
  EXPECT_NEAR(image->page_rect().center().x(), at.x(), 2);
  EXPECT_NEAR(image->page_rect().center().y(), at.y(), 2);
  // The tool is given up after one placement, so another click would select and not place a second
  // signature.
  EXPECT_EQ(s.ed->tool(), "select");
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*s.w).actions().tools.value("select")->isChecked());
  EXPECT_EQ(peek(*s.w).overlay_stack()->count(), 1);
}
