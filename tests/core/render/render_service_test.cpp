// The render service on the GUI thread: syncing with the document model, images delivered
// on the GUI thread, shutdown.
#include "core/document/document.h"
#include "core/render/render_service.h"
#include "render_test_support.h"
#include "support/pdf_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until the worker has finished `count` jobs in all.
bool handled(RenderService& svc, quint64 count) {
  return rendertest::eventually([&] {
    QCoreApplication::processEvents();
    return svc.worker()->handled_jobs() >= count;
  });
}

} // namespace

TEST(RenderService, ShutdownWithEmptyQueueIsQuickAndMayRunTwice) {
  RenderService svc;
  QElapsedTimer clock;
  clock.start();
  svc.shutdown();
  EXPECT_TRUE(svc.thread_handle()->isFinished()); // ended, not given up on
  EXPECT_LT(clock.elapsed(), 3000);
  clock.restart();
  svc.shutdown();
  EXPECT_LT(clock.elapsed(), 1000);
  svc.request_page(0, 0, 1.0); // ignored after shutdown
}

TEST(RenderService, ModelWithoutBackendDropsEveryPageJob) {
  PdfDocument doc;
  RenderService svc;
  QSignalSpy spy(&svc, &RenderService::imageReady);
  svc.sync_document(&doc);
  svc.request_page(doc.generation(), 0, 1.0);
  svc.request_thumb(doc.generation(), 0, 100, 612);
  ASSERT_TRUE(handled(svc, 3)); // the reload and both jobs
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
}

TEST(RenderService, SerializesOnlyOnRequestAndFollowsTheModel) {
  PdfDocument doc;
  doc.open_bytes(
      fixtures::make_pdf({{100, 50, {}, {}}, {200, 50, {}, {}}, {595.276, 841.89, {}, {}}}));
  RenderService svc;
  QSignalSpy spy(&svc, &RenderService::imageReady);
  QThread* receiver_thread = nullptr;
  QObject::connect(&svc, &RenderService::imageReady, &svc,
                   [&] { receiver_thread = QThread::currentThread(); });
  svc.sync_document(&doc);
  doc.bump(); // changes without a request cost nothing
  doc.bump();

  svc.request_thumb(doc.generation(), 2, 300, doc.page(2).width);
  ASSERT_TRUE(spy.wait(60000));
  EXPECT_EQ(receiver_thread, QCoreApplication::instance()->thread());
  QList<QVariant> args = spy.takeFirst();
  EXPECT_EQ(args[0].toString(), "thumb:2");
  EXPECT_EQ(args[1].toInt(), doc.generation());
  EXPECT_EQ(args[2].toInt(), 2);
  EXPECT_EQ(args[3].value<QImage>().width(), 300);
  EXPECT_EQ(args[4].toString(), "thumb");
  ASSERT_TRUE(handled(svc, 2));                // counted just after the image is sent
  EXPECT_EQ(svc.worker()->handled_jobs(), 2u); // one reload for the whole burst

  // Same generation: no new reload.
  svc.request_page(doc.generation(), 1, 1.0);
  ASSERT_TRUE(spy.wait(60000));
  EXPECT_EQ(spy.takeFirst()[3].value<QImage>().width(), 200);
  ASSERT_TRUE(handled(svc, 3)); // counted just after the image is sent
  EXPECT_EQ(svc.worker()->handled_jobs(), 3u);

  // A page move reaches the worker with the next request; an image already in flight for
  // the old generation would carry that generation for receivers to drop.
  doc.move_page(2, 0);
  svc.request_page(doc.generation(), 0, 1.0);
  ASSERT_TRUE(spy.wait(60000));
  args = spy.takeFirst();
  EXPECT_EQ(args[1].toInt(), doc.generation());
  EXPECT_EQ(args[3].value<QImage>().width(), 596);
  ASSERT_TRUE(handled(svc, 5)); // counted just after the image is sent
  EXPECT_EQ(svc.worker()->handled_jobs(), 5u);
  svc.shutdown();
}
