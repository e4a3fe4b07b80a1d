/*
 * Renders PDF pages to images, scores how far two images differ, opens PDFs with qpdf and runs the
 * command-line program under a time limit. Both renderers deliver RGB888, and both comparisons
 * convert to it, so pixels are read as three bytes each. A failed render is a null image; two null
 * images have equal sizes and compare as identical, so callers must check for null before
 * comparing.
 */
#include "core/document/test_util.h"

#include "core/render/pdfium_lock.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <qpdf/Buffer.hh>
#include <vector>

namespace doccore_test {

QImage render_pdfium(const QByteArray& pdf, int index, int dpi, bool annotations) {
  PdfiumDocument doc(pdf);
  // The page and bitmap handles are declared after the guard, so they go out of scope while the
  // lock is still held.
  PdfiumGuard lock(PDFIUM_LOCK);
  PageHandle page(FPDF_LoadPage(doc.get(), index));
  if (!page)
    return {};
  // PDF page sizes are in points, 72 to the inch: a width of 595 at 100 dpi gives 826.4, rounded
  // up to 827 pixels.
  const double scale = dpi / 72.0;
  const int w = static_cast<int>(std::ceil(FPDF_GetPageWidthF(page.get()) * scale));
  const int h = static_cast<int>(std::ceil(FPDF_GetPageHeightF(page.get()) * scale));
  BitmapHandle bmp(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
  FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
  // The bitmap is laid out as BGR; the reversed byte order makes PDFium write RGB, which
  // Format_RGB888 expects.
  FPDF_RenderPageBitmap(bmp.get(), page.get(), 0, 0, w, h, 0,
                        (annotations ? FPDF_ANNOT : 0) | FPDF_REVERSE_BYTE_ORDER);
  // This QImage only borrows the bitmap's buffer, so the copy must be made before the bitmap
  // handle is destroyed on return. The stride is passed because rows may be padded.
  return QImage(static_cast<const uchar*>(FPDFBitmap_GetBuffer(bmp.get())), w, h,
                FPDFBitmap_GetStride(bmp.get()), QImage::Format_RGB888)
      .copy();
}

QImage render_pdftoppm(const QString& path, int index, int dpi) {
  QTemporaryDir dir;
  const QString stem = dir.filePath(QStringLiteral("p"));
  QProcess p;
  // pdftoppm counts pages from 1, hence index + 1. With -singlefile no page number is appended, so
  // the output is exactly the stem plus .png.
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
           QString::number(index + 1), QStringLiteral("-l"), QString::number(index + 1),
           QStringLiteral("-singlefile"), QStringLiteral("-cropbox"),
           QStringLiteral("-hide-annotations"), QStringLiteral("-png"), path, stem});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return {};
  // The PNG is fully loaded here, before the temporary directory is deleted on return.
  return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

qint64 mismatches(const QImage& a, const QImage& b, int tolerance, int radius) {
  if (a.size() != b.size())
    return qint64(std::max(a.width() * a.height(), b.width() * b.height()));
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  // Counts pixels of p with no match in q's window, which is clipped at the image edges. One
  // single neighbour must agree in all three channels; with radius 0 only the same position is
  // tried.
  auto one_way = [&](const QImage& p, const QImage& q) {
    qint64 bad = 0;
    for (int r = 0; r < p.height(); ++r) {
      const uchar* pr = p.constScanLine(r);
      for (int c = 0; c < p.width(); ++c) {
        bool found = false;
        for (int dr = -radius; dr <= radius && !found; ++dr) {
          const int rr = r + dr;
          if (rr < 0 || rr >= q.height())
            continue;
          const uchar* qr = q.constScanLine(rr);
          for (int dc = -radius; dc <= radius && !found; ++dc) {
            const int cc = c + dc;
            if (cc < 0 || cc >= q.width())
              continue;
            found = std::abs(pr[3 * c] - qr[3 * cc]) <= tolerance &&
                    std::abs(pr[3 * c + 1] - qr[3 * cc + 1]) <= tolerance &&
                    std::abs(pr[3 * c + 2] - qr[3 * cc + 2]) <= tolerance;
          }
        }
        bad += found ? 0 : 1;
      }
    }
    return bad;
  };
  // Both directions are needed: a thin line found only in x fails from x to y, while y's white
  // pixels still find white beside the line. A pixel can count in each direction, so the sum may
  // reach twice the area.
  return one_way(x, y) + one_way(y, x);
}

LooseDiff compare_loose(const QImage& a, const QImage& b) {
  LooseDiff d;
  d.same_size = a.size() == b.size();
  // The counters stay zero here, so same_size must be checked before they are trusted.
  if (!d.same_size)
    return d;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  const int w = x.width(), h = x.height();
  auto ink_mask = [&](const QImage& img) {
    std::vector<char> m(size_t(w) * h);
    for (int r = 0; r < h; ++r) {
      const uchar* row = img.constScanLine(r);
      // The darkest channel decides: pure red has a minimum of 0 and is ink, grey 190 (65 below
      // white) is ink, grey 200 (55 below) is not.
      for (int c = 0; c < w; ++c)
        m[size_t(r) * w + c] = (255 - std::min({row[3 * c], row[3 * c + 1], row[3 * c + 2]})) > 64;
    }
    return m;
  };
  const std::vector<char> mx = ink_mask(x), my = ink_mask(y);
  auto near_ink = [&](const std::vector<char>& m, int r, int c) {
    for (int rr = std::max(0, r - 2); rr <= std::min(h - 1, r + 2); ++rr)
      for (int cc = std::max(0, c - 2); cc <= std::min(w - 1, c + 2); ++cc)
        if (m[size_t(rr) * w + cc])
          return true;
    return false;
  };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (mx[size_t(r) * w + c] && !near_ink(my, r, c))
        ++d.ink_bad;
      if (my[size_t(r) * w + c] && !near_ink(mx, r, c))
        ++d.ink_bad;
    }
  d.pixels = qint64(w) * h;
  // Only whole blocks are compared. A width of 100 gives 6 blocks, leaving the last 4 columns to
  // the ink check alone; an image under 16 pixels in either direction has no blocks.
  constexpr int B = 16;
  for (int br = 0; br + B <= h; br += B)
    for (int bc = 0; bc + B <= w; bc += B) {
      double sx[3] = {0, 0, 0}, sy[3] = {0, 0, 0};
      for (int r = br; r < br + B; ++r) {
        const uchar* rx = x.constScanLine(r);
        const uchar* ry = y.constScanLine(r);
        for (int c = bc; c < bc + B; ++c)
          for (int k = 0; k < 3; ++k) {
            sx[k] += rx[3 * c + k];
            sy[k] += ry[3 * c + k];
          }
      }
      bool bad = false;
      for (int k = 0; k < 3; ++k)
        bad = bad || std::abs(sx[k] - sy[k]) / (B * B) > 40;
      d.blocks_bad += bad ? 1 : 0;
      ++d.blocks;
    }
  return d;
}

