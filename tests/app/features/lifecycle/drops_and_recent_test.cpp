// Files dropped on the window and the recent files: drops go in in their order, a bad one is
// reported, images need a document, and the recent list shows only what exists.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/organizer/organizer.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
void drop_files(MainWindow& w, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths)
    urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  const QPointF at(w.width() / 2.0, w.height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
}
} // namespace

TEST(LifecycleDrops, DroppedImageWithoutDocumentOnlyExplains) {
  auto w = make_window();
  EXPECT_TRUE(w->acceptDrops());
  QTemporaryDir dir;
  QImage(8, 8, QImage::Format_RGB32).save(dir.filePath("foto.PNG"));
  fixtures::write_file(dir.filePath("note.txt"), "x");
  w->statusBar()->clearMessage();
  drop_files(*w, {dir.filePath("note.txt")}); // ignored
  EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
  drop_files(*w, {dir.filePath("foto.PNG")});
  EXPECT_EQ(w->statusBar()->currentMessage(),
            "Apri prima un PDF, poi trascina le immagini da inserire");
  EXPECT_FALSE(peek(*w).document().is_open());
  EXPECT_EQ(peek(*w).document().page_count(), 0);
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);
}

// Several files dropped with a selection follow one another after it in drop order; one that
// cannot be read is reported at the end and the others still go in; the inserted pages stay
// selected.
TEST(LifecycleDrops, DroppedFilesFollowOneAnotherAndABadOneIsReported) {
  QTemporaryDir dir;
  const QString doc = dir.filePath("doc.pdf");
  fixtures::write_file(doc, fixtures::blank_pdf(300, 300, 3));
  fixtures::write_file(dir.filePath("a.pdf"), fixtures::blank_pdf(100, 100, 2));
  fixtures::write_file(dir.filePath("rotto.pdf"), "questo non e' un PDF");
  QImage(40, 20, QImage::Format_RGB32).save(dir.filePath("b.png"));
  fixtures::write_file(dir.filePath("c.pdf"), fixtures::blank_pdf(200, 150, 1));
  auto w = make_window();
  mwtest::controller<LifecycleController>(*w).open_path(doc);
  ASSERT_EQ(peek(*w).document().page_count(), 3);
  peek(*w).organizer()->select_only(0);

  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  drop_files(*w, {dir.filePath("a.pdf"), dir.filePath("rotto.pdf"), dir.filePath("b.png"),
                  dir.filePath("c.pdf")});
  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_EQ(guitest::seen_box().title, "Inserimento non riuscito");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Impossibile inserire «rotto.pdf»:\n"))
      << guitest::seen_box().text.toStdString();

  const QStringList sizes = page_sizes(*w);
  ASSERT_EQ(sizes.size(), 7);
  EXPECT_EQ(sizes.mid(0, 3), (QStringList{"300x300", "100x100", "100x100"}));
  EXPECT_NE(sizes[3], "300x300"); // the image page
  EXPECT_EQ(sizes.mid(4), (QStringList{"200x150", "300x300", "300x300"}));
  EXPECT_EQ(peek(*w).organizer()->selected_indices(), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(w->current_view(), 0);
  // Each file is its own undo step.
  EXPECT_EQ(peek(*w).page_stack()->count(), 3);
}

TEST(LifecycleDrops, RecentFilesListOnlyWhatExists) {
  QTemporaryDir dir;
  const QString here = dir.filePath("uno.pdf");
  fixtures::write_file(here, fixtures::blank_pdf());
  const QString gone = dir.filePath("sparito.pdf");
  auto w = make_window({{"recent", QStringList{gone, here}}});
  ASSERT_EQ(mwtest::controller<LifecycleController>(*w).actions().recent->actions().size(), 1);
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().recent->actions().at(0)->text(),
            "uno.pdf");
  EXPECT_EQ(
      mwtest::controller<LifecycleController>(*w).actions().recent->actions().at(0)->toolTip(),
      here);
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("recent").toStringList().size(), 2);
}

// A file named by a path relative to the folder the program started in is remembered by its
// absolute path: the recent entry still opens it when the program starts elsewhere.
TEST(LifecycleDrops, RecentFilesAreRememberedByTheirAbsolutePath) {
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("relativo.pdf"), fixtures::blank_pdf());
  auto w = make_window();
  const QString started_in = QDir::currentPath();
  QDir::setCurrent(dir.path());
  mwtest::controller<LifecycleController>(*w).open_path("relativo.pdf");
  QDir::setCurrent(started_in);
  const QString absolute = QFileInfo(dir.filePath("relativo.pdf")).absoluteFilePath();
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("recent").toStringList().value(0), absolute);
  EXPECT_EQ(w->document().source_name(), absolute);
  ASSERT_EQ(mwtest::controller<LifecycleController>(*w).actions().recent->actions().size(), 1);
  EXPECT_EQ(
      mwtest::controller<LifecycleController>(*w).actions().recent->actions().at(0)->toolTip(),
      absolute);
}
