// Helpers for the document-core tests: page images from PDFium and from pdftoppm, an
// image comparison that forgives antialiasing, qpdf inspection and CLI runs.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace doccore_test {

// Page `index` of `pdf` rendered by PDFium at `dpi` (white background; annotations only
// when asked), as RGB888; the size is rounded up like pdftoppm's. Holds PDFIUM_LOCK for
// every PDFium call.
QImage render_pdfium(const QByteArray& pdf, int index, int dpi, bool annotations = false);

// Page `index` (0-based) of the file rendered by pdftoppm at `dpi`, honouring its /Rotate
// and CropBox, annotations hidden; a null image when pdftoppm fails.
QImage render_pdftoppm(const QString& path, int index, int dpi);

// Pixels of `a` that differ from every pixel of `b` within `radius` pixels by more than
// `tolerance` in some channel (and the same from b to a). Images of different sizes
// count every pixel as a mismatch.
qint64 mismatches(const QImage& a, const QImage& b, int tolerance, int radius);

// Comparison of two renderers' images that forgives antialiasing and glyph rasterizing:
// `ink_bad` counts pixels that carry ink (some channel more than 64 below white) in one
// image with no ink within 2 pixels in the other (both ways); `blocks_bad` counts 16×16
// blocks whose mean colour differs by more than 40 in some channel.
struct LooseDiff {
  bool same_size = false;
  qint64 ink_bad = 0;
  qint64 pixels = 0;
  int blocks_bad = 0;
  int blocks = 0;
};
LooseDiff compare_loose(const QImage& a, const QImage& b);

// A QPDF over bytes that stay alive with it (no normalization).
struct Parsed {
  QByteArray bytes;
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFObjectHandle> pages() const { return pdf->getAllPages(); }
};
Parsed parse(const QByteArray& bytes, const QString& password = {});

// The decoded data of a stream as text.
QByteArray stream_text(QPDFObjectHandle stream);
// A rectangle array as four doubles (empty when unreadable).
QList<double> rect(QPDFObjectHandle array);

struct CliResult {
  int code = -1;
  bool crashed = false;
  bool timed_out = false;
  QString out;
  QString err;
};
// Runs morvena-cli with a time limit; a crash or time-out is reported, never fatal.
CliResult run_cli(const QStringList& args, int timeout_ms = 60000);

// A fresh temporary directory for one test (removed when the process ends).
QString temp_dir();

} // namespace doccore_test
