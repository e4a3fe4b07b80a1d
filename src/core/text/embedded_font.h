// Fonts for rewritten text: the catalogue key nearest to a font name stored in a PDF, and
// whether the document's own embedded program can really draw a new text.
//
// Embedded fonts are subsets: their character map usually survives subsetting while the
// glyphs of characters the producer did not use are emptied, so a character counts as
// drawable only when the map gives it a glyph whose advance is positive. Some subsets,
// loaded back into PDFium, also lay spaces out with no width; a small write test catches
// those. Parsed metrics and write-test results are cached for the whole process, keyed by
// the program's length and first bytes (two different programs that agree on both share an
// entry); the caches are guarded and never emptied.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace text_edit {

// Base font names (the stored name after its subset prefix) → TrueType programs.
using EmbeddedFonts = QHash<QString, QByteArray>;

// The stored name without its subset prefix (the part after the last "+").
QString base_font_name(const QString& stored_name);

// The catalogue key nearest to a stored font name: style read from the name ("bold", "bd",
// "heavy", "black"; "italic", "oblique"), family from the first known needle (times, serif,
// courier, mono, calibri, segoe, arial, helvetica) whose family is in the catalogue, else the
// default font; then the nearest variant of that family. Never throws.
QString resolve_font_key(const QString& stored_name);

// Whether every character of `text` except CR, LF and TAB has a glyph with a positive
// advance in the program. False for empty or unparsable bytes. Uses no PDFium; any thread.
bool subset_covers(const QByteArray& font_bytes, const QString& text);

// Whether PDFium, given the program as a CID TrueType font, lays "i i" out with a real space.
// Takes PDFIUM_LOCK. Any failure gives false.
bool embedded_writes_ok(const QByteArray& font_bytes);

// The program of `stored_name`'s base name in `fonts` when it covers all of `text` and passes
// the write test; nullopt otherwise (also when either is missing, or on any failure).
std::optional<QByteArray> usable_embedded(const EmbeddedFonts& fonts, const QString& stored_name,
                                          const QString& text);

} // namespace text_edit
