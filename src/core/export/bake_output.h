// What the export, image-export and print actions do with a baked copy once they have it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

// Page `index` (0-based) of a PDF rendered by the engine's renderer at `scale` (pixels per
// point) over white, forms drawn, as RGB888. Opens the document for this call only. Throws
// PdfiumError (PasswordError for a protected file) or ArgumentError for a bad index.
QImage render_pdf_page(const QByteArray& pdf, int index, double scale);

// Writes every page of `pdf` as an image in `folder`, named base + `page_word` + the 1-based
// page number with at least three digits + "." + the extension "png" for `format` "PNG" and "jpg"
// otherwise (JPEG at JPEG_QUALITY, PNG through encode_png: zlib's fastest level), rendered at
// dpi / 72. Only the file-name part of `base` is used. Pages are drawn one after the other on
// the calling thread while `jobs` worker threads (0: default_job_count()) encode and write the
// ones before. `progress` (may be empty) is called on the calling thread with (pages started,
// page count) before each page and once at the end; returning false stops before the next page
// (the pages under way are still written). Returns the number of images written. One render
// document (get_render_doc_class) serves the loop and is closed in every path. Call on the GUI
// thread (or any one thread). Throws PdfiumError when the PDF cannot be opened, MorvenaError
// when an image cannot be saved or dpi is not positive; after a failure in any page none of
// the images written by this call is left (a stop through `progress` keeps them).
inline constexpr int JPEG_QUALITY = 92;
int export_page_images(const QByteArray& pdf, const QString& folder, const QString& base,
                       const QString& format, double dpi,
                       const std::function<bool(int done, int total)>& progress = {},
                       const QString& page_word = QStringLiteral("_pagina_"), int jobs = 0);

// Writes a baked copy for printing to a new file "morvena_stampa_XXXXXX.pdf" in the system's
// temporary folder and returns its path. The file is kept: the printing system reads it
// after the call. Throws MorvenaError when it cannot be written.
QString write_print_file(const QByteArray& pdf);
