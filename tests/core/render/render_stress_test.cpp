// PDFium from two threads at once: the worker renders while this thread opens, reads and
// closes other documents. Every use holds PDFIUM_LOCK; without it this crashes.
#include "core/render/pdfium_lock.h"
#include "core/render/render_worker.h"
#include "render_test_support.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Every page draws its word and its one-based number, so text read back shows both which document
// and which page it came from.
QByteArray text_pdf(int pages, const QString& word) {
  QList<fixtures::PageSpec> specs;
  for (int i = 0; i < pages; ++i)
    specs.append({612,
                  792,
                  QStringLiteral("BT /F1 18 Tf 72 700 Td (%1 %2) Tj ET 0 0 1 rg 72 72 200 300 re f")
                      .arg(word)
                      .arg(i + 1),
                  {}});
  return fixtures::make_pdf(specs);
}

// The guard is declared first and so destroyed last: the text page, then the page, are closed
// while the lock is still held. An unloadable page gives an empty string.
QString page_text(FPDF_DOCUMENT doc, int index) {
  PdfiumGuard lock(PDFIUM_LOCK);
  PageHandle page(FPDF_LoadPage(doc, index));
  if (!page)
    return {};
  TextPageHandle text(FPDFText_LoadPage(page.get()));
  if (!text)
    return {};
  const int n = FPDFText_CountChars(text.get());
  // One extra element leaves room for the terminator PDFium writes after the n characters.
  std::vector<unsigned short> buf(static_cast<size_t>(n) + 1, 0);
  FPDFText_GetText(text.get(), 0, n, buf.data());
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), n);
}

} // namespace

TEST(RenderStress, WorkerRendersWhileThisThreadUsesPdfium) {
  constexpr int kPages = 8;
  constexpr int kRounds = 40;
  RenderWorker worker;
  rendertest::Shots shots(worker);
  // Declared after worker and shots, so even a failed ASSERT stops and joins the loop before
  // either is destroyed.
  rendertest::WorkerThread thread(worker);
  worker.update_document(text_pdf(kPages, "Sfondo"), 1);
  for (int r = 0; r < kRounds; ++r)
    for (int p = 0; p < kPages; ++p)
      worker.submit(RenderJob::thumb(1, p, 0.4 + 0.05 * (r % 4)));
  worker.submit(RenderJob::page(1, 0, 0.1)); // queued behind nothing: a quick marker

  const QByteArray other = text_pdf(3, "Testo");
  int opened = 0;
  // The target is 40 * 8 = 320 thumbnails plus the reload and the marker page, 322 jobs.
  while (worker.handled_jobs() < static_cast<quint64>(kRounds * kPages) + 2 || opened < 30) {
    PdfiumDocument doc(other);
    doc.init_forms();
    const int p = opened % 3;
    ASSERT_EQ(page_text(doc.get(), p).trimmed(), QStringLiteral("Testo %1").arg(p + 1));
    doc.close();
    ++opened;
    ASSERT_LT(opened, 100000) << "the worker made no progress";
  }
  const auto all = shots.all();
  // One fewer than the 322 jobs, because the reload emits no image.
  EXPECT_EQ(all.size(), static_cast<size_t>(kRounds * kPages + 1));
  for (const auto& s : all)
    EXPECT_FALSE(s.image.isNull());
}
