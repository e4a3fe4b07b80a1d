// The characters a font program's own character map covers, read with HarfBuzz. Any thread.
#pragma once

#include <QByteArray>
#include <vector>

// The code points `program` (TrueType or OpenType bytes, the first face) maps to glyphs,
// ascending and each once; empty when it does not open. Never throws.
std::vector<char32_t> font_program_code_points(const QByteArray& program);
