// What kind of face a document's font is, for the catalogue font that stands in for it when
// its own program cannot draw a new text: serif, sans, mono or script, bold and italic, read
// from its name, its program's OS/2 PANOSE numbers, and its descriptor's flags, weight and
// italic angle, in that order of trust. The program's own family and style names come along
// for reporting.
//
// Plain work on values and bytes (FreeType for the program); any thread; never throws.
#pragma once

#include <QByteArray>
#include <QString>

namespace text_edit {

struct FontFacts {
  QString family;     // the program's family name; empty without a readable program
  QString style;      // the program's style name ("Regular", "Bold Italic", …)
  QString font_class; // "serif", "sans", "mono" or "script"
  bool bold = false;
  bool italic = false;
  bool program = false; // an embedded program FreeType reads (Type 3 and missing ones: false)
};

// `stored_name` as the PDF names the font; `flags` the descriptor's /Flags (0 when unknown);
// `weight` 100–900 (0 when unknown); `italic_angle` in degrees; `program` the embedded font
// program (may be empty).
FontFacts font_facts(const QString& stored_name, int flags, int weight, double italic_angle,
                     const QByteArray& program);

// The catalogue key for a face of that class, weight and slant: serif faces get the serif
// family, sans the sans family, mono the monospaced one; script the italic serif (the
// catalogue has no script face). Falls back to the default font's family when the class's
// family is missing.
QString class_font_key(const FontFacts& facts);

} // namespace text_edit
