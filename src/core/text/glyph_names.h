// Glyph names and the simple encodings of PDF fonts, enough to read the Latin text of
// documents whose fonts carry no /ToUnicode map and to find a character's code again.
//
// Plain tables; any thread, never throws.
#pragma once

#include <QString>
#include <optional>

namespace text_edit {

// The text a glyph name stands for: the common Latin names (letters, digits, punctuation, the
// Latin-1 and Windows accents, the f-ligatures as their letters), "uniXXXX" and "uXXXX[XX]".
// Empty for a name it does not know, and for variants ("a.sc"), which draw another shape.
QString glyph_name_text(const QString& name);

// The glyph name of a character in the table above ("a" for U+0061); empty when unknown.
QString glyph_name_of(char32_t c);

// The character code `code` stands for in the named simple encoding ("WinAnsiEncoding",
// "MacRomanEncoding", "StandardEncoding"); nullopt for codes it leaves unused or other names.
std::optional<char32_t> encoding_char(const QString& encoding, unsigned code);

} // namespace text_edit
