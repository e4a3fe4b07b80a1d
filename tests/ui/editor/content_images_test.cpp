// The images of the page content in a real editor, driven with the mouse on its viewport:
// selecting, moving, resizing, the menu's replace, delete and restacking, adding, and the
// undo steps on the editor's stack, checked on the page's image list and rendered pixels.
#include "core/content/image_objects.h"
#include "core/content/image_order.h"
#include "core/platform/errors.h"
#include "editor_fixture.h"
#include "support/test_identities.h"
#include "ui/editor/content_images.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using edtest::Ed;
using edtest::wait_for;

namespace {

QByteArray png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QRectF BACKGROUND(0, 0, 300, 400);
const QRectF LOGO(40, 40, 120, 100); // x0, y0, x1, y1 = 40, 40, 160, 140

// A 300 × 400 page with a grey picture over the whole page and a red logo on it.
QByteArray logo_page() {
  QByteArray pdf = fixtures::blank_pdf(300, 400, 1);
  pdf = content::add_image(pdf, 0, png(8, 8, QColor(200, 200, 200)), BACKGROUND);
  return content::add_image(pdf, 0, png(4, 3, QColor(255, 0, 0)), LOGO);
}

QList<QRectF> image_rects(const PdfDocument& doc) {
  QList<QRectF> out;
  for (const QVariant& r : content::list_images(doc.snapshot_page(0), 0))
    out.append(content::rect_of(r.toMap()));
  return out;
}

bool near(const QRectF& a, const QRectF& b) { return content::rect_distance(a, b) < 1.0; }

bool has_rect(const PdfDocument& doc, const QRectF& rect) {
  for (const QRectF& r : image_rects(doc))
    if (near(r, rect))
      return true;
  return false;
}

struct ImageEd : Ed {
  ContentImages* images = new ContentImages(&view, &doc);
  ImageEd() : Ed(1, logo_page()) {}
  QPointF center(const QRectF& r) const { return r.center(); }
  std::optional<QRectF> sel() const { return images->selection(); }
};

} // namespace

TEST(ContentImages, ClickSelectsTheSmallestImageAndADragMovesItAsOneUndoStep) {
  ImageEd e;
  e.click(QPointF(100, 90));
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), LOGO));
  ASSERT_NE(e.images->frame_item(), nullptr);
  EXPECT_TRUE(near(e.images->frame_item()->rect(), LOGO));
  EXPECT_EQ(e.images->frame_item()->zValue(), Z_IMAGE_FRAME);

  e.click(QPointF(250, 300)); // outside the logo: the background
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), BACKGROUND));
  EXPECT_EQ(e.stack.count(), 0);

  // A press and release without movement pushes nothing.
  e.click(QPointF(100, 90));
  EXPECT_EQ(e.stack.count(), 0);

  const QRectF moved = LOGO.translated(50, 30);
  e.drag({QPointF(100, 90), QPointF(120, 100), QPointF(150, 120)});
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_TRUE(has_rect(e.doc, moved));
  EXPECT_FALSE(has_rect(e.doc, LOGO));
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), moved));
  // The page picture shows the logo at its new place.
  EXPECT_TRUE(wait_for([&] {
    const QImage shot = e.vp()->grab().toImage();
    const QColor at_new = shot.pixelColor(e.at(moved.center()));
    const QColor at_old = shot.pixelColor(e.at(QPointF(45, 45)));
    return at_new.red() > 200 && at_new.green() < 60 && at_old.green() > 150;
  }));

  e.stack.undo();
  EXPECT_TRUE(has_rect(e.doc, LOGO));
  EXPECT_FALSE(has_rect(e.doc, moved));
  ASSERT_TRUE(e.sel()); // remembered by the rectangle the image has again
  EXPECT_TRUE(near(*e.sel(), LOGO));
  e.stack.redo();
  EXPECT_TRUE(has_rect(e.doc, moved));
  EXPECT_TRUE(near(*e.sel(), moved));
}

TEST(ContentImages, TheCornerHandleResizesKeepingProportionsAndTheDragStopsAtThePageEdge) {
  ImageEd e;
  e.click(QPointF(100, 90));
  ASSERT_TRUE(e.sel());
  // Without Shift the larger factor wins: 120 + 60 → ×1.5 on both sides.
  e.drag({LOGO.bottomRight(), LOGO.bottomRight() + QPointF(30, 10),
          LOGO.bottomRight() + QPointF(60, 10)});
  const QRectF bigger(40, 40, 180, 150);
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_TRUE(has_rect(e.doc, bigger)) << image_rects(e.doc).size();
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), bigger));

  // Dragged far beyond the right edge: it stops there, its size unchanged.
  e.drag({QPointF(100, 90), QPointF(400, 90), QPointF(600, 90)});
  EXPECT_EQ(e.stack.count(), 2);
  EXPECT_TRUE(has_rect(e.doc, QRectF(120, 40, 180, 150)));

  e.stack.undo();
  e.stack.undo();
  EXPECT_TRUE(has_rect(e.doc, LOGO));
}

