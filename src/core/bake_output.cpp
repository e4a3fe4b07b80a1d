/*
 * Renders pages of a PDF held in memory, either one page to a QImage or the whole document to
 * numbered image files, and writes PDF bytes to a temporary file for printing. Both image paths
 * meet in render_locked, which needs PDFIUM_LOCK held and draws form fields only if the document's
 * forms were set up before. The single render keeps the lock for its whole call; the export takes
 * it page by page, so that encoding and disk writes happen outside it.
 */
#include "core/bake_output.h"

#include "core/errors.h"
#include "core/pdfium_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

namespace {

// A page of an open document at the scale; the caller holds PDFIUM_LOCK.
QImage render_locked(PdfiumDocument& doc, int index, double scale) {
  if (index < 0 || index >= FPDF_GetPageCount(doc.get()))
    throw ArgumentError(QStringLiteral("pagina fuori intervallo: %1").arg(index + 1));
  PageHandle page(FPDF_LoadPage(doc.get(), index));
  if (!page)
    throw PdfiumError(QStringLiteral("pagina %1 non leggibile").arg(index + 1));
  // The scale is in pixels per point: at 150 dpi it is 150 / 72, and a width of 595 points becomes
  // 1240 pixels. The lower limit of 1 keeps a tiny page from asking for an empty image.
  const int w = std::max(1, int(std::lround(FPDF_GetPageWidthF(page.get()) * scale)));
  const int h = std::max(1, int(std::lround(FPDF_GetPageHeightF(page.get()) * scale)));
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull())
    throw MorvenaError(QStringLiteral("immagine troppo grande (%1×%2)").arg(w).arg(h));
  // PDFium's BGRx on a little-endian machine is Qt's RGB32 layout.
  BitmapHandle bmp(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRx, image.bits(),
                                       int(image.bytesPerLine())));
  if (!bmp)
    throw PdfiumError(QStringLiteral("bitmap non creata"));
  // A new QImage holds uninitialised pixels, so the white paper is painted first and shows
  // wherever the page draws nothing.
  FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bmp.get(), page.get(), 0, 0, w, h, 0, FPDF_ANNOT);
  // Form fields are a second pass with the same geometry. The form environment must be told of the
  // page before drawing, and again before the handle closes it.
  if (doc.form()) {
    FORM_OnAfterLoadPage(page.get(), doc.form());
    FPDF_FFLDraw(doc.form(), bmp.get(), page.get(), 0, 0, w, h, 0, FPDF_ANNOT);
    FORM_OnBeforeClosePage(page.get(), doc.form());
  }
  return image;
}

// Pads the 1-based number to three digits so that names sort in page order: index 6 gives
// "_pagina_007", while page 1000 simply takes four digits.
QString image_file_name(const QString& base, int index, const QString& extension) {
  return base + QStringLiteral("_pagina_") +
         QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0')) + QLatin1Char('.') +
         extension;
}

} // namespace

QImage render_pdf_page(const QByteArray& pdf, int index, double scale) {
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(pdf);
  doc.init_forms();
  QImage image = render_locked(doc, index, scale);
  doc.close();
  return image;
}

int export_page_images(const QByteArray& pdf, const QString& folder, const QString& base,
                       const QString& format, double dpi,
                       const std::function<bool(int, int)>& progress) {
  // Written as a negation so that NaN is refused too; infinity is caught by the second test.
  if (!(dpi > 0) || !std::isfinite(dpi))
    throw ArgumentError(QStringLiteral("risoluzione non valida"));
  // Letter case does not matter for PNG, and whatever else is asked for is written as JPEG.
  const bool png = format.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0;
  const QString extension = png ? QStringLiteral("png") : QStringLiteral("jpg");
  // The base names files inside `folder`; a path in it must not lead elsewhere.
  const QString name_base = QFileInfo(base).fileName();
  const QDir dir(folder);
  PdfiumDocument doc(pdf);
  doc.init_forms();
  int count = 0;
  int total = 0;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    total = FPDF_GetPageCount(doc.get());
  }
  for (int i = 0; i < total; ++i) {
    // A false answer stops the export before page i is rendered; files already written stay, and
    // the returned count covers them.
    if (progress && !progress(i, total))
      break;
    QImage image;
    {
      PdfiumGuard lock(PDFIUM_LOCK);
      image = render_locked(doc, i, dpi / 72.0);
    }
    const QString path = dir.filePath(image_file_name(name_base, i, extension));
    // 92 is the JPEG quality; -1 leaves PNG at Qt's default.
    if (!image.save(path, png ? "PNG" : "JPEG", png ? -1 : 92))
      throw MorvenaError(QStringLiteral("impossibile scrivere %1").arg(path));
    ++count;
  }
  if (progress)
    progress(total, total);
  return count;
}

QString write_print_file(const QByteArray& pdf) {
  QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/morvena_stampa_XXXXXX.pdf"));
  // The path is returned and the file must outlive this object, so deleting it falls to the
  // caller.
  tmp.setAutoRemove(false);
  if (!tmp.open())
    throw MorvenaError(QStringLiteral("impossibile creare il file di stampa"));
  // A short write or a failed flush removes the half-written file by hand, as automatic removal is
  // off.
  if (tmp.write(pdf) != pdf.size() || !tmp.flush()) {
    tmp.remove();
    throw MorvenaError(QStringLiteral("impossibile scrivere %1").arg(tmp.fileName()));
  }
  return tmp.fileName();
}
