// A text rewrite in the page's own font written into the content stream where the old text
// was: the one show operator (Tj or TJ) that drew the text object is replaced by a TJ of the
// new codes, in the same graphics and text state, and not one other byte of the page changes.
// Regenerating the whole page instead rewrites every other object's position with rounding
// that readers draw a quarter pixel off.
//
// Plain work on bytes through qpdf; any thread, no PDFium. Never throws.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace text_edit {

// A further line of a rewrite: its codes placed like the first line's, `down` points below it.
struct SpliceLine {
  std::vector<uint32_t> codes;
  std::vector<double> advances;
  std::vector<double> x;
  double down = 0;
};

struct SpliceCodes {
  std::vector<uint32_t> codes;
  std::vector<double> advances; // each code's width in em (the font's /Widths or /W / 1000)
  std::vector<double> x;        // where each code goes along the baseline, points from `origin`
  bool two_byte = false;        // codes written with two bytes each (composite fonts)
  // The width of any code of the font, 1/1000 em: with it the new operator ends where the
  // old one did, so that text shown after it without a new position stays in place.
  std::function<double(unsigned)> width_of;
  // The font writes in columns: the codes follow each other at the font's own vertical
  // advances (`x` is not read), and a following show operator that depends on where this one
  // ends refuses the splice.
  bool vertical = false;
  // Lines after the first, written after it with text matrices of their own; the line
  // matrix is then set back to the operator's. Refused when what follows depends on where
  // the operator ended, and for vertical fonts.
  std::vector<SpliceLine> further;
};

// `pdf` with the show operator of page `page_index` whose first character lies at `origin`
// (PDF page space, y upwards; within 0.3 pt) in a font named `base_font` (subset prefix aside)
// replaced by `codes`. nullopt when there is not exactly one such operator among the page's
// own content streams, when the text after it depends on where it ends (a following show
// operator without a new position) and `width_of` is not given, or when qpdf cannot rewrite
// the page.
std::optional<QByteArray> splice_show_text(const QByteArray& pdf, int page_index, QPointF origin,
                                           const QString& base_font, const SpliceCodes& codes);

} // namespace text_edit
