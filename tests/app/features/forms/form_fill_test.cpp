// Filling the document's own form in the window: veils over a real form, clicks and keys,
// one undo step per value.
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/forms/acroform.h"
#include "support/form_fixtures.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/editor.h"
#include "ui/editor/form_fill.h"
#include "ui/items/pdf_field_veil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

struct FormWindow {
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  FormWindow() {
    const QString path = dir.filePath("form.pdf");
    fixtures::write_file(path, fixtures::sample_form());
    w->show();
    mwtest::controller<LifecycleController>(*w).open_path(path);
    w->show_view(1);
    QCoreApplication::processEvents();
  }
  FormFill* form() { return (&mwtest::controller<FormsController>(*w).form_fill()); }
  EditorWidget* editor() { return peek(*w).editor(); }
  QVariant value(const QString& name) {
    for (const QVariant& f : forms::list_fields(peek(*w).document().tobytes()))
      if (f.toMap()["name"] == name)
        return f.toMap()["value"];
    return {};
  }
  PdfFieldVeil* veil(const QString& name, int nth = 0) {
    for (PdfFieldVeil* v : form()->veils())
      if (v->name() == name && nth-- == 0)
        return v;
    return nullptr;
  }
  void click(PdfFieldVeil* v) {
    ASSERT_TRUE(v);
    const QPoint at = editor()->mapFromScene(v->field_rect().center());
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
  // Types text as key presses carrying the characters (QTest's own helpers take ASCII only).
  void type(const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form()->text_box(), &press);
    }
    QCoreApplication::processEvents();
  }
  void key(int k, Qt::KeyboardModifiers m = {}) {
    QWidget* target = form()->text_box() ? static_cast<QWidget*>(form()->text_box()) : editor();
    QTest::keyClick(target, Qt::Key(k), m);
    QCoreApplication::processEvents();
  }
};

TEST(FormFillWindow, VeilsCoverEveryWidgetButSignaturesWithTheirTooltips) {
  FormWindow f;
  QStringList names;
  for (PdfFieldVeil* v : f.form()->veils())
    names << v->name();
  EXPECT_EQ(names, QStringList({"name", "choice", "choice", "choice", "agree", "plain", "country",
                                "top.middle.leaf", "notes"}));
  EXPECT_EQ(f.veil("name")->field_rect(), QRectF(100, 72, 200, 20));
  EXPECT_EQ(f.veil("agree")->toolTip(), "Campo «agree» — clicca per spuntare");
  EXPECT_TRUE(f.veil("notes")->read_only());
  // Fields are counted once each (the three radio buttons are one field), the read-only one
  // not at all, and the menu's count is the same.
  EXPECT_TRUE(f.w->statusBar()->currentMessage().contains("6 campi"))
      << f.w->statusBar()->currentMessage().toStdString();
  mwtest::controller<FormsController>(*f.w).action_fill_form();
  EXPECT_TRUE(f.w->statusBar()->currentMessage().contains("6 campi"))
      << f.w->statusBar()->currentMessage().toStdString();
}

TEST(FormFillWindow, ClicksToggleCheckBoxesAndChooseRadioButtonsOneUndoStepEach) {
  FormWindow f;
  QUndoStack* stack = peek(*f.w).page_stack();
  f.click(f.veil("agree"));
  EXPECT_EQ(f.value("agree"), true);
  f.click(f.veil("agree"));
  EXPECT_EQ(f.value("agree"), false);
  f.click(f.veil("choice", 1));
  EXPECT_EQ(f.value("choice"), "b");
  EXPECT_EQ(stack->count(), 3);
  stack->undo();
  EXPECT_EQ(f.value("choice"), "a");
  EXPECT_EQ(f.form()->veils().size(), 9); // the veils follow the undo
  f.click(f.veil("notes"));               // read-only: nothing written
  EXPECT_EQ(f.value("notes"), "fixed");
  EXPECT_EQ(stack->index(), 2);
}

