// The OCR text layer: scanned pages made searchable and selectable without changing a pixel.
//
// Each page with fewer than OCR_SKIP_IF_CHARS characters of text is rendered with PDFium,
// read by Tesseract (tesseract.h) and given an invisible text layer (render mode 3) laid
// over its content, one word stretched over each box Tesseract found. Pages are recognised
// in parallel, one Tesseract process per page on a pool of worker threads; PDFium is used
// only under PDFIUM_LOCK, which is released while Tesseract runs. qpdf and the callback stay
// on the calling thread.
#pragma once

#include "core/tools/tesseract.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A page with at least this many characters of text is not processed.
inline constexpr int OCR_SKIP_IF_CHARS = 25;

// What became of one page.
enum class OcrPageOutcome { Done, HasText, NoWords, Failed };

// One report to the progress callback: `page` (0-based) has just been settled with
// `outcome`, `settled` pages of `total` are settled so far. The first report of a run has
// page -1 and settled 0.
struct OcrProgress {
  int page = -1;
  OcrPageOutcome outcome = OcrPageOutcome::Done;
  int word_count = 0;
  int settled = 0;
  int total = 0;
};

struct OcrOptions {
  QString languages = QStringLiteral("ita+eng");
  int dpi = 300;
  // Worker threads, at most one per core; 0 means one per core.
  int jobs = 0;
  // Called on the calling thread; answering false stops the run: Tesseract processes still
  // running are killed and their pages left alone, the pages already done are kept.
  std::function<bool(const OcrProgress&)> progress;
  // Tesseract's executable (find_tesseract() when empty) and data folder (its own default
  // when none), as ensure_languages answered.
  QString tesseract;
  std::optional<QString> data_dir;
};

struct OcrResult {
  QByteArray bytes;   // the document with its layers (the input unchanged when none)
  int pages_done = 0; // pages that received a layer
  QList<int> skipped; // 0-based pages left without a layer (text, no words, failure)
  bool cancelled = false;
};

// The Tesseract-not-found message of this platform (untranslated).
QString tesseract_not_found_text();

// Runs OCR over `bytes`. Throws MorvenaError with tesseract_not_found_text() when there is
// no Tesseract, PasswordError/PdfiumError/QpdfError when the document cannot be read,
// ArgumentError for a bad language string or resolution. A page Tesseract fails on is
// logged and skipped; a page without words is read again as one block of text.
OcrResult ocr_document(const QByteArray& bytes, const OcrOptions& options = {});

// The invisible text layer of a page of `width` × `height` points as a one-page PDF: one
// text object in render mode 3 with each word at the box height, shaped as text boxes are
// (DEFAULT_FONT, and for characters it lacks the installed fallback that has them, each an
// embedded subset), stretched horizontally to the box width (10 % to 400 %), its baseline at
// 85 % of the box height.
// Any thread. Throws MorvenaError when the font cannot be used.
QByteArray ocr_text_layer(const QList<OcrWord>& words, double width, double height);
