// "Confronta con un altro PDF…" through the real window: the summary, the red boxes in the
// editor (items and pixels), the next page with differences, clearing, a document change,
// failures and a protected other file.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/tools/pdf_tools.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/compare_boxes.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QGraphicsRectItem>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

fixtures::PageSpec word_page(const QString& word) {
  return {612, 792, QString("BT /F1 24 Tf 300 700 Td (%1) Tj ET").arg(word)};
}

// Answers the next message box (letting a progress dialog that shows first go by).
void answer_box() {
  guitest::answer_next_modal([](QWidget* w) {
    if (qobject_cast<QProgressDialog*>(w)) {
      answer_box();
      return;
    }
    guitest::close_message_box(w);
  });
}

CompareBoxes* boxes_of(MainWindow& w) {
  return peek(w).editor()->findChild<CompareBoxes*>(QString(), Qt::FindDirectChildrenOnly);
}

struct Pair {
  QTemporaryDir dir;
  QString a, b;
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  // A: One, World, Same, Tail; B: One, Earth, Same. Pages 2 (changed) and 4 (only in A).
  Pair() {
    a = dir.filePath("a.pdf");
    b = dir.filePath("b.pdf");
    fixtures::write_file(a, fixtures::make_pdf({word_page("One"), word_page("World"),
                                                word_page("Same"), word_page("Tail")}));
    fixtures::write_file(
        b, fixtures::make_pdf({word_page("One"), word_page("Earth"), word_page("Same")}));
    mwtest::controller<LifecycleController>(*w).open_path(a);
    choose(b);
  }
  void choose(const QString& path) {
    mwtest::controller<CompareController>(*w).dialogs().open_file =
        [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
  }
  void run() {
    answer_box();
    mwtest::controller<CompareController>(*w).action_compare();
  }
};

} // namespace

TEST(CompareAction, ShowsTheSummaryAndRedBoxesOnTheChangedPage) {
  Pair p;
  MainWindow& w = *p.w;
  ASSERT_TRUE(mwtest::controller<CompareController>(w).actions().compare->isEnabled());
  EXPECT_FALSE(
      feature_actions::pending(mwtest::controller<CompareController>(w).actions().compare));
  guitest::seen_box() = {};
  p.run();
  EXPECT_EQ(guitest::seen_box().title, "Confronto documenti");
  EXPECT_TRUE(guitest::seen_box().text.startsWith(
      "Differenze trovate (evidenziate in rosso nell'editor):\n\n• Pagina 2: modificata ("))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(
      guitest::seen_box().text.endsWith("% diverso)\n• Pagina 4: solo nel documento aperto"))
      << guitest::seen_box().text.toStdString();
  EXPECT_EQ(w.statusBar()->currentMessage(), "Confronto: 2 pagine con differenze");
  EXPECT_EQ(w.current_view(), 1);
  EditorWidget* editor = peek(w).editor();
  EXPECT_EQ(editor->current_index(), 1);

  const QList<QGraphicsRectItem*>& items = boxes_of(w)->items();
  ASSERT_EQ(items.size(), 1);
  QGraphicsRectItem* box = items.first();
  EXPECT_EQ(box->zValue(), Z_COMPARE);
  EXPECT_FALSE(box->flags() & QGraphicsItem::ItemIsSelectable);
  EXPECT_EQ(box->pen().color(), QColor(230, 40, 40));
  EXPECT_DOUBLE_EQ(box->pen().widthF(), 1.5);
  EXPECT_EQ(box->brush().color(), QColor(230, 40, 40, 40));
  EXPECT_LE(box->rect().left(), 300);
  EXPECT_GT(box->rect().right(), 330);

  // The scene as drawn: the box's fill tints the page, its edge is red.
  const QRectF r = box->rect();
  QImage shot(int(r.width()) + 20, int(r.height()) + 20, QImage::Format_RGB32);
  shot.fill(Qt::white);
  {
    QPainter painter(&shot);
    editor->editor_scene()->render(&painter, QRectF(0, 0, shot.width(), shot.height()),
                                   r.adjusted(-10, -10, 10, 10));
  }
  const QColor edge = shot.pixelColor(10, shot.height() / 2);
  EXPECT_GT(edge.red(), 180);
  EXPECT_LT(edge.green(), 140);
  const QColor outside = shot.pixelColor(2, 2);
  EXPECT_EQ(outside.red() - outside.green() > 20, false);

  // Other pages: none of their boxes; back on page 2 the box is there again.
  editor->goto_page(0);
  EXPECT_TRUE(boxes_of(w)->items().isEmpty());
  editor->goto_page(1);
  EXPECT_EQ(boxes_of(w)->items().size(), 1);
}

TEST(CompareAction, NextDifferenceGoesRoundAndClearingRemovesTheBoxes) {
  Pair p;
  MainWindow& w = *p.w;
  p.run();
  EditorWidget* editor = peek(w).editor();
  ASSERT_EQ(editor->current_index(), 1);
  QAction* next = mwtest::controller<CompareController>(w).actions().next_difference;
  ASSERT_TRUE(next->isEnabled());
  next->trigger();
  EXPECT_EQ(editor->current_index(), 3);
  next->trigger();
  EXPECT_EQ(editor->current_index(), 1);
  // From the organizer (the editor has let its page go) it shows the first one.
  w.show_view(0);
  next->trigger();
  EXPECT_EQ(w.current_view(), 1);
  EXPECT_EQ(editor->current_index(), 1);

  mwtest::controller<CompareController>(w).actions().clear_comparison->trigger();
  EXPECT_TRUE(boxes_of(w)->items().isEmpty());
  editor->goto_page(1);
  EXPECT_TRUE(boxes_of(w)->items().isEmpty());
  next->trigger();
  EXPECT_EQ(w.statusBar()->currentMessage(), "Nessuna differenza da mostrare");
  EXPECT_EQ(editor->current_index(), 1);
}

