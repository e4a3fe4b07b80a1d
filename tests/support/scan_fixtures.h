// Scanned pages built in the test: lines of known text drawn with the PDF canvas, rendered
// at 300 dpi and put back as image-only pages of the same size, so that where each word was
// drawn is known exactly.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace fixtures {

struct ScanPage {
  QStringList lines; // drawn from the top-left margin, one per line
  double font_size = 16;
  double width = 420;
  double height = 300;
};

// A PDF whose pages carry the lines as real text (DEFAULT_FONT, black).
QByteArray text_pages_pdf(const QList<ScanPage>& pages);
// The same pages rasterised at 300 dpi: each page is one image and carries no text.
QByteArray scanned_pdf(const QList<ScanPage>& pages);

} // namespace fixtures
