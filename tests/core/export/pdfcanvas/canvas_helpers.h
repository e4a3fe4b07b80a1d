// Shared by the canvas tests: rendering a page with PDFium, running the poppler and qpdf
// command-line tools on bytes, and the fonts the tests draw with.
#pragma once

#include "core/platform/paths.h"
#include "core/render/pdfium_lock.h"
#include "support/required_tools.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace canvas_test {

inline QString liberation_sans() { return asset_path("fonts/LiberationSans-Regular.ttf"); }
inline QString carlito() { return asset_path("fonts/Carlito-Regular.ttf"); }

// Page 0 of the PDF at the scale, white background, as RGB888.
inline QImage render_page(const QByteArray& pdf, double scale = 1.0) {
  PdfiumDocument doc(pdf);
  PdfiumGuard lock(PDFIUM_LOCK);
  PageHandle page(FPDF_LoadPage(doc.get(), 0));
  if (!page)
    return {};
  const int w = static_cast<int>(std::lround(FPDF_GetPageWidthF(page.get()) * scale));
  const int h = static_cast<int>(std::lround(FPDF_GetPageHeightF(page.get()) * scale));
  BitmapHandle bmp(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
  FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bmp.get(), page.get(), 0, 0, w, h, 0, FPDF_REVERSE_BYTE_ORDER);
  return QImage(static_cast<const uchar*>(FPDFBitmap_GetBuffer(bmp.get())), w, h,
                FPDFBitmap_GetStride(bmp.get()), QImage::Format_RGB888)
      .copy();
}

// The text of page 0 as PDFium's text page reads it (what search and copy use).
inline QString pdfium_text(const QByteArray& pdf) {
  PdfiumDocument doc(pdf);
  PdfiumGuard lock(PDFIUM_LOCK);
  PageHandle page(FPDF_LoadPage(doc.get(), 0));
  TextPageHandle text(FPDFText_LoadPage(page.get()));
  const int n = FPDFText_CountChars(text.get());
  std::vector<unsigned short> buf(n + 1);
  const int got = FPDFText_GetText(text.get(), 0, n, buf.data());
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), std::max(0, got - 1));
}

// The colour at PDF point (x, y) (origin bottom-left) of an image rendered at the scale.
inline QColor pixel_at(const QImage& img, double x, double y, double scale = 1.0) {
  return img.pixelColor(static_cast<int>(x * scale),
                        img.height() - 1 - static_cast<int>(y * scale));
}

inline bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

struct ToolRun {
  bool found = false;
  int code = -1;
  QString out;
  QString err;
};

// Runs a command-line tool on the PDF (written to a temporary file put in place of the
// argument "{}"). A tool that is not installed fails the test (found stays false).
inline ToolRun run_tool(const QString& program, QStringList args, const QByteArray& pdf) {
  ToolRun r;
  const QString exe = QStandardPaths::findExecutable(program);
  if (const QString missing = fixtures::missing_program(program);
      exe.isEmpty() || !missing.isEmpty()) {
    ADD_FAILURE() << missing.toStdString();
    return r;
  }
  r.found = true;
  QTemporaryDir dir;
  const QString path = dir.filePath("in.pdf");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  f.close();
  for (QString& a : args)
    if (a == "{}")
      a = path;
  QProcess p;
  p.start(exe, args);
  p.waitForFinished(60000);
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

} // namespace canvas_test
