// "Aggiungi immagine nella pagina…" in the main window: the chosen picture goes into the shown
// page's own content as one undo step; a cancelled choice changes nothing; a file that is no
// picture gives a warning and leaves the page as it was.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/content/image_objects.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

QByteArray png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(0, 90, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

} // namespace

TEST(ImageInPageAction, PutsTheChosenPictureIntoTheShownPageAsOneUndoStep) {
  std::unique_ptr<MainWindow> w = make_window();
  QTemporaryDir dir;
  open_blank(*w, dir, "doc.pdf", 2);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QAction* action = mwtest::controller<EditingController>(*w).actions().image_into_page;
  ASSERT_TRUE(action->isEnabled());

  QString answer;
  QString asked_title;
  mwtest::controller<EditingController>(*w).dialogs().open_file =
      [&](QWidget*, const QString& title, const QString&, const QString&) {
        asked_title = title;
        return answer;
      };
  PdfDocument& doc = peek(*w).document();
  QUndoStack* stack = peek(*w).overlay_stack();

  // Cancelled: the editor is shown, nothing else happens.
  action->trigger();
  EXPECT_EQ(asked_title, "Immagine da aggiungere");
  ASSERT_EQ(peek(*w).editor()->current_page_id(), doc.page(0).id);
  EXPECT_EQ(stack->count(), 0);

  answer = dir.filePath("pic.png");
  fixtures::write_file(answer, png(30, 15));
  action->trigger();
  EXPECT_EQ(stack->count(), 1);
  const QVariantList images = content::list_images(doc.snapshot_page(0), 0);
  ASSERT_EQ(images.size(), 1);
  const QRectF r = content::rect_of(images[0].toMap());
  EXPECT_NEAR(r.width(), 612.0 / 3, 0.5);
  EXPECT_NEAR(r.height(), 612.0 / 6, 0.5);
  EXPECT_TRUE(content::list_images(doc.snapshot_page(1), 0).isEmpty());

  peek(*w).actions().undo->trigger();
  EXPECT_TRUE(content::list_images(doc.snapshot_page(0), 0).isEmpty());

  // No picture: a warning, the page unchanged.
  answer = dir.filePath("bad.png");
  fixtures::write_file(answer, "no picture here");
  guitest::answer_next_modal(guitest::close_message_box);
  action->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Aggiungi immagine");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Immagine non aggiunta:\n"));
  EXPECT_TRUE(content::list_images(doc.snapshot_page(0), 0).isEmpty());
}
