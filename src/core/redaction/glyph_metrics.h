// What a content-stream rewrite needs to know of a font to find each glyph a text operator
// shows: how the string splits into character codes, each code's advance, and the height of
// the box a glyph takes. Read from the font dictionary (Widths, W, DW, W2, DW2, the encoding's
// code space, FontMatrix and FontBBox of Type 3 fonts, the descriptor's Ascent and Descent);
// for the standard fonts a file may name without widths, from the metric-compatible catalogue
// fonts (Liberation Sans, Serif and Mono have the advances of Helvetica, Times and Courier).
//
// Units: advances and heights in thousandths of the text space unit (glyph space scaled as
// PDF does for every font but Type 3, whose FontMatrix is applied here).
//
// qpdf only; any thread. Reading a font never throws: what cannot be read is a font whose
// `problem` says why, and a rewrite refuses to change text shown in it.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

namespace redaction {

struct Glyph {
  std::string code_bytes; // the bytes of the character code in the string
  unsigned code = 0;
  double w0 = 0; // horizontal advance, thousandths of text space
  double w1 = 0; // vertical advance (negative: downwards), vertical fonts only
  double vx = 0; // position vector of a vertical glyph (origin offset), thousandths
  double vy = 0;
};

class GlyphMetrics {
public:
  // Metrics of `font` (a font dictionary). Never throws.
  static std::shared_ptr<const GlyphMetrics> read(QPDFObjectHandle font);
  // A font that cannot be measured, for `why`.
  static std::shared_ptr<const GlyphMetrics> unusable(const QString& why);

  // Empty when the advances are known; otherwise why not (a message for the user).
  const QString& problem() const { return problem_; }
  bool vertical() const { return vertical_; }
  // The glyph box's bottom and top, thousandths of text space from the baseline.
  double descent() const { return descent_; }
  double ascent() const { return ascent_; }

  // The glyphs of a shown string, in order. Trailing bytes too short for a whole code form
  // one last glyph of the bytes left.
  std::vector<Glyph> glyphs(const std::string& bytes) const;

private:
  struct CodeRange {
    int length = 1;
    unsigned low = 0;
    unsigned high = 0xff;
  };
  struct CidRange {
    unsigned low = 0;
    unsigned high = 0;
    unsigned cid = 0;
  };
  struct Vertical {
    double w1 = -1000;
    double vx = 0;
    double vy = 880;
    bool vx_half = true; // vx is half the horizontal advance (DW2's default)
  };

  unsigned cid_of(unsigned code) const;
  double width_of(unsigned code) const;

  QString problem_;
  bool composite_ = false;
  bool vertical_ = false;
  bool identity_ = true; // codes are CIDs
  std::vector<CodeRange> codespace_;
  std::vector<CidRange> cid_ranges_;
  std::map<unsigned, double> widths_; // code (simple) or CID (composite) → w0
  double default_width_ = 0;
  double scale_ = 1.0; // Type 3: FontMatrix's a × 1000
  std::map<unsigned, Vertical> vertical_metrics_;
  Vertical default_vertical_;
  double ascent_ = 800;
  double descent_ = -200;
};

} // namespace redaction
