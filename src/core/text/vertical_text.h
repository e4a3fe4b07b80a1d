// Text written in columns: a composite font whose CMap is vertical (Identity-V, or any CMap
// of writing mode 1) advances each glyph downwards, one column after another from right to
// left. A rewrite of such text is written in columns too, never as a horizontal line across
// the column.
//
// Plain work on bytes through qpdf; any thread, no PDFium. Never throws.
#pragma once

#include <QByteArray>
#include <QString>

namespace text_edit {

// Whether the font page `page_index` of `pdf` names `base_font` (subset prefix kept, as the
// span's rawfont) by writes vertically: its /Encoding is a predefined CMap whose name ends
// in "-V" or an embedded CMap of /WMode 1. False when the page has no such font or the bytes
// do not open.
bool font_writes_vertically(const QByteArray& pdf, int page_index, const QString& base_font);

// The share of an em from a vertical glyph's pen (the top of its column's centre line) down
// to its baseline: the default vertical origin of composite fonts.
constexpr double VERTICAL_ORIGIN_EM = 0.88;

} // namespace text_edit
