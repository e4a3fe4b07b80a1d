// The property bar and the form field tools in the window: a selected item's style shows without
// being applied, and the field tools ask before changing a signed document.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/required_tools.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(EditingFieldTools, SelectedItemStyleFillsThePropertyBarWithoutApplyingIt) {
  auto w = make_window();
  QSignalSpy size(mwtest::controller<EditingController>(*w).bars().size,
                  &QDoubleSpinBox::valueChanged);
  QSignalSpy width(mwtest::controller<EditingController>(*w).bars().width,
                   &QDoubleSpinBox::valueChanged);
  mwtest::controller<EditingController>(*w).sync_props_from_item({{"font_size", 18.0}});
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*w).bars().size->value(), 18.0);
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*w).bars().pitch->value(),
                   14.0); // absent properties stay
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*w).bars().width->value(), 1.6);
  mwtest::controller<EditingController>(*w).sync_props_from_item(
      {{"line_width", 3.0}, {"font_key", "no such font"}});
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*w).bars().width->value(), 3.0);
  mwtest::controller<EditingController>(*w).sync_props_from_item({}); // nothing selected: unchanged
  EXPECT_DOUBLE_EQ(mwtest::controller<EditingController>(*w).bars().size->value(), 18.0);
  EXPECT_EQ(size.count(), 0);
  EXPECT_EQ(width.count(), 0);
  EXPECT_EQ(mwtest::controller<EditingController>(*w).bars().size->minimum(), 4);
  EXPECT_EQ(mwtest::controller<EditingController>(*w).bars().size->maximum(), 96);
  EXPECT_EQ(mwtest::controller<EditingController>(*w).bars().size->suffix(), " pt");
  EXPECT_LE(mwtest::controller<EditingController>(*w).bars().font->maximumWidth(), 140);
}

TEST(EditingFieldTools, FormFieldToolsGoOnWithoutSignatures) {
  auto w = make_window();
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).confirm_fields_on_signed()); // no document
  QTemporaryDir dir;
  open_blank(*w, dir);
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*w).confirm_fields_on_signed()); // no signature found
  // The field tools enable once the editor can make fields.
  peek(*w).editor()->hooks().create_form_field = [](const QString&, const QRectF&) {};
  peek(*w).update_title();
  mwtest::controller<EditingController>(*w).actions().tools.value("campo_text")->trigger();
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*w).actions().tools.value("campo_text")->isChecked());
}

TEST(EditingFieldTools, AFieldToolOnASignedDocumentAsksOnceAndNoKeepsSelect) {
  QTemporaryDir dir;
  REQUIRE_PROGRAM("openssl");
  auto w = window_with_signed_document(dir, 1);
  ASSERT_TRUE(w);
  QAction* text_field =
      mwtest::controller<EditingController>(*w).actions().tools.value("campo_text");
  // No: the tool is not taken, "select" stays.
  guitest::seen_box() = {};
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box)) {
      guitest::seen_box().title = m->windowTitle();
      guitest::seen_box().text = m->text();
      m->button(QMessageBox::No)->click();
    }
  });
  text_field->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Documento firmato");
  // One signature: the singular form.
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Questo documento ha 1 firma digitale.\n"))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*w).actions().tools.value("select")->isChecked());
  // Yes once: the tool is taken and the question is not asked again for this document.
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box))
      m->button(QMessageBox::Yes)->click();
  });
  text_field->trigger();
  EXPECT_TRUE(text_field->isChecked());
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).confirm_fields_on_signed());
}