TEST(ContentImages, AnOverlayOverAnImageTakesThePress) {
  ImageEd e;
  e.click(QPointF(100, 90));
  ASSERT_TRUE(e.sel());
  QGraphicsObject* stamp = e.place("check", QPointF(100, 90));
  ASSERT_NE(stamp, nullptr);
  e.view.set_tool("select");
  e.click(QPointF(100, 90));
  EXPECT_FALSE(e.sel());
  EXPECT_EQ(e.images->frame_item(), nullptr);
  EXPECT_TRUE(stamp->isSelected());
}

TEST(ContentImages, TheMenuReplacesRestacksAndDeletesTheSelectedImage) {
  ImageEd e;
  QTemporaryDir dir;
  // A picture of the frame's own proportions (120 × 100) takes the whole frame.
  const QString wide = dir.filePath("same.png");
  fixtures::write_file(wide, png(48, 40, QColor(0, 0, 255)));
  e.images->choose_file = [&](QWidget*, const QString&, const QString&) { return wide; };

  // The right click selects the image under it and shows the menu.
  QContextMenuEvent ctx(QContextMenuEvent::Mouse, e.at(QPointF(100, 90)),
                        e.vp()->mapToGlobal(e.at(QPointF(100, 90))));
  QApplication::sendEvent(e.vp(), &ctx);
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), LOGO));
  if (QWidget* popup = QApplication::activePopupWidget())
    popup->close();

  std::unique_ptr<QMenu> menu = e.images->build_menu();
  QStringList texts;
  for (QAction* a : menu->actions())
    texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
  EXPECT_EQ(texts, (QStringList{"Sostituisci immagine…", "—", "Porta in primo piano",
                                "Porta in fondo", "—", "Elimina immagine"}));

  // Replace: the same frame, the new picture in it.
  menu->actions().at(0)->trigger();
  EXPECT_EQ(e.stack.count(), 1);
  const QVariantList details = content::list_image_details(e.doc.snapshot_page(0), 0);
  ASSERT_EQ(details.size(), 2);
  EXPECT_TRUE(near(content::rect_of(details[1].toMap()), LOGO));
  EXPECT_EQ(details[1].toMap().value("pixel_width").toInt(), 48);

  // Send to back: the logo is drawn first, under the background.
  e.images->build_menu()->actions().at(3)->trigger();
  EXPECT_EQ(e.stack.count(), 2);
  QList<QRectF> rects = image_rects(e.doc);
  ASSERT_EQ(rects.size(), 2);
  EXPECT_TRUE(near(rects[0], LOGO));
  EXPECT_TRUE(near(*e.sel(), LOGO));
  // Back to the front.
  e.images->build_menu()->actions().at(2)->trigger();
  rects = image_rects(e.doc);
  ASSERT_EQ(rects.size(), 2);
  EXPECT_TRUE(near(rects[1], LOGO));

  // Delete: gone, the selection too; undo brings it back, selected by its rectangle.
  e.images->build_menu()->actions().at(5)->trigger();
  EXPECT_EQ(e.stack.count(), 4);
  EXPECT_FALSE(has_rect(e.doc, LOGO));
  EXPECT_FALSE(e.sel());
  EXPECT_EQ(e.last_status(), "Immagine eliminata");
  e.stack.undo();
  EXPECT_TRUE(has_rect(e.doc, LOGO));
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), LOGO));
}

namespace {

// The page as poppler draws it at 72 dpi (one pixel a point).
QImage poppler_page(const QByteArray& pdf, const QTemporaryDir& dir) {
  const QString in = dir.filePath("page.pdf");
  fixtures::write_file(in, pdf);
  QProcess p;
  p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", in, dir.filePath("page")});
  EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftoppm (poppler-utils)";
  return QImage(dir.filePath("page.png"));
}

bool looks(const QColor& seen, const QColor& expected) {
  return std::abs(seen.red() - expected.red()) <= 3 &&
         std::abs(seen.green() - expected.green()) <= 3 &&
         std::abs(seen.blue() - expected.blue()) <= 3;
}

} // namespace

// A picture of other proportions goes inside the frame with its own, centred; Fill (Shift on
// the menu entry) stretches it over the frame. Each is one undo step.
TEST(ContentImages, AReplacedPictureKeepsItsProportionsInsideTheFrameUnlessFilled) {
  ImageEd e;
  QTemporaryDir dir;
  const QString wide = dir.filePath("wide.png");
  fixtures::write_file(wide, png(300, 75, QColor(0, 0, 255))); // 4 : 1
  e.images->replace_image(LOGO, wide);
  const QRectF inside(40, 75, 120, 30); // 120 wide, 30 high, centred on the logo's centre
  EXPECT_TRUE(has_rect(e.doc, inside)) << image_rects(e.doc).size();
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), inside));
  QImage page = poppler_page(e.doc.tobytes(), dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(looks(page.pixelColor(100, 90), QColor(0, 0, 255)));     // the new picture
  EXPECT_TRUE(looks(page.pixelColor(100, 50), QColor(200, 200, 200))); // above: background
  EXPECT_EQ(e.stack.count(), 1);

  e.stack.undo();
  e.images->replace_image(LOGO, wide, ContentImages::ReplaceFit::Fill);
  EXPECT_TRUE(has_rect(e.doc, LOGO));
  page = poppler_page(e.doc.tobytes(), dir);
  EXPECT_TRUE(looks(page.pixelColor(100, 50), QColor(0, 0, 255)));
  EXPECT_EQ(e.stack.count(), 1);
}

