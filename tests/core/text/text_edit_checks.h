// Helpers of the existing-text tests: fixtures with an embedded TrueType subset, and checks
// made with readers others wrote (poppler's pdftotext and pdftoppm, qpdf) and with PDFium.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace text_edit_checks {

struct Line {
  double x = 0, y = 0; // baseline start, PDF space
  QString text;
  double size = 12;
};

// A one-page PDF (w x h) whose lines are drawn in the default catalogue font, embedded as a
// subset of exactly the characters used; one text object per line.
QByteArray subset_pdf(const QList<Line>& lines, double w = 300, double h = 400);

// pdftotext's words of one page (1-based), in reading order.
QStringList poppler_words(const QByteArray& pdf, int page = 1);
// qpdf --check's exit code (0: accepted).
int qpdf_check(const QByteArray& pdf);

// The page at 1 px/pt: through PDFium, and through pdftoppm.
QImage pdfium_page(const QByteArray& pdf, int page = 0);
QImage poppler_page(const QByteArray& pdf, int page = 1);
// The share of pixels (0–1) that differ by more than 32 in any channel, outside `excluded`
// (page points from the top-left corner, grown by 2 points). Images of different sizes: 1.
double differing_outside(const QImage& a, const QImage& b, const QList<QRectF>& excluded);

// The words in `after` and not in `before` and the other way round (multisets).
QStringList words_added(const QStringList& before, const QStringList& after);

} // namespace text_edit_checks
