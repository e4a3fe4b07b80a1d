// The editor's side panel: shown with the editor and remembered, thumbnails that follow the
// page and go to it, and the outline tree (the document's bookmarks as pypdf reads them; a
// click goes there; add, rename, delete and move, each one undo step written into the export).
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/document/document.h"
#include "core/export/bake.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"
#include "ui/sidebar/outline_tree.h"
#include "ui/sidebar/page_thumb_list.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

QVariantMap bookmark(const QString& title, int page, double top = 700,
                     const QVariantList& children = {}) {
  return {{"title", title},
          {"dest", QVariantMap{{"page", page}, {"kind", "XYZ"}, {"left", 0}, {"top", top}}},
          {"open", !children.isEmpty()},
          {"children", children}};
}

// A PDF of `pages` pages with the outline `items`, written into `dir`.
QString pdf_with_outline(const QTemporaryDir& dir, int pages, const QVariantList& items) {
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf(612, 792, pages));
  PdfDocument doc;
  doc.open_pdf(plain);
  doc.set_outline(items);
  const QString path = dir.filePath("outline.pdf");
  doc.write_checked_output(path);
  return path;
}

// [depth, title, page] of every item of the tree, in reading order.
void flatten(const QVariantList& items, int depth, QStringList& out) {
  for (const QVariant& v : items) {
    const QVariantMap m = v.toMap();
    const QVariantMap dest = m.value("dest").toMap();
    out << QStringLiteral("%1 %2 %3")
               .arg(depth)
               .arg(m.value("title").toString())
               .arg(dest.isEmpty() ? -1 : dest.value("page").toInt());
    flatten(m.value("children").toList(), depth + 1, out);
  }
}

QStringList tree_lines(OutlineTree* tree) {
  QStringList out;
  flatten(tree->outline(), 0, out);
  return out;
}

// pypdf's outline of a file, flattened the same way.
QStringList pypdf_lines(const QString& path) {
  static const char* script = R"PY(
import sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
def walk(items, depth):
    for it in items:
        if isinstance(it, list):
            walk(it, depth + 1)
        else:
            try:
                page = r.get_destination_page_number(it)
            except Exception:
                page = -1
            print(depth, it.title, -1 if page is None else page)
walk(r.outline, 0)
)PY";
  QProcess p;
  p.start("/usr/bin/python3", {"-c", script, path});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct Panel {
  std::unique_ptr<MainWindow> w;
  SidebarController* side = nullptr;
  EditorWidget* ed = nullptr;

  // A shown window on the document at `path`, the editor and the panel shown.
  explicit Panel(const QString& path) : w(make_window()) {
    controller<LifecycleController>(*w).open_path(path);
    w->resize(1100, 800);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(DocumentHost::kEditor);
    side = &controller<SidebarController>(*w);
    side->actions().toggle_panel->trigger();
    ed = peek(*w).editor();
  }
};

} // namespace

TEST(Sidebar, ShownWithTheEditorAndRemembered) {
  QTemporaryDir dir;
  auto w = make_window();
  open_blank(*w, dir, "doc.pdf", 3);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->show_view(DocumentHost::kEditor);
  SidebarController& side = controller<SidebarController>(*w);
  EXPECT_FALSE(side.panel()->isVisible()); // hidden until wanted
  side.actions().toggle_panel->trigger();
  EXPECT_TRUE(side.panel()->isVisible());
  EXPECT_TRUE(w->settings().value(SidebarController::kVisibleSetting).toBool());
  w->show_view(DocumentHost::kOrganizer); // the organizer has its own grid of pages
  EXPECT_FALSE(side.panel()->isVisible());
  w->show_view(DocumentHost::kEditor);
  EXPECT_TRUE(side.panel()->isVisible());
  EXPECT_EQ(side.thumbnails()->count(), 3);
  EXPECT_EQ(side.panel()->accessibleName(), "Pannello laterale");
  EXPECT_EQ(side.thumbnails()->accessibleName(), "Miniature delle pagine");
  EXPECT_EQ(side.outline_tree()->accessibleName(), "Segnalibri");
  EXPECT_EQ(side.thumbnails()->item(1)->data(Qt::AccessibleTextRole).toString(), "Pagina 2");
  EXPECT_EQ(side.tabs()->tabText(0), "Pagine");
  EXPECT_EQ(side.tabs()->tabText(1), "Segnalibri");

  // A new window on the same settings wants the panel again.
  auto again = std::make_unique<MainWindow>();
  EXPECT_TRUE(controller<SidebarController>(*again).actions().toggle_panel->isChecked());
  // And the command hides it again, remembered too.
  side.actions().toggle_panel->trigger();
  EXPECT_FALSE(side.panel()->isVisible());
  EXPECT_FALSE(w->settings().value(SidebarController::kVisibleSetting).toBool());
}