TEST(FormFillWindow, TypingInPlaceWritesOnReturnAndAnUnchangedTextWritesNothing) {
  FormWindow f;
  QUndoStack* stack = peek(*f.w).page_stack();
  f.click(f.veil("name"));
  ASSERT_TRUE(f.form()->text_box());
  EXPECT_EQ(f.form()->text_box()->objectName(), "campoModulo");
  f.type(QStringLiteral("Łódź"));
  f.key(Qt::Key_Return);
  EXPECT_FALSE(f.form()->text_box());
  EXPECT_EQ(f.value("name"), "Łódź");
  EXPECT_EQ(stack->count(), 1);
  f.click(f.veil("name"));
  ASSERT_TRUE(f.form()->text_box());
  EXPECT_EQ(f.form()->text_box()->toPlainText(), "Łódź");
  f.key(Qt::Key_Return);
  EXPECT_EQ(stack->count(), 1);
  f.form()->open_field(f.veil("name")); // a third click here would be a double click
  ASSERT_TRUE(f.form()->text_box());
  QTest::keyClicks(f.form()->text_box(), QStringLiteral("x"));
  f.key(Qt::Key_Escape);
  EXPECT_EQ(f.value("name"), "Łódź");
}

TEST(FormFillWindow, TypedTextNoInstalledFontDrawsIsRefusedWithItsReason) {
  FormWindow f;
  QUndoStack* stack = peek(*f.w).page_stack();
  f.click(f.veil("name"));
  ASSERT_TRUE(f.form()->text_box());
  // Pasted rather than typed: a key event carries one UTF-16 unit, not a surrogate pair.
  f.form()->text_box()->insertPlainText(QStringLiteral("ab") + QString::fromUcs4(U"\U0010FFFD"));
  f.key(Qt::Key_Return);
  EXPECT_EQ(stack->count(), 0);
  EXPECT_NE(f.value("name").toString(), QStringLiteral("ab") + QString::fromUcs4(U"\U0010FFFD"));
  const QString status = f.w->statusBar()->currentMessage();
  EXPECT_TRUE(status.contains("'name'") && status.contains("U+10FFFD")) << status.toStdString();
  // Scripts the installed fonts have are written as typed.
  f.click(f.veil("name"));
  ASSERT_TRUE(f.form()->text_box());
  f.form()->text_box()->clear();
  f.type(QStringLiteral("中文 한국어"));
  f.key(Qt::Key_Return);
  EXPECT_EQ(stack->count(), 1);
  EXPECT_EQ(f.value("name"), QStringLiteral("中文 한국어"));
}

TEST(FormFillWindow, TabMovesWithoutTickingAndWrapsSpaceToggles) {
  FormWindow f;
  f.key(Qt::Key_Tab); // first fillable veil: "name", a text field, opens
  ASSERT_TRUE(f.form()->text_box());
  f.key(Qt::Key_Escape);
  f.editor()->setFocus();
  for (int i = 0; i < 4; ++i) // choice ×3, then agree
    f.key(Qt::Key_Tab);
  ASSERT_EQ(f.form()->focused_veil(), f.veil("agree"));
  EXPECT_EQ(f.value("agree"), false); // Tab never ticks
  f.key(Qt::Key_Space);
  EXPECT_EQ(f.value("agree"), true);
  // Writing redrew the veils and the focus stayed: Shift+Tab goes to the field before.
  EXPECT_EQ(f.form()->focused_veil(), f.veil("agree"));
  f.key(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(f.form()->focused_veil(), f.veil("choice", 2));
  // Space on a radio button chooses it and keeps the focus there too.
  const QString third = f.veil("choice", 2)->entry().value("scelta").toString();
  f.key(Qt::Key_Space);
  EXPECT_EQ(f.value("choice"), third);
  ASSERT_EQ(f.form()->focused_veil(), f.veil("choice", 2));
  // Back to the first field, a text field, which opens; Shift+Tab there wraps round to the
  // last (a text field too) and Tab from there to the first again.
  for (int i = 0; i < 3; ++i)
    f.key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(f.form()->focused_veil(), f.veil("name"));
  ASSERT_TRUE(f.form()->text_box());
  f.key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(f.form()->focused_veil(), f.veil("top.middle.leaf"));
  ASSERT_TRUE(f.form()->text_box());
  f.key(Qt::Key_Tab);
  EXPECT_EQ(f.form()->focused_veil(), f.veil("name"));
  EXPECT_TRUE(f.form()->text_box());
}

TEST(FormFillWindow, TheFillActionOnADocumentWithoutAFormExplains) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir);
  QString text;
  guitest::answer_next_modal([&](QWidget* box) {
    text = box->property("text").toString();
    guitest::close_message_box(box);
  });
  mwtest::controller<FormsController>(*w).action_fill_form();
  EXPECT_TRUE(text.startsWith("Questo PDF non contiene un modulo interattivo"))
      << text.toStdString();
}

} // namespace
