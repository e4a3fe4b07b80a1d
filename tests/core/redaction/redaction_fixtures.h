// Pages to redact, built in the test, and the other readers the redaction is checked with:
// poppler (pdftotext, pdftoppm, pdfimages), mutool and pypdf.
#pragma once

#include "core/redaction/redact.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace redact_fixtures {

// --- pages ---------------------------------------------------------------------------------

// Lines of Helvetica (no /Widths: the standard font) at 11 pt, on a 612 × 792 page, the first
// baseline at 720 and 20 points apart, each line its own Tj.
QByteArray helvetica_page(const QStringList& lines);
// The same lines drawn by our PDF canvas: an embedded TrueType subset (Type0, Identity-H,
// /W widths), each line one text object.
QByteArray embedded_font_page(const QStringList& lines);
// A form XObject of text ("Riservato: codice segreto 4242") drawn on pages 1 and 2 (the same
// object), placed with its /Matrix at (72, 600), plus one line of page text.
QByteArray shared_form_pages();
// A scanned page (the lines rasterised into one image) with an invisible text layer of the
// same words where they were drawn, as OCR lays it.
QByteArray ocr_page(const QStringList& lines);
// A 300 × 300 page: a 60 × 60 RGB image at (40, 40)–(240, 240) PDF space with a soft mask, a
// blue square path at (200, 20)–(230, 50), a logo of three subpaths in one path at
// (20, 250)–(110, 280), a long stroked line across the page at y = 150, and an inline
// 4 × 4 grey image at (250, 250)–(290, 290).
QByteArray image_and_vector_page();

// --- readers -------------------------------------------------------------------------------

struct ReaderWord {
  QString text;
  QRectF box; // points, top-left, y down
};

// pdftotext -bbox of one page (1-based).
QList<ReaderWord> poppler_words(const QString& path, int page);
// The whole text as pdftotext, mutool draw -F txt and pypdf read it.
QString poppler_text(const QString& path);
QString mutool_text(const QString& path);
QString pypdf_text(const QString& path);
// Page (1-based) rendered by pdftoppm at 72 dpi, and by PDFium at one pixel per point.
QImage poppler_render(const QString& path, int page);
QImage pdfium_render(const QByteArray& pdf, int page);
// The images pdfimages extracts (as PNG), in its order.
QList<QImage> poppler_images(const QString& path);

// Pixels outside the marks of one page grown by `margin` points (both renders at one pixel per
// point) for which no pixel next to them in the other render is within `tolerance` in every
// channel: readers put glyph origins on whole pixels or on a few steps of one, so a kept glyph
// may move by a step when the text before it is written anew (its anti-aliasing changes).
int changed_pixels_outside(const QImage& before, const QImage& after,
                           const QList<redaction::Mark>& marks, int page, double margin = 2,
                           int tolerance = 100);

} // namespace redact_fixtures
