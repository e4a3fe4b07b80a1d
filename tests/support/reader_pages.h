// A page as three readers draw it (PDFium, poppler's pdftoppm, mupdf's mutool draw), and how
// alike two pictures are: the checks that what we wrote shows the same everywhere.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <vector>

namespace fixtures {

struct ReaderPage {
  QString reader; // "PDFium", "poppler", "mupdf"
  QImage image;   // grey, `scale` pixels per point; null when the reader failed
};

// Page `index` (0-based) of `pdf` at `scale` pixels per point, grey, drawn by each reader in
// turn. A missing program fails the running test, naming its package (required_tools.h).
QImage pdfium_page_image(const QByteArray& pdf, int index, double scale);
QImage poppler_page_image(const QByteArray& pdf, int index, double scale);
QImage mupdf_page_image(const QByteArray& pdf, int index, double scale);
std::vector<ReaderPage> page_in_every_reader(const QByteArray& pdf, int index, double scale);

// The pixels of a PDF rectangle ([x0 y0 x1 y1], y up) on a page of `page_height` points.
QRect pixel_rect(const QVariantList& pdf_rect, double page_height, double scale);

// How alike the ink of two grey pictures of one size is: the share of the dark pixels of
// either (grey < 128) that have a dark pixel of the other within `tolerance` pixels (glyph
// edges fall a pixel apart between rasterizers). 1 when neither has ink.
struct InkComparison {
  int ink_a = 0, ink_b = 0, unmatched = 0;
  double similarity() const {
    return ink_a + ink_b == 0 ? 1.0 : 1.0 - double(unmatched) / double(ink_a + ink_b);
  }
};
InkComparison compare_ink(const QImage& a, const QImage& b, int tolerance = 1);

// Field name -> /V as text, as pypdf reads the file's form.
QJsonObject pypdf_field_values(const QByteArray& pdf);

// pdftotext's text of the whole file (UTF-8, reading order, no layout).
QString pdftotext_of(const QByteArray& pdf);

} // namespace fixtures
