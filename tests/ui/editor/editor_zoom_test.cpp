// Zoom steps and their limits, Control + wheel, fitting, and the page picture from the real
// render service: its scale, its arrival, and stale results dropped.
#include "core/document/document_test_access.h"
#include "core/render/render_doc.h"
#include "editor_fixture.h"
#include "ui/editor/page_picture.h"

#include <QScrollBar>
#include <QWheelEvent>

using namespace edtest;

namespace {

// A page with a black square in its top-left quarter (PDF y grows upwards).
QByteArray marked_pdf(double w, double h, int pages = 1) {
  QList<fixtures::PageSpec> specs;
  for (int i = 0; i < pages; ++i)
    specs.append({w, h, QString("0 g 0 %1 %2 %3 re f").arg(h / 2).arg(w / 2).arg(h / 2), {}});
  return fixtures::make_pdf(specs);
}

struct PageImages {
  QList<QImage> images;
  QList<int> generations;
  explicit PageImages(RenderService* r) {
    QObject::connect(r, &RenderService::imageReady, &guard,
                     [this](const QString&, int gen, int, const QImage& img, const QString& p) {
                       if (p == "page") {
                         images.append(img);
                         generations.append(gen);
                       }
                     });
  }
  QObject guard;
};

void wheel(EditorWidget& v, int delta, Qt::KeyboardModifiers mods) {
  const QPointF pos(v.viewport()->width() / 2.0, v.viewport()->height() / 2.0);
  QWheelEvent ev(pos, v.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                 mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.viewport(), &ev);
}

} // namespace

