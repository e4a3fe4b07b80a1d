// The last look at a PDF the program is about to write, so that a file that would not open,
// has lost pages or has pages a reader can no longer show is refused instead of being
// reported as written. Cheap by design: qpdf opens the bytes and counts the pages; PDFium is
// asked only about the pages the caller names (those that loaded in a repaired input).
//
// Any thread (PDFium under PDFIUM_LOCK). Failures are MorvenaError.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A PDF without pages is never written: readers refuse it (poppler, PDFium) or show nothing.
// Throws MorvenaError "il documento non ha pagine" when `count` is 0.
void require_pages(int count);

// The number of pages of `bytes` as qpdf reads them (with `password` when it is protected).
// Throws MorvenaError "il file scritto non si apre: …" when qpdf cannot open it.
int pdf_page_count(const QByteArray& bytes, const QString& password = {});

// For every page of `bytes`, whether PDFium loads it. Throws MorvenaError when PDFium cannot
// open the document at all.
QList<bool> pdfium_loadable_pages(const QByteArray& bytes, const QString& password = {});

// pdfium_loadable_pages for the file at `path`, which PDFium reads in pieces.
QList<bool> pdfium_loadable_pages_in_file(const QString& path, const QString& password = {});

// Checks the PDF `bytes` before it is written: it opens (qpdf, with `password` when it is
// protected), has exactly `expected_pages` pages and every page index (0-based) listed in
// `must_load` loads in PDFium. Throws MorvenaError with the reason otherwise: "il documento
// non ha pagine" for none (whatever was expected), "il file
// scritto non si apre: …", "il file scritto ha N pagine invece di M", "la pagina N del file
// scritto non si carica più" (1-based).
void verify_output(const QByteArray& bytes, int expected_pages, const QList<int>& must_load = {},
                   const QString& password = {});

// verify_output for a PDF already written to the file at `path` (a StreamedOutput's staging
// file), which qpdf and PDFium read in pieces: no copy of it is held in memory.
void verify_output_file(const QString& path, int expected_pages, const QList<int>& must_load = {},
                        const QString& password = {});
