// The render worker's loop: reloads, staleness, dropped jobs, priorities.
#include "core/platform/log.h"
#include "core/render/pdfium_lock.h"
#include "core/render/render_worker.h"
#include "render_test_support.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

using rendertest::eventually;
using rendertest::Shots;
using rendertest::WorkerThread;

namespace {

QString read_log() {
  QFile f(LOG_FILE());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A two-page document whose page width tells the generation it was made for.
QByteArray doc_for(int generation) { return fixtures::blank_pdf(100 + 10 * generation, 50, 2); }

} // namespace

TEST(RenderWorker, BurstOfGenerationsRendersOnlyTheLastAndDropsOlderRequests) {
  RenderWorker worker;
  Shots shots(worker);
  WorkerThread thread(worker);
  {
    // While the test holds the lock the worker cannot open or draw anything, so the whole
    // burst lands before it gets to work, as it would from a busy GUI thread.
    PdfiumGuard hold(PDFIUM_LOCK);
    worker.update_document(doc_for(1), 1);
    worker.submit(RenderJob::page(1, 0, 1.0));
    worker.update_document(doc_for(2), 2);
    worker.submit(RenderJob::thumb(2, 1, 1.0));
    worker.update_document(doc_for(3), 3);
    worker.update_document(doc_for(4), 4);
    worker.submit(RenderJob::page(4, 0, 1.0));
    worker.submit(RenderJob::page(3, 1, 1.0)); // lower than the document's: dropped
    worker.submit(RenderJob::thumb(2, 0, 1.0));
    worker.submit(RenderJob::thumb(4, 1, 0.5));
  }
  ASSERT_TRUE(shots.wait_for("thumb:1", 4));
  // Requests made for an older generation after the last reload are refused too.
  worker.submit(RenderJob::page(3, 0, 1.0));
  worker.submit(RenderJob::page(4, 1, 1.0));
  ASSERT_TRUE(shots.wait_for("page:1", 4));

  const std::vector<rendertest::Shot> all = shots.all();
  ASSERT_EQ(all.size(), 3u);
  for (const auto& s : all) {
    EXPECT_EQ(s.generation, 4) << s.key.toStdString();
    EXPECT_EQ(s.image.width(), s.purpose == "thumb" ? 70 : 140) << s.key.toStdString();
  }
  EXPECT_EQ(all[0].key, "page:0");
  EXPECT_EQ(all[0].page_index, 0);
  EXPECT_EQ(all[0].purpose, "page");
}

TEST(RenderWorker, WithoutDocumentEveryPageJobIsDroppedUntilAGoodReload) {
  RenderWorker worker;
  Shots shots(worker);
  WorkerThread thread(worker);
  const qsizetype log_start = read_log().size();
  auto fresh_log = [&] { return read_log().mid(log_start); };
  quint64 handled = 0;
  auto settle = [&](quint64 more) {
    handled += more;
    ASSERT_TRUE(eventually([&] { return worker.handled_jobs() == handled; }));
  };

  // No backend in the model, empty bytes, and bytes that do not open.
  worker.update_document(std::nullopt, 1);
  worker.submit(RenderJob::page(1, 0, 1.0));
  worker.submit(RenderJob::thumb(1, 0, 1.0));
  settle(3);
  worker.update_document(QByteArray(), 2);
  worker.submit(RenderJob::page(2, 0, 1.0));
  settle(2);
  EXPECT_FALSE(fresh_log().contains("riapertura"));
  worker.update_document(QByteArray("%PDF-1.4 broken"), 3);
  worker.submit(RenderJob::page(3, 0, 1.0));
  settle(2);
  EXPECT_TRUE(fresh_log().contains("riapertura del documento nel render worker fallita"));
  EXPECT_TRUE(shots.all().empty());

  // A good document again: pages out of range are dropped without a word, a failed render
  // is logged and the loop goes on.
  worker.update_document(fixtures::blank_pdf(100, 100, 2), 4);
  worker.submit(RenderJob::page(4, 2, 1.0));
  worker.submit(RenderJob::page(4, -1, 1.0));
  settle(3);
  EXPECT_FALSE(fresh_log().contains("render fallito"));
  worker.submit(RenderJob::page(4, 1, 0.0));
  settle(1);
  EXPECT_TRUE(fresh_log().contains("render fallito (pagina 1, scala 0)"));
  worker.submit(RenderJob::thumb(4, 1, 1.0));
  ASSERT_TRUE(shots.wait_for("thumb:1", 4));
  EXPECT_EQ(shots.all().size(), 1u);
}

TEST(RenderWorker, PageRequestsOvertakeThumbnails) {
  RenderWorker worker;
  Shots shots(worker);
  WorkerThread thread(worker);
  worker.update_document(fixtures::blank_pdf(60, 60, 12), 1);
  worker.submit(RenderJob::thumb(1, 0, 0.5));
  ASSERT_TRUE(shots.wait_for("thumb:0", 1)); // document loaded
  {
    // Holding the lock keeps the worker inside at most one job while the queue fills.
    PdfiumGuard hold(PDFIUM_LOCK);
    for (int i = 1; i < 12; ++i)
      worker.submit(RenderJob::thumb(1, i, 0.5));
    worker.submit(RenderJob::page(1, 7, 2.0));
  }
  ASSERT_TRUE(shots.wait_for("thumb:11", 1));
  const auto all = shots.all();
  ASSERT_EQ(all.size(), 13u);
  int page_at = -1;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].purpose == "page")
      page_at = static_cast<int>(i);
  // thumb:0 came first; at most one more thumbnail was already being drawn.
  EXPECT_GE(page_at, 1);
  EXPECT_LE(page_at, 2);
  // The remaining thumbnails keep their page order.
  int last = -1;
  for (const auto& s : all)
    if (s.purpose == "thumb") {
      EXPECT_GT(s.page_index, last);
      last = s.page_index;
    }
}