Parsed parse(const QByteArray& bytes, const QString& password) {
  Parsed p;
  p.bytes = bytes;
  p.pdf = std::make_unique<QPDF>();
  p.pdf->setSuppressWarnings(true);
  const QByteArray pw = password.toUtf8();
  // qpdf keeps reading from this buffer after the call, so it gets the data of the copy stored in
  // p. Moving p does not relocate that data. Damaged input or a wrong password throws.
  p.pdf->processMemoryFile("test", p.bytes.constData(), static_cast<size_t>(p.bytes.size()),
                           pw.constData());
  return p;
}

QByteArray stream_text(QPDFObjectHandle stream) {
  // Decodes general-purpose filters such as Flate; a stream with a filter outside that level, such
  // as DCT, throws.
  std::shared_ptr<Buffer> b = stream.getStreamData(qpdf_dl_generalized);
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()),
                    static_cast<qsizetype>(b->getSize()));
}

QList<double> rect(QPDFObjectHandle array) {
  QList<double> out;
  if (!array.isRectangle())
    return out;
  for (int i = 0; i < 4; ++i)
    out.append(array.getArrayItem(i).getNumericValue());
  return out;
}

CliResult run_cli(const QStringList& args, int timeout_ms) {
  CliResult r;
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), args);
  if (!p.waitForFinished(timeout_ms)) {
    r.timed_out = true;
    p.kill();
    p.waitForFinished(5000);
  }
  // Killing the process also makes Qt report CrashExit, so a time-out is excluded here. The exit
  // code means something only when neither flag is set.
  r.crashed = p.exitStatus() == QProcess::CrashExit && !r.timed_out;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString temp_dir() {
  // Each directory is deleted with its QTemporaryDir, so the static vector keeps them alive after
  // the call. It has no lock, so calls must not overlap between threads.
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs; // removed at exit
  dirs.push_back(std::make_unique<QTemporaryDir>());
  return dirs.back()->path();
}

} // namespace doccore_test
