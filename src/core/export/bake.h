// core/export/ turns the overlay records into PDF: the bake and its layers (bake*.h), what
// is done with a baked copy (bake_output.h), and pdfcanvas/, our PDF drawing canvas with
// embedded TrueType subsets.
//
// The export: every page's overlay records drawn into a copy of the working document.
//
// Records are in page points with the origin at the top-left and y downwards; the bake flips
// y to PDF space (y' = H - y) where it draws. Each page that has overlays gets one layer
// drawn with the PDF canvas, laid over the page as a Form XObject after the page's own
// content has been wrapped in q ... Q; highlights are drawn first, under the other records,
// as the editor stacks them. All layers share one subset per font (pdfcanvas/font_book.h). The page
// models and the working copy are never changed by a bake.
//
// GUI thread (or any one thread: nothing here is shared but the font registry, which is
// thread-safe). Failures outside the drawing of a single record are exceptions
// (MorvenaError and its kinds); a record that cannot be drawn becomes a warning.
#pragma once

#include "core/project/asset_map.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PdfDocument;

// Draws the overlays of every page of `doc` into a fresh copy of its working copy and writes
// the result to `output_path` (whole or not at all). Returns the warnings in the order they
// arose, page by page; an empty list is a clean export. Records of type "field" are not
// drawn: after the drawing they become real form fields (forms::add_fields). `form` is the
// form mode: true keeps the fields fillable, false flattens every field, new and the
// document's own (forms::flatten_fields), so that no fillable field remains.
// Throws MorvenaError (QpdfError for qpdf's failures) when the document cannot be copied,
// a layer cannot be laid, a field record has an unknown type ("tipo di campo sconosciuto:
// 'x'"; nothing is written) or the file cannot be written.
QStringList bake_pdf(const PdfDocument& doc, const QString& output_path, const AssetMap& assets,
                     bool form = true);

// The same bake, answered as the bytes of the result. `warnings` (optional) receives them.
QByteArray bake_bytes(const PdfDocument& doc, const AssetMap& assets, bool form = true,
                      QStringList* warnings = nullptr);

// The baked copy other actions start from (printing, page images, compression, protection,
// signing): a bake in fillable form mode, kept in memory (no temporary file). Warnings are
// dropped (logged with warn). Throws like bake_pdf.
QByteArray baked_copy(const PdfDocument& doc, const AssetMap& assets);

// Page index (0-based) -> that page's field records (type "field") in record order, only
// for pages that have at least one. Empty when the document has no new fields.
QMap<int, QVariantList> fields_per_page(const PdfDocument& doc);

// Registers the file of a font key with the canvas's font registry once per process, under
// the file's own name (pdfcanvas::font_registration_name), and returns it. Throws MorvenaError
// when the catalogue has no file for it or the file cannot be parsed.
QString rl_font(const QString& font_key);

// Lines of a text box: paragraphs at "\n", words at single spaces, a line broken before the
// word that would make it wider than `width` (text_length at `size`). Runs of spaces count
// as one, spaces at the ends of a line are dropped, a word wider than `width` stands alone
// and is never split. At least one line. Throws like text_length.
QStringList wrap(const QString& text, const QString& font_key, double size, double width);
