// Pages of text in scripts written without spaces, set as many files set them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace fixtures {

struct ScriptLine {
  enum Setting {
    EachGlyph, // one TJ leaving half an em between glyphs: each glyph reads as a word
    OneRun,    // one Tj: the whole line reads as one word
    Latin,     // Helvetica, words at its own spaces
  };
  QString text;
  double y = 0; // baseline, PDF space; every line starts at x = 50
  Setting setting = EachGlyph;
};

// A one-page PDF (w × h) with `lines` at 12 points: the CJK lines in a CID font that is not
// embedded (Identity-H, one CID per distinct character, 1000 units wide) with a /ToUnicode
// map, so PDFium and poppler both read the characters.
QByteArray script_lines_pdf(const QList<ScriptLine>& lines, double w = 300, double h = 400);

} // namespace fixtures