TEST(CompareAction, ADocumentChangeDropsTheBoxesAndAFailureKeepsThem) {
  Pair p;
  MainWindow& w = *p.w;
  p.run();
  ASSERT_EQ(boxes_of(w)->items().size(), 1);

  // A file that is no PDF: the error box, and the boxes stay.
  const QString junk = p.dir.filePath("junk.pdf");
  fixtures::write_file(junk, "nothing");
  p.choose(junk);
  guitest::seen_box() = {};
  p.run();
  EXPECT_EQ(guitest::seen_box().title, "Confronto");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Confronto non riuscito:\n"));
  EXPECT_TRUE(guitest::seen_box().text.contains("junk.pdf"));
  EXPECT_EQ(boxes_of(w)->items().size(), 1);

  // Nothing chosen: nothing happens.
  p.choose(QString());
  mwtest::controller<CompareController>(w).action_compare();
  EXPECT_EQ(boxes_of(w)->items().size(), 1);

  // A page operation changes the document: the boxes of the old pages go.
  ASSERT_TRUE(peek(w).apply_doc_op([](const QByteArray& bytes) { return bytes; }, "Prova"));
  ASSERT_EQ(peek(w).page_stack()->count(), 1);
  w.show_view(1);
  peek(w).editor()->goto_page(0);
  peek(w).editor()->goto_page(1);
  EXPECT_TRUE(boxes_of(w)->items().isEmpty());
  EXPECT_FALSE(boxes_of(w)->active());
}

TEST(CompareAction, AProtectedFileAsksForItsPassword) {
  Pair p;
  MainWindow& w = *p.w;
  const QString locked = p.dir.filePath("locked.pdf");
  fixtures::write_file(locked, encrypt_pdf(fixtures::read_file(p.a), "Chiave7"));
  p.choose(locked);
  int asked = 0;
  mwtest::controller<CompareController>(w).dialogs().password =
      [&](QWidget*, const QString& name, bool) -> std::optional<QString> {
    EXPECT_EQ(name, "locked.pdf");
    return ++asked == 1 ? std::optional<QString>("sbagliata") : std::optional<QString>();
  };
  mwtest::controller<CompareController>(w).action_compare(); // wrong, then cancelled: no box at all
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(boxes_of(w)->active());

  asked = 0;
  mwtest::controller<CompareController>(w).dialogs().password =
      [&](QWidget*, const QString&, bool) -> std::optional<QString> {
    ++asked;
    return QString("Chiave7");
  };
  guitest::seen_box() = {};
  p.run();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(guitest::seen_box().title, "Confronto documenti");
  EXPECT_EQ(guitest::seen_box().text, "I documenti sono identici.");
  EXPECT_EQ(w.statusBar()->currentMessage(), "Confronto: identici");
  EXPECT_TRUE(boxes_of(w)->items().isEmpty());
}

// With many changed pages the summary lists the first twenty and says how many more there
// are; the whole list is in the box's details, so the box stays on the screen.
TEST(CompareAction, AListOfManyChangedPagesStaysOnTheScreen) {
  QTemporaryDir dir;
  QList<fixtures::PageSpec> a_pages, b_pages;
  for (int i = 0; i < 26; ++i) {
    a_pages << word_page(QString("Alfa%1").arg(i));
    b_pages << word_page(QString("Beta%1").arg(i));
  }
  const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
  fixtures::write_file(a, fixtures::make_pdf(a_pages));
  fixtures::write_file(b, fixtures::make_pdf(b_pages));
  auto w = mwtest::make_window();
  w->resize(900, 700);
  mwtest::controller<LifecycleController>(*w).open_path(a);
  mwtest::controller<CompareController>(*w).dialogs().open_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return b; };
  QString text, details;
  int height = 0;
  const std::function<void(QWidget*)> answer = [&](QWidget* m) {
    if (qobject_cast<QProgressDialog*>(m)) {
      guitest::answer_next_modal(answer);
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(m);
    ASSERT_NE(box, nullptr);
    text = box->text();
    details = box->detailedText();
    height = box->sizeHint().height();
    box->accept();
  };
  guitest::answer_next_modal(answer);
  mwtest::controller<CompareController>(*w).action_compare();
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 2 + 20 + 1) << text.toStdString();
  EXPECT_EQ(lines.at(2).left(11), QString::fromUtf8("• Pagina 1:"));
  EXPECT_EQ(lines.last(), QString::fromUtf8("• … e altre 6 pagine con differenze (elenco completo "
                                            "nei dettagli)"));
  EXPECT_EQ(details.split('\n').size(), 26);
  EXPECT_TRUE(details.split('\n').last().startsWith(QString::fromUtf8("• Pagina 26:")))
      << details.toStdString();
  EXPECT_LT(height, 800);
}
