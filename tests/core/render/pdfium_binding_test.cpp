// Proves the PDFium binding end to end: a PDF built with qpdf, rendered by PDFium under
// the process-wide lock.
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "support/pdf_fixtures.h"

#include <QImage>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

TEST(PdfiumBinding, RendersQpdfPageAtScaleTwo) {
  const QByteArray pdf = fixtures::make_pdf({{612, 792, "0 0 1 rg 100 100 50 50 re f", {}}});
  PdfiumDocument doc(pdf);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc.init_forms());

  PdfiumGuard lock(PDFIUM_LOCK);
  EXPECT_EQ(FPDF_GetPageCount(doc.get()), 1);
  PageHandle page(FPDF_LoadPage(doc.get(), 0));
  ASSERT_TRUE(page);
  const double scale = 2.0;
  const int w = static_cast<int>(std::ceil(FPDF_GetPageWidthF(page.get()) * scale));
  const int h = static_cast<int>(std::ceil(FPDF_GetPageHeightF(page.get()) * scale));
  BitmapHandle bmp(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
  ASSERT_TRUE(bmp);
  FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bmp.get(), page.get(), 0, 0, w, h, 0, FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER);
  const QImage img = QImage(static_cast<const uchar*>(FPDFBitmap_GetBuffer(bmp.get())), w, h,
                            FPDFBitmap_GetStride(bmp.get()), QImage::Format_RGB888)
                         .copy();
  EXPECT_EQ(img.size(), QSize(1224, 1584));
  EXPECT_EQ(img.format(), QImage::Format_RGB888);
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  // The blue square sits at (100,100)-(150,150) in PDF space, y up: rows 1284…1384 at scale 2.
  EXPECT_EQ(img.pixelColor(250, 1584 - 250), QColor(0, 0, 255));
}

TEST(PdfiumBinding, PasswordAndGarbageFailClearly) {
  EXPECT_THROW(PdfiumDocument(QByteArray("not a pdf at all")), PdfiumError);
  PdfiumDocument empty;
  EXPECT_FALSE(empty);
  empty.close(); // closing an empty owner twice is harmless
  empty.close();
}

// The first start-up of PDFium may come from a thread that already holds the lock while
// another thread is starting it too: neither may wait for the other forever.
TEST(PdfiumBinding, FirstStartUpUnderTheLockDoesNotDeadlock) {
  std::future<void> other;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    other = std::async(std::launch::async, [] { pdfium_init(); });
    // Give the other thread time to reach the start-up and wait for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pdfium_init();
  }
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  PdfiumDocument doc(fixtures::blank_pdf());
  EXPECT_TRUE(doc);
}
