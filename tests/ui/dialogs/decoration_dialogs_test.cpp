// The four decoration dialogs: defaults, what they return, and OK refused for unusable values.
#include "ui/dialogs/decoration_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds a widget by its object name anywhere below w. A miss is recorded with EXPECT and the name
// looked for, because GoogleTest's ASSERT macros cannot be used in a function that returns a
// value.
template <class T> T* child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Presses the real OK button instead of calling accept(), so the check wired to the button decides
// whether the dialog closes.
void click_ok(QDialog& d) {
  d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST(DecorationDialogs, NumberingOffersTheFormatsAndPositionsAndCountsThePages) {
  NumberingDialog d(7);
  EXPECT_EQ(d.windowTitle(), "Numeri di pagina");
  QComboBox* format = child<QComboBox>(d, "format");
  ASSERT_EQ(format->count(), 4);
  EXPECT_EQ(format->itemText(0), "Pagina {n} di {N}");
  EXPECT_EQ(format->itemText(3), "- {n} -");
  EXPECT_EQ(child<QComboBox>(d, "position")->count(), 6);
  EXPECT_EQ(child<QLabel>(d, "count")->text(), "Verranno numerate 7 pagine.");
  EXPECT_EQ(d.size(), 10);
  EXPECT_EQ(child<QSpinBox>(d, "size")->minimum(), 6);
  EXPECT_EQ(child<QSpinBox>(d, "size")->maximum(), 24);
  EXPECT_FALSE(d.skip_first());
  EXPECT_EQ(d.position(), "In basso al centro");

  // Free text typed into the combo box, matching none of the four offered formats: format() has to
  // return what was typed, not the item last picked.
  format->setEditText("Foglio {n}");
  child<QComboBox>(d, "position")->setCurrentIndex(4);
  child<QCheckBox>(d, "skip_first")->setChecked(true);
  EXPECT_EQ(d.format(), "Foglio {n}");
  EXPECT_EQ(d.position(), "In alto a destra");
  EXPECT_TRUE(d.skip_first());

  // With no pages the count label is not created at all. findChild is called directly because
  // child() would record the expected null as a failure.
  NumberingDialog empty(0);
  EXPECT_EQ(empty.findChild<QLabel*>("count"), nullptr);
}

TEST(DecorationDialogs, BatesPreviewFollowsTheFields) {
  BatesDialog d;
  EXPECT_EQ(d.windowTitle(), "Numerazione Bates");
  QLabel* preview = child<QLabel>(d, "preview");
  // Start 1 padded to six digits is the default.
  EXPECT_EQ(preview->text(), "Anteprima: 000001");
  QTest::keyClicks(child<QLineEdit>(d, "prefix"), "ACME");
  child<QSpinBox>(d, "start")->setValue(123);
  EXPECT_EQ(preview->text(), "Anteprima: ACME000123");
  // The digit count is a minimum width, not a limit: 123 at two digits stays 123 and is not cut to
  // 23.
  child<QSpinBox>(d, "digits")->setValue(2);
  QTest::keyClicks(child<QLineEdit>(d, "suffix"), "-R");
  EXPECT_EQ(preview->text(), "Anteprima: ACME123-R");
  const QVariantMap v = d.values();
  EXPECT_EQ(v.value("prefix"), "ACME");
  EXPECT_EQ(v.value("suffix"), "-R");
  EXPECT_EQ(v.value("start").toLongLong(), 123);
  EXPECT_EQ(v.value("digits").toInt(), 2);
  EXPECT_EQ(v.value("position"), "In basso a destra");
  EXPECT_EQ(child<QSpinBox>(d, "start")->maximum(), 9999999);
  EXPECT_EQ(child<QSpinBox>(d, "digits")->maximum(), 10);
}

TEST(DecorationDialogs, HeaderFooterReturnsOnlyTheRowsFilled) {
  HeaderFooterDialog d;
  EXPECT_EQ(d.windowTitle(), "Intestazione e piè di pagina");
  EXPECT_TRUE(d.header().isEmpty());
  EXPECT_TRUE(d.footer().isEmpty());
  child<QLineEdit>(d, "footer_right")->setText("{n}/{N}");
  EXPECT_TRUE(d.header().isEmpty());
  // One filled zone brings all three keys of its row, the others as empty strings, while an
  // untouched row gives an empty map.
  EXPECT_EQ(d.footer(), (QVariantMap{{"left", ""}, {"center", ""}, {"right", "{n}/{N}"}}));

  // A 5 000-character zone keeps the dialog open with the reason.
  child<QLineEdit>(d, "header_center")->setMaxLength(10000);
  // setText cuts its text to the field's maximum length, so the limit is raised first to let all
  // 5000 characters reach the check made on OK, which allows 500.
  child<QLineEdit>(d, "header_center")->setText(QString(5000, 'x'));
  // show() returns at once, unlike exec(), and from here visibility tells a refused OK from an
  // accepted one.
  d.show();
  click_ok(d);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(child<QLabel>(d, "error")->text(), "Il testo può avere al massimo 500 caratteri.");
  child<QLineEdit>(d, "header_center")->setText("Relazione");
  click_ok(d);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(DecorationDialogs, WatermarkDefaultsAndBlanksAreRefused) {
  WatermarkDialog d;
  EXPECT_EQ(d.windowTitle(), "Filigrana");
  EXPECT_EQ(d.text(), "BOZZA");
  EXPECT_DOUBLE_EQ(d.opacity(), 0.25);
  EXPECT_EQ(child<QSlider>(d, "opacity")->minimum(), 5);
  EXPECT_EQ(child<QSlider>(d, "opacity")->maximum(), 60);
  EXPECT_TRUE(d.diagonal());
  EXPECT_FALSE(d.on_top());

  // Three blanks count as no text, so OK has to refuse them.
  child<QLineEdit>(d, "text")->setText("   ");
  d.show();
  click_ok(d);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(child<QLabel>(d, "error")->text(), "Scrivi il testo della filigrana.");
  child<QLineEdit>(d, "text")->setText("  COPIA ");
  // The slider counts in percent and opacity() in fractions: its top value 60 comes back as 0.6.
  child<QSlider>(d, "opacity")->setValue(60);
  click_ok(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.text(), "COPIA");
  EXPECT_DOUBLE_EQ(d.opacity(), 0.6);
}