TEST(RenderWorker, StopOutranksQueuedWork) {
  RenderWorker worker;
  Shots shots(worker);
  {
    WorkerThread thread(worker);
    worker.update_document(fixtures::blank_pdf(100, 100, 1), 1);
    worker.submit(RenderJob::page(1, 0, 0.2));
    ASSERT_TRUE(shots.wait_for("page:0", 1));
    PdfiumGuard hold(PDFIUM_LOCK);
    for (int i = 0; i < 50; ++i)
      worker.submit(RenderJob::thumb(1, 0, 4.0));
    worker.stop();
  } // joins: the loop ends after at most the job in progress
  EXPECT_LE(shots.all().size(), 2u);
}

TEST(RenderQueue, CancelledThumbnailsLeaveTheOtherJobsInTheirOrder) {
  RenderQueue queue;
  queue.put(RenderJob::thumb(1, 0, 1.0));
  queue.put(RenderJob::page(1, 3, 2.0));
  queue.put(RenderJob::thumb(1, 1, 1.0));
  queue.put(RenderJob::page(1, 4, 2.0));
  queue.put(RenderJob::reload(2));
  EXPECT_EQ(queue.remove_purpose(QStringLiteral("thumb")), 2u);
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.take().purpose, QStringLiteral("reload"));
  EXPECT_EQ(queue.take().page_index, 3);
  EXPECT_EQ(queue.take().page_index, 4);
  queue.put(RenderJob::thumb(2, 5, 1.0));
  EXPECT_EQ(queue.take().page_index, 5); // thumbnails asked for afterwards still come
}

namespace {

// Page 1 draws with a content stream that inflates to 300 MB of blanks (past the decode
// budget), page 2 is a plain square.
QByteArray inflating_pdf() {
  Pl_Buffer buffer("content");
  Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
  const QByteArray blanks(1 << 20, ' ');
  for (int i = 0; i < 300; ++i)
    deflate.write(reinterpret_cast<const unsigned char*>(blanks.constData()),
                  size_t(blanks.size()));
  deflate.finish();
  auto data = buffer.getBufferSharedPointer();
  const QByteArray content(reinterpret_cast<const char*>(data->getBuffer()),
                           qsizetype(data->getSize()));
  const QList<QByteArray> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
      "<< /Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode >>\nstream\n" +
          content + "\nendstream",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>",
      "<< /Length 25 >>\nstream\n1 0 0 rg 10 10 80 80 re f\nendstream",
  };
  QByteArray out = "%PDF-1.7\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < bodies.size(); ++i) {
    offsets << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 7\n0000000000 65535 f \n";
  for (qsizetype o : offsets)
    out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

} // namespace

// PDFium takes a page's content whole: a page past the decode budget is not drawn (logged),
// and the other pages are.
TEST(RenderWorker, APagePastTheDecodeBudgetIsNotDrawn) {
  RenderWorker worker;
  Shots shots(worker);
  WorkerThread thread(worker);
  const qsizetype log_start = read_log().size();
  worker.update_document(inflating_pdf(), 1);
  worker.submit(RenderJob::page(1, 0, 1.0));
  worker.submit(RenderJob::thumb(1, 1, 1.0));
  ASSERT_TRUE(shots.wait_for("thumb:1", 1));
  ASSERT_TRUE(eventually([&] { return worker.handled_jobs() == 3; }));
  const std::vector<rendertest::Shot> all = shots.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].image.pixel(50, 50), qRgb(255, 0, 0));
  EXPECT_TRUE(read_log().mid(log_start).contains("pagina 1 oltre il limite di decodifica"));
}
