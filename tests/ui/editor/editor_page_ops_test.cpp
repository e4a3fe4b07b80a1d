// Overlays placed in the editor survive the organizer's page commands and their undo: the
// editor writes its items back and lets go of its pages before each page operation, as the
// main window does, and builds them again from the records afterwards.
#include "editor_fixture.h"
#include "ui/organizer/organizer_fixture.h"

#include <QTemporaryDir>

using namespace edtest;

namespace {

struct EdOrg : Ed {
  QUndoStack page_stack;
  orgtest::RecordingThumbs thumbs;
  OrganizerView org{&doc, &thumbs, &page_stack};

  explicit EdOrg(int pages) : Ed(pages, orgtest::numbered_pdf(pages)) { org.refresh(); }

  // What the main window does around a page operation.
  void page_op(const std::function<void()>& op) {
    view.sync_to_model();
    view.release_pages();
    stack.clear();
    op();
  }
  // Places a stamp of `kind` on page `index` with a real click.
  void stamp_on(int index, const QString& kind, QPointF at) {
    view.open_page(id(index));
    ASSERT_NE(place(kind, at), nullptr);
  }
  // "kind@x,y" of the page's records, e.g. "check@43,43".
  QStringList records(int index) const {
    QStringList out;
    for (const QVariant& r : doc.page(index).items) {
      const QVariantMap m = r.toMap();
      const QVariantList rect = m.value("rect").toList();
      out.append(QString("%1@%2,%3")
                     .arg(m.value("kind").toString())
                     .arg(rect.value(0).toDouble())
                     .arg(rect.value(1).toDouble()));
    }
    return out;
  }
  // The same for the live items of a page shown in the editor.
  QStringList live(int index) {
    view.open_page(id(index));
    QStringList out;
    for (QGraphicsObject* item : items()) {
      auto* s = dynamic_cast<StampItem*>(item);
      out.append(s ? QString("%1@%2,%3").arg(s->kind()).arg(s->x()).arg(s->y()) : "?");
    }
    return out;
  }
};

} // namespace

TEST(EditorPageOps, DeletingPagesTwoAndFiveThenUndoingBringsThemBackWithOverlays) {
  EdOrg t(6);
  const QStringList ids = [&] {
    QStringList l;
    for (const PageModel& p : t.doc.pages())
      l.append(p.id);
    return l;
  }();
  t.stamp_on(1, "check", {50, 50});
  t.stamp_on(4, "cross", {60, 70});
  t.stamp_on(4, "dot", {100, 100});
  t.stamp_on(2, "check", {10, 10});

  t.page_op([&] {
    push_page_cmd(&t.page_stack, std::make_unique<DeletePagesCmd>(&t.org, QList<int>{1, 4}));
  });
  ASSERT_EQ(t.doc.page_count(), 4);
  t.view.open_page(t.id(1)); // the editor goes on with what is left
  EXPECT_EQ(t.live(1), QStringList{"check@3,3"});

  t.page_op([&] { t.page_stack.undo(); });
  ASSERT_EQ(t.doc.page_count(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(t.doc.page(i).id, ids[i]);
  EXPECT_EQ(t.live(1), QStringList{"check@43,43"});
  EXPECT_EQ(t.live(4), (QStringList{"cross@53,63", "dot@93,93"}));
  EXPECT_EQ(t.live(2), QStringList{"check@3,3"});
  EXPECT_TRUE(t.live(0).isEmpty());
}

TEST(EditorPageOps, InsertUndoRedoKeepsThePageIdsAndTheirOverlays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("due.pdf");
  fixtures::write_file(path, fixtures::blank_pdf(500, 500, 2));
  EdOrg t(2);
  t.page_op([&] { t.org.insert_file(path, 1); });
  ASSERT_EQ(t.doc.page_count(), 4);
  const QString first_new = t.id(1), second_new = t.id(2);
  t.stamp_on(2, "dot", {250, 250});

  t.page_op([&] { t.page_stack.undo(); });
  ASSERT_EQ(t.doc.page_count(), 2);
  t.page_op([&] { t.page_stack.redo(); });
  ASSERT_EQ(t.doc.page_count(), 4);
  EXPECT_EQ(t.id(1), first_new);
  EXPECT_EQ(t.id(2), second_new);
  EXPECT_EQ(t.live(2), QStringList{"dot@243,243"});
  EXPECT_DOUBLE_EQ(t.doc.page(2).width, 500);
}

TEST(EditorPageOps, UndoingAWholeDocumentReplacementKeepsEveryPagesOverlays) {
  EdOrg t(3);
  for (int i = 0; i < 3; ++i)
    t.stamp_on(i, "check", {20.0 + 10 * i, 30});
  const QByteArray before = t.doc.tobytes();
  const QByteArray after = orgtest::numbered_pdf(3); // same pages, other bytes
  const int generation = t.doc.generation();
  t.page_op([&] {
    push_page_cmd(&t.page_stack,
                  std::make_unique<ReplaceDocCmd>(&t.org, before, after, "Filigrana"));
  });
  EXPECT_GT(t.doc.generation(), generation);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(t.live(i), QStringList{QString("check@%1,23").arg(13 + 10 * i)}) << i;
  t.page_op([] {});
  t.page_op([&] { t.page_stack.undo(); });
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(t.records(i), QStringList{QString("check@%1,23").arg(13 + 10 * i)}) << i;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(t.live(i), QStringList{QString("check@%1,23").arg(13 + 10 * i)}) << i;
}
