// The fonts that draw the characters a catalogue font lacks, in the order the system's font
// configuration gives them (fontconfig on Linux, the families Qt tries on Windows). The
// editor and the export take the same file for the same character, so a character drawn by
// a fallback on screen is drawn, and embedded, the same way in the PDF.
#pragma once

#include <QString>
#include <QStringList>

// Files of the installed fonts to try, best first, for a character missing from the font of
// `font_key` (its family, weight and slant lead the system's ordering). Only fonts the PDF
// canvas can embed are listed: TrueType outlines, the first face of the file. `language` is
// an ISO 639 code ("he", "ar", "zh") that the system uses to prefer a script's fonts, or
// empty. The result is computed once per key and language and kept for the whole run.
// Thread-safe; never throws (an empty list when the system offers nothing).
QStringList fallback_font_files(const QString& font_key, const QString& language);

// Those of fallback_font_files(font_key, language) whose character map has `code_point`, in
// the same order, found from the system's records without opening any file. Thread-safe;
// never throws.
QStringList fallback_font_files_with(const QString& font_key, const QString& language,
                                     char32_t code_point);

// The first of fallback_font_files_with(...), or an empty string when no font has it.
QString fallback_font_for(const QString& font_key, const QString& language, char32_t code_point);
