// ui/print/ prints documents on paper: the pages of a PDF held in memory, drawn by the
// engine's renderer onto a QPrinter that the print dialog has set up.
#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

class QPrinter;

// The 0-based pages to send, in order, for the printer's settings: the range (all pages,
// from-to, or `selection` for a selection; a range past the end is cut to the document), the
// page order, and the copies when the printer does not make them itself (collated or each
// page repeated). Empty when nothing is left to print.
QList<int> print_sequence(const QPrinter& printer, int page_count, const QList<int>& selection);

// The highest resolution pages are rendered at: a printer announcing more gets the picture
// scaled up by the paint engine, which keeps a page's image to about 100 MB.
inline constexpr int MAX_PRINT_DPI = 600;

// How a page meets the paper: shrunk to the printable area only when larger (the default),
// scaled up or down to fill it, or at its actual size (a larger page is cut at the edges).
enum class PrintScaling { ShrinkOversize, Fit, Actual };

struct PrintOutcome {
  int pages = 0;          // pages painted
  bool cancelled = false; // `progress` asked to stop: the job was aborted
};

// Paints the pages of `sequence` onto `printer`, each rendered by the engine at the
// printer's resolution (at most MAX_PRINT_DPI), kept to its proportions, scaled as `scaling`
// says and centred; the paper turns to the page's orientation. The
// job is handed to the printing system when painting ends (for the system's printers that is
// where the wait for the spooler is, so call this off the GUI thread). `progress` (may be
// empty) gets (pages done, total) before each page and answers whether to go on; false
// aborts the job. Use the printer from one thread at a time; PDFium runs under its lock.
// Throws PdfiumError when the PDF cannot be opened or a page rendered, MorvenaError when the
// printer refuses to start or to take a page; the job is aborted then.
PrintOutcome print_pdf_pages(const QByteArray& pdf, QPrinter& printer, const QList<int>& sequence,
                             const std::function<bool(int done, int total)>& progress = {},
                             PrintScaling scaling = PrintScaling::ShrinkOversize);