TEST(EditorZoom, StepsOutsideTheRangeAreRefusedNotClamped) {
  struct Case {
    double start, factor, expected;
    const char* status; // nullptr: no message
  };
  const QList<Case> cases = {
      {6.5, 1.25, 6.5, nullptr},     // 8.125
      {0.16, 0.8, 0.16, nullptr},    // 0.128
      {6.4, 1.25, 8.0, "Zoom 800%"}, // exactly the limit
      {1.0, 0.8, 0.8, "Zoom 80%"},   {1.0, 1.25, 1.25, "Zoom 125%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Ed e(1);
    e.view.zoom_by(c.start);
    ASSERT_DOUBLE_EQ(e.view.zoom(), c.start);
    e.status.clear();
    e.view.zoom_by(c.factor);
    EXPECT_NEAR(e.view.zoom(), c.expected, 1e-12);
    EXPECT_NEAR(e.view.transform().m11(), c.expected, 1e-12);
    if (c.status)
      EXPECT_EQ(e.last_status(), c.status);
    else
      EXPECT_TRUE(e.status.isEmpty());
  }
}

TEST(EditorZoom, RenderScaleFollowsZoomAndPixelRatioWithinLimits) {
  struct Case {
    double zoom, dpr, scale;
  };
  for (const Case& c :
       {Case{5, 2, 8.0}, Case{1.25, 2, 2.5}, Case{0.15, 1, 0.3}, Case{3, 1.5, 4.5}}) {
    Ed e(1);
    e.view.set_device_pixel_ratio_override(c.dpr);
    e.view.zoom_by(c.zoom);
    EXPECT_DOUBLE_EQ(e.view.render_scale(), c.scale) << c.zoom << " x " << c.dpr;
  }
}

TEST(EditorZoom, PixelRatioTwoAtZoomFiveRendersAtEightPixelsPerPoint) {
  Ed e(1, marked_pdf(50, 40));
  PageImages got(&e.render);
  ASSERT_TRUE(wait_for([&] { return !got.images.isEmpty(); }));
  e.view.set_device_pixel_ratio_override(2.0);
  e.view.zoom_by(5.0);
  EXPECT_TRUE(e.view.render_pending()); // not at once: after the pause
  EXPECT_EQ(got.images.size(), 1);
  ASSERT_TRUE(wait_for([&] { return got.images.size() >= 2; }));
  EXPECT_NEAR(got.images.last().width(), 400, 1);
  EXPECT_NEAR(got.images.last().height(), 320, 1);
  // The picture covers exactly the page's points whatever its resolution.
  QTest::qWait(50);
  const QRectF covered = e.view.background_item()->sceneBoundingRect();
  EXPECT_NEAR(covered.width(), 50, 0.2);
  EXPECT_NEAR(covered.height(), 40, 0.2);
}

TEST(EditorZoom, ABurstOfStepsRendersOnceAtTheFinalZoom) {
  Ed e(1, marked_pdf(100, 80));
  PageImages got(&e.render);
  ASSERT_TRUE(wait_for([&] { return got.images.size() == 1; }));
  EXPECT_EQ(got.images.first().width(), 100); // opening renders at once, at zoom 1
  for (int i = 0; i < 3; ++i)
    e.view.zoom_by(1.25);
  ASSERT_TRUE(wait_for([&] { return got.images.size() >= 2; }));
  QTest::qWait(400); // nothing else is on its way
  ASSERT_EQ(got.images.size(), 2);
  EXPECT_NEAR(got.images.last().width(), 100 * 1.953125, 1);
}

TEST(EditorZoom, ControlWheelZoomsPlainWheelScrolls) {
  Ed e(1);
  wheel(e.view, 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(e.view.zoom(), 1.25);
  wheel(e.view, -120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(e.view.zoom(), 1.0);
  e.view.zoom_by(3.0);
  e.view.verticalScrollBar()->setValue(0);
  const int before = e.view.verticalScrollBar()->value();
  wheel(e.view, -120, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(e.view.zoom(), 3.0);
  EXPECT_GT(e.view.verticalScrollBar()->value(), before);
}

TEST(EditorZoom, FitPageTakesTheFittedScaleAsZoom) {
  Ed e(1);
  e.view.zoom_by(4.0);
  e.view.fit_page();
  const double z = e.view.zoom();
  EXPECT_DOUBLE_EQ(z, e.view.transform().m11());
  // The 300 x 400 page fits the 700 x 600 view by its height (fitInView keeps a small margin).
  EXPECT_GT(z, 1.3);
  EXPECT_LE(z, 1.5);
  const QRect page = e.view.mapFromScene(QRectF(0, 0, 300, 400)).boundingRect();
  EXPECT_TRUE(e.vp()->rect().contains(page));
  EXPECT_TRUE(e.view.render_pending());
}

TEST(EditorPicture, RenderForTheCurrentGenerationReplacesThePlaceholder) {
  Ed e(2, marked_pdf(120, 90, 2));
  QGraphicsPixmapItem* bg = e.view.background_item();
  ASSERT_NE(bg, nullptr);
  // A fresh page shows a white placeholder of its size in points until the picture comes.
  EXPECT_EQ(bg->pixmap().size(), QSize(120, 90));
  ASSERT_TRUE(wait_for([&] {
    const QImage img = e.view.background_item()->pixmap().toImage();
    return img.pixelColor(10, 10) == QColor(Qt::black);
  }));
  const QImage shown = e.view.background_item()->pixmap().toImage();
  EXPECT_EQ(shown.pixelColor(100, 80), QColor(Qt::white));

  // Results that are not for the shown page at the current generation are dropped.
  const QImage red = [] {
    QImage img(240, 180, QImage::Format_RGB32);
    img.fill(Qt::red);
    return img;
  }();
  const int gen = e.doc.generation();
  e.view.on_image_ready("page:0", gen - 1, 0, red, "page"); // stale
  e.view.on_image_ready("page:1", gen, 1, red, "page");     // another page
  e.view.on_image_ready("thumb:0", gen, 0, red, "thumb");   // a thumbnail
  EXPECT_EQ(e.view.background_item()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::black));
  e.view.on_image_ready("page:0", gen, 0, red, "page");
  EXPECT_EQ(e.view.background_item()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::red));
  EXPECT_DOUBLE_EQ(e.view.background_item()->scale(), 0.5);
}

TEST(EditorPicture, RefreshAfterAChangeRendersTheNewGeneration) {
  Ed e(2, marked_pdf(120, 90, 2));
  PageImages got(&e.render);
  ASSERT_TRUE(wait_for([&] { return !got.images.isEmpty(); }));
  e.doc.bump();
  e.view.refresh_current_page();
  ASSERT_TRUE(wait_for([&] { return got.generations.contains(e.doc.generation()); }));

  // A shown page that no longer exists gives way to the first page.
  e.view.open_page(e.id(1));
  const QString gone = e.id(1);
  PdfDocumentTestAccess::pages(e.doc)[1].id = "replaced";
  e.view.refresh_current_page();
  EXPECT_EQ(e.view.current_page_id(), e.id(0));
  EXPECT_NE(e.view.current_page_id(), gone);
}

// Once the zoom settles the page on screen is the renderer's own picture, pixel for pixel:
// it matches what `morvena-cli render` makes at the same scale. While the render for a new
// zoom is on its way the old picture is scaled.
TEST(EditorPicture, TheSettledPictureMatchesTheRendererPixelForPixel) {
  QString content;
  for (int i = 0; i < 12; ++i)
    content += QString("BT /F1 %1 Tf 18 %2 Td (Nitido come il render %3) Tj ET\n")
                   .arg(7 + i)
                   .arg(380 - 30 * i)
                   .arg(i);
  content += "0.3 w 10 10 m 290 17 l S 0 0 1 RG 0.7 w 15 5 m 15 395 l S\n";
  const QByteArray pdf = fixtures::make_pdf({{300, 400, content, {}}});
  Ed e(1, pdf);
  // The page's sides then fall between device pixels, and the picture's are rounded up.
  const double zoom = 1.234;
  const QImage expected = PdfiumRenderDoc(pdf, {}).render(0, zoom);
  e.view.zoom_by(zoom);
  const auto picture = [&] { return dynamic_cast<PagePictureItem*>(e.view.background_item()); };
  ASSERT_NE(picture(), nullptr);
  e.vp()->grab(); // painted before the render for this zoom came
  EXPECT_FALSE(picture()->drawn_one_to_one());
  ASSERT_TRUE(wait_for([&] { return picture()->pixmap().width() == expected.width(); }));

  const QImage shot = e.vp()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(picture()->drawn_one_to_one());
  const QPointF corner = e.view.viewportTransform().map(QPointF(0, 0));
  const QPoint at(qRound(corner.x()), qRound(corner.y()));
  ASSERT_TRUE(shot.rect().contains(QRect(at, expected.size())));
  const QImage want = expected.convertToFormat(QImage::Format_RGB32);
  qint64 close = 0, dark = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const QColor a = shot.pixelColor(at.x() + x, at.y() + y), b = want.pixelColor(x, y);
      const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
      close += d <= 8;
      dark += b.lightness() < 128;
    }
  EXPECT_GT(dark, 1000); // the page has ink to compare
  EXPECT_GE(double(close) / (want.width() * want.height()), 0.99);
}
