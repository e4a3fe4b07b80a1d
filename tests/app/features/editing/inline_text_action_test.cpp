// Editing the page's own text through the real window: the "textedit" tool is enabled, a
// click and some typing rewrite the page as one step of the editor's undo, the exported PDF
// carries the new text for poppler, and a saved project opens again with it.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/text/text_edit.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/editor/editor.h"
#include "ui/editor/inline_text_edit.h"

#include <QAction>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// A page of 300 by 400 with two separate texts: the first is edited, the second must come through
// every step unchanged. Heights are measured from the bottom edge, so the baseline at 350 lies 50
// below the top.
QByteArray letter_page() {
  pdfcanvas::Canvas canvas(300, 400);
  canvas.set_font(pdfcanvas::font_for_file(font_file(DEFAULT_FONT())), 14);
  canvas.draw_text(40, 350, QStringLiteral("Gentile cliente"));
  canvas.draw_text(40, 250, QStringLiteral("Saldo"));
  return canvas.to_pdf();
}

// Returns an empty string if the program can't be started, takes too long or fails, so a check for
// expected text fails instead of passing by chance.
QString pdftotext(const QString& path) {
  QProcess p;
  p.start("pdftotext", {path, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Collects the text of each span on the first page. The list is sorted, so comparisons don't
// depend on the order in which the spans are found.
QStringList page_texts(const PdfDocument& doc) {
  QStringList out;
  for (const QVariant& s : text_edit::page_spans(doc, 0))
    out << s.toMap().value(QStringLiteral("text")).toString();
  out.sort();
  return out;
}

} // namespace

TEST(InlineTextAction, EditsThePageTextExportsItAndKeepsItInTheProject) {
  QTemporaryDir dir;
  auto w = make_window();
  const QString src = dir.filePath("lettera.pdf");
  fixtures::write_file(src, letter_page());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  w->resize(1000, 800);
  w->show();
  // The click further down is mapped through the view, which needs a window that is really laid
  // out and on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QAction* tool = mwtest::controller<EditingController>(*w).actions().tools.value("textedit");
  ASSERT_TRUE(tool->isEnabled());
  EXPECT_FALSE(tool->toolTip().contains("non ancora disponibile"));
  tool->trigger();
  EditorWidget* editor = peek(*w).editor();
  ASSERT_EQ(editor->tool(), "textedit");
  ASSERT_FALSE(editor->current_page_id().isEmpty());
  auto* edit = editor->findChild<InlineTextEdit*>();
  ASSERT_NE(edit, nullptr);

  // Scene heights run downwards from the top of the page. The first text starts at x 40 with its
  // baseline 50 down, so (60, 45) falls inside its letters.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->mapFromScene(QPointF(60, 45)));
  ASSERT_TRUE(edit->is_open());
  // With everything selected, the first key typed replaces the old text instead of adding to it.
  edit->field()->selectAll();
  QTest::keyClicks(edit->field(), "Gentile signora");
  // Export straight from the open field: the edit is committed first.
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("subito.pdf");
      };
  // The export brings up a message box and waits for it, so the answer has to be arranged before
  // the action is called.
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  mwtest::controller<LifecycleController>(*w).action_export();
  ASSERT_FALSE(edit->is_open());
  const QString first = pdftotext(dir.filePath("subito.pdf"));
  REQUIRE_PROGRAM("pdftotext");
  EXPECT_TRUE(first.contains("Gentile signora")) << first.toStdString();
  QUndoStack* stack = peek(*w).overlay_stack();
  // All the keys typed make one step, and it was pushed by the export, as the field was never
  // closed by hand.
  EXPECT_EQ(stack->count(), 1);
  EXPECT_TRUE(peek(*w).dirty());
  EXPECT_EQ(page_texts(peek(*w).document()), (QStringList{"Gentile signora", "Saldo"}));
  // Undo and redo are checked on the document's own spans, so they show that the page content
  // changes and not just what the editor displays.
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(page_texts(peek(*w).document()), (QStringList{"Gentile cliente", "Saldo"}));
  peek(*w).actions().redo->trigger();
  EXPECT_EQ(page_texts(peek(*w).document()), (QStringList{"Gentile signora", "Saldo"}));

  // One hook serves both the export and the save that follows, telling them apart by the file
  // filter. A filter that mentions pdf but not morvena gets the PDF path; any other gets the
  // project path.
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString& filter) {
        return filter.contains("pdf") && !filter.contains("morvena")
                   ? dir.filePath("uscita.pdf")
                   : dir.filePath("lettera.morvena");
      };
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  mwtest::controller<LifecycleController>(*w).action_export();
  ASSERT_TRUE(QFile::exists(dir.filePath("uscita.pdf")));
  const QString text = pdftotext(dir.filePath("uscita.pdf"));
  REQUIRE_PROGRAM("pdftotext");
  EXPECT_TRUE(text.contains("Gentile signora")) << text.toStdString();
  // Text that was merely covered would still be extracted, so this shows that the old words have
  // left the page content.
  EXPECT_FALSE(text.contains("cliente")) << text.toStdString();

  ASSERT_TRUE(mwtest::controller<LifecycleController>(*w).action_save_as());
  ASSERT_TRUE(QFile::exists(dir.filePath("lettera.morvena")));
  // A second window starts with no state from the first, so the edited text can only come from the
  // saved project.
  auto again = make_window();
  mwtest::controller<LifecycleController>(*again).open_path(dir.filePath("lettera.morvena"));
  ASSERT_TRUE(peek(*again).document().is_open());
  EXPECT_EQ(page_texts(peek(*again).document()), (QStringList{"Gentile signora", "Saldo"}));
}