// The Delete key takes away the selected image of the page when no overlay is selected.
TEST(ContentImages, TheDeleteKeyRemovesTheSelectedImage) {
  ImageEd e;
  e.images->select(LOGO);
  QTest::keyClick(&e.view, Qt::Key_Delete);
  EXPECT_FALSE(has_rect(e.doc, LOGO));
  EXPECT_FALSE(e.sel());
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_EQ(e.last_status(), "Immagine eliminata");
  QTest::keyClick(&e.view, Qt::Key_Delete); // nothing selected any more: nothing happens
  EXPECT_EQ(e.stack.count(), 1);
}

// On a page turned by /Rotate (the working copy wraps its content in a turning group), the
// menu's restacking finds the image the click selected and leaves it where it is.
TEST(ContentImages, TheMenuRestacksAnImageOfATurnedPage) {
  QTemporaryDir dir;
  const QString upright = dir.filePath("t.pdf"), turned = dir.filePath("r.pdf");
  fixtures::write_file(upright, logo_page());
  ASSERT_EQ(fixtures::run_program("qpdf", {upright, "--rotate=+90:1", turned}), 0);
  Ed e(1, fixtures::read_file(turned));
  auto* images = new ContentImages(&e.view, &e.doc);
  // The logo [40, 40, 160, 140] of the upright 300 × 400 page shows at [260, 40, 360, 160].
  const QRectF logo(QPointF(260, 40), QPointF(360, 160));
  e.click(logo.center());
  ASSERT_TRUE(images->selection());
  EXPECT_TRUE(near(*images->selection(), logo));
  auto rects = [&] {
    QList<QRectF> out;
    for (const QVariant& r : content::list_images(e.doc.snapshot_page(0), 0))
      out.append(content::rect_of(r.toMap()));
    return out;
  };
  ASSERT_EQ(rects().size(), 2);
  EXPECT_TRUE(near(rects()[1], logo));

  EXPECT_NO_THROW(images->restack_image(logo, content::ORDER_BACK));
  EXPECT_EQ(e.stack.count(), 1);
  ASSERT_EQ(rects().size(), 2);
  EXPECT_TRUE(near(rects()[0], logo)); // drawn first now, at the same place
  EXPECT_EQ(e.last_status(), "Porta in fondo");
  // The page picture no longer shows it: the background covers it.
  EXPECT_TRUE(wait_for([&] {
    const QColor c = e.vp()->grab().toImage().pixelColor(e.at(logo.center()));
    return c.red() < 230 && c.green() > 150;
  }));
  // Back to the front through the menu itself.
  images->build_menu()->actions().at(2)->trigger();
  EXPECT_EQ(e.stack.count(), 2);
  EXPECT_TRUE(near(rects()[1], logo));
  e.stack.undo();
  EXPECT_TRUE(near(rects()[0], logo));
}

TEST(ContentImages, AnAddedImageIsCentredAThirdOfThePageWideAndActsLikeAnyOther) {
  ImageEd e;
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  fixtures::write_file(path, png(20, 10, QColor(0, 160, 0)));
  e.images->add_image(path);
  const QRectF added(100, 175, 100, 50); // 300 / 3 wide, half as high, centred on 300 × 400
  EXPECT_EQ(e.stack.count(), 1);
  EXPECT_EQ(image_rects(e.doc).size(), 3);
  EXPECT_TRUE(has_rect(e.doc, added));
  ASSERT_TRUE(e.sel());
  EXPECT_TRUE(near(*e.sel(), added));

  // Found again by its rectangle after another image went away.
  e.images->delete_image(BACKGROUND);
  e.drag({added.center(), added.center() + QPointF(10, 10), added.center() + QPointF(20, 20)});
  EXPECT_TRUE(has_rect(e.doc, added.translated(20, 20)));
  EXPECT_TRUE(has_rect(e.doc, LOGO));

  // A file that is no picture fails and changes nothing.
  const QString bad = dir.filePath("bad.png");
  fixtures::write_file(bad, "not a picture");
  const int steps = e.stack.count();
  const QByteArray before = e.doc.snapshot_page(0);
  EXPECT_THROW(e.images->add_image(bad), MorvenaError);
  EXPECT_EQ(e.stack.count(), steps);
  EXPECT_EQ(e.doc.snapshot_page(0), before);
}
