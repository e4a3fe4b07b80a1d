// Planning the rewrite of a block (text_blocks.h): which of its rows give way and which new
// text objects take their place. Three ways: a left-aligned or justified filled paragraph is
// reflowed in its column with every character keeping the style it had (a justified one is
// set flush to both edges again, all but the last row of each paragraph); a list is rewritten item
// by item with its levels, bullets and renumbering; any other block is compared row by row, so that
// unchanged rows at the start and at the end stay the existing objects.
//
// Plain computation (font metrics and the embedded-font tests of embedded_font.h, which take
// PDFIUM_LOCK themselves); any thread. Points from the top-left corner, y downwards. The only
// exception thrown comes from reading a catalogue font's metrics (MorvenaError).
#pragma once

#include "core/fonts/font_metrics.h"
#include "core/text/embedded_font.h"
#include "core/text/font_reuse.h"
#include "core/text/text_spans.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace text_edit {

struct TextStyle {
  QString font; // catalogue key
  double size = 0;
  std::array<double, 3> color{0, 0, 0};
  QString rawfont; // stored name, may be empty
};

// Styles are shared by index: characters taken from one span refer to the same index, so a
// piece (a stretch of one index) never merges two spans that merely look alike.
using StyleRef = int;

// One new text object: x and baseline in top-left space. A justified row widens each ASCII
// space of its text by `word_spacing` points, the characters being set at their own
// positions within the one object.
struct Placement {
  double x = 0;
  double baseline = 0;
  QString text;
  StyleRef style = 0;
  double word_spacing = 0;
};

struct Piece {
  QString text;
  StyleRef style = 0;
};
using Row = QList<Piece>;

// The page's own fonts that can write new text again, by base font name (font_reuse.h).
using OwnFonts = QHash<QString, std::shared_ptr<const ReusableFont>>;

// Widths with the font that will write a text: the page's own font when it can write the
// text code by code, else the document's embedded program when it can draw the text, the
// catalogue font otherwise.
class StyleMeasure {
public:
  StyleMeasure(const std::vector<TextStyle>& styles, const EmbeddedFonts& fonts,
               const OwnFonts& own = {});
  // The page's own font and the pieces that write `text` in `style`, when it can.
  std::shared_ptr<const ReusableFont> own_font_for(const QString& text, StyleRef style) const;
  double operator()(const QString& text, StyleRef style) const;
  // The advance of each code point of `text`, in the font that writes the whole text.
  QList<double> advances(const QString& text, StyleRef style) const;
  // The embedded program for `text` in `style`, or nullopt for the catalogue font.
  std::optional<QByteArray> embedded_for(const QString& text, StyleRef style) const;

private:
  // The metrics of the embedded program chosen for `text`, or null for the catalogue font.
  std::shared_ptr<const Metrics> embedded_metrics(const QString& text, StyleRef style) const;
  const std::vector<TextStyle>& styles_;
  const EmbeddedFonts& fonts_;
  OwnFonts own_;
};

// Ratcliff/Obershelp matching of `old_text` against `new_text` (longest common substring
// first, earliest in the old then the new text on ties, no junk heuristic): matched characters
// keep their style, replaced ones take the style at the start of the replaced stretch,
// inserted ones the style of the character before. Past a size where the matching would take
// too long, the texts are matched only by their common start and end.
QList<StyleRef> carry_styles(const QString& old_text, const QList<StyleRef>& old_styles,
                             const QString& new_text);

// Greedy filling of styled text into rows of `width`: paragraphs at LF, words at ASCII
// spaces, a word wider than the width alone on its row; rows compacted into pieces.
QList<Row> reflow(const QString& text, const QList<StyleRef>& styles, double width,
                  const std::function<double(const QString&, StyleRef)>& measure);

// Lines of `text` no wider than `width` in the catalogue font `key` at `size`; words never
// broken; one empty line for an empty text.
QStringList wrap_text(const QString& text, const QString& key, double size, double width);

// The plan of one block rewrite.
struct BlockPlan {
  std::vector<TextStyle> styles; // referred to by the placements
  QList<Placement> placements;
  QSet<int> replaced_rows; // indices of the block's lines
  QSet<int> suffix_rows;   // kept rows below the changed ones (moved by delta)
  double delta = 0;        // how much taller the block gets (negative: shorter)
  int rows_after = 0;      // rows of text the block has afterwards
  QString way;             // "reflow", "list" or "rows"
};

// The plan for writing `new_text` (lines at LF) into `block` (a block record). Tabs other
// than the leading ones of a list item become spaces; other control characters are dropped.
// A reflowed paragraph takes a single LF as a space (the old line ends of edit_text) and an
// empty line as a paragraph break; U+2028 (LINE SEPARATOR) ends a row where it stands.
BlockPlan plan_block(const QVariantMap& block, const QString& new_text, const EmbeddedFonts& fonts,
                     const OwnFonts& own = {});

} // namespace text_edit