TEST(Sidebar, ThumbnailsFollowTheEditorAndAClickGoesToThePage) {
  QTemporaryDir dir;
  Panel p(pdf_with_outline(dir, 6, {}));
  PageThumbList* thumbs = p.side->thumbnails();
  ASSERT_EQ(thumbs->count(), 6);
  p.ed->goto_page(3);
  EXPECT_EQ(thumbs->current_page(), 3);
  EXPECT_TRUE(thumbs->item(3)->isSelected());
  // The pictures come from the organizer's cache.
  const QString first = peek(*p.w).document().page(0).id;
  QTRY_VERIFY_WITH_TIMEOUT(!peek(*p.w).organizer()->cached_thumbnail(first).isNull(), 20000);
  // A click on the second page's entry shows it.
  thumbs->scrollToItem(thumbs->item(1));
  const QRect r = thumbs->visualItemRect(thumbs->item(1));
  QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(p.ed->current_index(), 1);
  // And from the keyboard: down to the next entry, Enter.
  thumbs->setFocus();
  QTest::keyClick(thumbs, Qt::Key_Down);
  QTest::keyClick(thumbs, Qt::Key_Return);
  EXPECT_EQ(p.ed->current_index(), 2);
}

TEST(Sidebar, TheTreeIsTheOutlinePypdfReads) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  QString path = pdf_with_outline(
      dir, 4,
      {bookmark(QString::fromUtf8("Введение"), 0),
       bookmark(QString::fromUtf8("第二章"), 1, 500,
                {bookmark("2.1", 2), bookmark("2.2", 3, 100, {bookmark("2.2.1", 3, 50)})})});
  // A corpus book with named destinations, when the corpus is there.
  const QString corpus = fixtures::corpus_dir();
  const QStringList files = {path,
                             corpus.isEmpty() ? QString() : corpus + "/large/geotopo-117p.pdf"};
  for (const QString& file : files) {
    if (file.isEmpty() || !QFileInfo::exists(file))
      continue;
    SCOPED_TRACE(file.toStdString());
    Panel p(file);
    const QStringList expected = pypdf_lines(file);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(tree_lines(p.side->outline_tree()), expected);
  }
}

TEST(Sidebar, AClickOnABookmarkGoesToItsPageAndPlace) {
  QTemporaryDir dir;
  Panel p(pdf_with_outline(dir, 4, {bookmark("Top", 0), bookmark("Low on three", 2, 80)}));
  p.ed->zoom_to(2.0);
  OutlineTree* tree = p.side->outline_tree();
  p.side->tabs()->setCurrentIndex(1);
  QTreeWidgetItem* low = tree->topLevelItem(1);
  ASSERT_NE(low, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(low).center());
  // The view's top is the destination: 80 points above the bottom of the third page (whose
  // next page may then hold the view's centre, and be the page shown, in the column).
  const QRectF shown = p.ed->mapToScene(p.ed->viewport()->rect()).boundingRect();
  EXPECT_NEAR(shown.top() - p.ed->page_top(2), 792.0 - 80, 1.0);
  EXPECT_GE(p.ed->current_index(), 2);
  EXPECT_LE(p.ed->current_index(), 3);
  // From the keyboard: up to the first bookmark, Enter.
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Up);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(p.ed->current_index(), 0);
}

