// The organizer on the real render service: thumbnails arrive from the render thread.
#include "core/document/document.h"
#include "core/render/render_service.h"
#include "support/pdf_fixtures.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_test_access.h"
#include "ui/organizer/page_list.h"

#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

TEST(OrganizerRender, ThumbnailsArriveFromTheRenderThread) {
  PdfDocument doc;
  RenderService service;
  QUndoStack stack;
  OrganizerView view(&doc, &service, &stack);
  EXPECT_EQ(OrganizerViewTestAccess::render_service(view), &service);
  doc.open_bytes(fixtures::blank_pdf(300, 400, 3));
  view.resize(800, 600);
  view.show();
  view.refresh();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const PageModel& p : doc.pages())
          if (!view.has_cached_thumb(p.id))
            return false;
        return true;
      },
      20000));
  // Rendered at twice the card's width, shown at half that size.
  const QPixmap pm =
      OrganizerViewTestAccess::page_list(view)->item(0)->icon().pixmap(QSize(150, 195), 2.0);
  EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), 2.0);
  EXPECT_EQ(pm.width(), 292);
  EXPECT_EQ(pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2), QColor(Qt::white));
  service.shutdown();
}

} // namespace
