// morvena-cli ocr: an invisible, searchable text layer over the scanned pages of a PDF.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/doc_backend.h"
#include "core/platform/errors.h"
#include "core/tools/ocr.h"
#include "core/tools/tesseract.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added. Failed leaves it
// by break and shares the last return with values outside the enumeration.
const char* outcome_text(OcrPageOutcome o) {
  switch (o) {
  case OcrPageOutcome::Done:
    return "text layer added";
  case OcrPageOutcome::HasText:
    return "skipped (has text)";
  case OcrPageOutcome::NoWords:
    return "skipped (no words recognised)";
  case OcrPageOutcome::Failed:
    break;
  }
  return "skipped (tesseract failed, see the error log)";
}

// Checks go from cheap to costly: arguments first, then the document and its pages, then the
// Tesseract program, and last the language data, which may have to be downloaded. OUT is written
// only after recognition has finished and its result has been checked.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--lang"),
                                           QStringLiteral("--jobs"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const int jobs = args.integer(QStringLiteral("--jobs"), 0);
  if (jobs < 0)
    throw cli::UsageError(QStringLiteral("--jobs must be 0 (one per core) or more"));
  OcrOptions options;
  options.languages = args.value(QStringLiteral("--lang"), QStringLiteral("ita+eng"));
  // An ArgumentError from language_codes is turned into a UsageError, so a malformed --lang is
  // reported as a command line mistake, just like an empty one, before the PDF is opened.
  try {
    if (language_codes(options.languages).isEmpty())
      throw cli::UsageError(QStringLiteral("--lang names no language"));
  } catch (const ArgumentError& e) {
    throw cli::UsageError(e.message());
  }
  options.jobs = jobs;

  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // Covers all pages before any recognition starts, so a page that is refused late in the document
  // does not cost the work on the earlier ones.
  for (int i = 0; i < doc.page_count(); ++i)
    doc.require_page_within_decode_budget(i); // every page is drawn whole by PDFium
  const std::optional<QString> exe = find_tesseract();
  // The text may hold line breaks; they become spaces to keep the error on one line.
  if (!exe)
    throw MorvenaError(tesseract_not_found_text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
  options.tesseract = *exe;
  // Needs the program found above, and its result tells the OCR which data folder to use.
  options.data_dir = ensure_languages(*exe, options.languages);
  options.progress = [](const OcrProgress& p) {
    // A negative page belongs to no page and prints nothing. Page 0 of 12 with 57 words prints
    // "page 1/12: text layer added, 57 words"; the word count is given only for Done.
    if (p.page >= 0) {
      const QByteArray line = QStringLiteral("page %1/%2:").arg(p.page + 1).arg(p.total).toUtf8() +
                              ' ' + outcome_text(p.outcome) +
                              (p.outcome == OcrPageOutcome::Done
                                   ? QByteArray(", ") + QByteArray::number(p.word_count) + " words"
                                   : QByteArray()) +
                              '\n';
      // Progress goes to stderr because stdout carries the JSON result; the flush shows each line
      // at once even when stderr is redirected.
      std::fputs(line.constData(), stderr);
      std::fflush(stderr);
    }
    return true;
  };
  // Works on bytes taken from doc, which stays open because protect_like_source needs it
  // afterwards.
  const OcrResult result = ocr_document(doc.tobytes(), options);
  // Stands before the write so that a result failing this check does not replace an existing OUT.
  cli::require_pdf_pages(result.bytes);
  // A protected input stays protected as it was: same passwords, same permissions.
  write_file_atomic(out, doc.protect_like_source(result.bytes));
  QJsonArray skipped;
  // The result counts pages from 0, the output from 1: [0, 4] is printed as [1, 5].
  for (int page : result.skipped)
    skipped.append(page + 1);
  cli::print_json(QJsonObject{{"pages_done", result.pages_done}, {"skipped", skipped}});
  return 0;
}

const cli::CliRegistration
    reg("ocr", "add a searchable, invisible text layer to scanned pages (Tesseract)",
        "usage: morvena-cli ocr IN.pdf -o OUT.pdf [--lang ita+eng] [--jobs N] [--password PW]\n"
        "Pages with fewer than 25 characters of text are rendered at 300 dpi, read by\n"
        "Tesseract (one process per page, N at a time; 0 or none: one per core) and given an\n"
        "invisible text layer; their pixels do not change. Missing language data is\n"
        "downloaded into the data folder's \"tessdata\". Prints {\"pages_done\": N,\n"
        "\"skipped\": [1-based pages left without a layer]}; one progress line per page on\n"
        "stderr.",
        &run);

} // namespace