TEST(Sidebar, EditsAreUndoableStepsWrittenIntoTheExport) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  Panel p(pdf_with_outline(dir, 4, {bookmark("One", 0), bookmark("Two", 1)}));
  OutlineTree* tree = p.side->outline_tree();
  QUndoStack* stack = peek(*p.w).page_stack();
  PdfDocument& doc = peek(*p.w).document();

  // Add at the current view: the page shown, after the selected bookmark.
  p.ed->goto_page(2);
  tree->setCurrentItem(tree->topLevelItem(0));
  p.side->actions().add_bookmark->trigger();
  QApplication::processEvents();
  if (QWidget* editor = QApplication::focusWidget(); editor && editor->parent() == tree->viewport())
    QTest::keyClick(editor, Qt::Key_Escape); // the new title is left as proposed
  EXPECT_EQ(stack->count(), 1);
  EXPECT_EQ(stack->undoText(), "Segnalibri");
  QStringList lines;
  flatten(doc.outline(), 0, lines);
  EXPECT_EQ(lines, (QStringList{"0 One 0", "0 Nuovo segnalibro 2", "0 Two 1"}));

  // Rename in place.
  tree->topLevelItem(1)->setText(0, QString::fromUtf8("Capitolo tre ✓"));
  QTRY_COMPARE(stack->count(), 2);
  // Move from the keyboard: "Two" up, then under "One".
  tree->setCurrentItem(tree->topLevelItem(2));
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier);
  QTRY_COMPARE(stack->count(), 3);
  tree->setCurrentItem(tree->topLevelItem(1));
  QTest::keyClick(tree, Qt::Key_Right, Qt::AltModifier);
  QTRY_COMPARE(stack->count(), 4);
  lines.clear();
  flatten(doc.outline(), 0, lines);
  EXPECT_EQ(lines, (QStringList{"0 One 0", "1 Two 1", QString::fromUtf8("0 Capitolo tre ✓ 2")}));

  // Written into the export, as another reader sees it.
  const QString exported = dir.filePath("export.pdf");
  fixtures::write_file(exported, baked_copy(doc, {}));
  EXPECT_EQ(pypdf_lines(exported),
            (QStringList{"0 One 0", "1 Two 1", QString::fromUtf8("0 Capitolo tre ✓ 2")}));

  // Delete, then undo every step back to the document's own outline.
  tree->setCurrentItem(tree->topLevelItem(0));
  p.side->actions().delete_bookmark->trigger();
  EXPECT_EQ(stack->count(), 5);
  lines.clear();
  flatten(doc.outline(), 0, lines);
  EXPECT_EQ(lines, (QStringList{QString::fromUtf8("0 Capitolo tre ✓ 2")}));
  while (stack->canUndo())
    stack->undo();
  QApplication::processEvents();
  EXPECT_EQ(tree_lines(tree), (QStringList{"0 One 0", "0 Two 1"}));
}

TEST(Sidebar, KeyboardReachesThePanelAndItsMenuHoldsThePageCommands) {
  QTemporaryDir dir;
  Panel p(pdf_with_outline(dir, 4, {}));
  // The command that shows the panel puts the keyboard in it.
  EXPECT_TRUE(p.side->thumbnails()->hasFocus());
  // The context menu of a thumbnail is the organizer's, acting on that page.
  PageThumbList* thumbs = p.side->thumbnails();
  thumbs->setCurrentRow(2);
  QTest::keyClick(thumbs, Qt::Key_Menu);
  QMenu* menu = nullptr;
  QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
  QStringList texts;
  for (QAction* a : menu->actions())
    texts << a->text();
  EXPECT_TRUE(texts.contains("Apri nell'editor")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Ruota a destra")) << texts.join('|').toStdString();
  EXPECT_EQ(peek(*p.w).organizer()->selected_ids(), QStringList{peek(*p.w).document().page(2).id});
  menu->close();
  // Ctrl+Tab inside the panel goes to the bookmarks.
  QTest::keyClick(thumbs, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p.side->tabs()->currentIndex(), 1);
}

TEST(Sidebar, TheLanguageSwitchReachesThePanel) {
  QTemporaryDir dir;
  Panel p(pdf_with_outline(dir, 2, {bookmark("Uno", 1)}));
  p.w->switch_language("en");
  EXPECT_EQ(p.side->panel()->windowTitle(), "Side panel");
  EXPECT_EQ(p.side->tabs()->tabText(0), "Pages");
  EXPECT_EQ(p.side->tabs()->tabText(1), "Bookmarks");
  EXPECT_EQ(p.side->actions().add_bookmark->text(), "Add bookmark");
  EXPECT_EQ(p.side->thumbnails()->item(1)->data(Qt::AccessibleTextRole).toString(), "Page 2");
  EXPECT_EQ(p.side->outline_tree()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(),
            "Uno, page 2");
  p.w->switch_language("it");
  EXPECT_EQ(p.side->panel()->windowTitle(), "Pannello laterale");
  EXPECT_EQ(p.side->tabs()->tabText(1), "Segnalibri");
}
