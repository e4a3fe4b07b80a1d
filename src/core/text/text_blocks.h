// Paragraph blocks and lists: the visual lines of a page rebuilt from its spans, and around a
// point the block the eye sees — the lines of one column that follow each other at a regular
// distance — classified as a list, a filled paragraph or independent lines, with its
// alignment, line height, list levels, the room it may grow into and the text a user edits.
//
// Plain computation on page span lists (text_spans.h); no PDFium, any thread. Coordinates are
// page points from the top-left corner, y downwards.
//
// Block record keys: bbox [x0,y0,x1,y1], lines [line records], style (style record), align
// ("left", "right", "center", "justify"), line_h, mode ("list", "paragraph", "lines"),
// first_baseline, list (list description, only for lists), edit_text, right_limit,
// left_limit, line_styles [style records], gaps [floats]. A line record holds text, spans
// (page span records, left to right), baseline and bbox. A style record holds font, size,
// color [r,g,b] and rawfont. A list description holds levels [{bullet_x, text_x, bullet}],
// bullet_x, text_x and default_bullet.
#pragma once

#include "core/text/text_spans.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace text_edit {

inline constexpr double LIST_MERGE_GAP_EM = 1.9;
inline constexpr double LIST_MERGE_GAP_MIN = 14.0;
inline constexpr double LEVEL_CLUSTER_TOL = 3.0;
inline constexpr double ALIGN_EDGE_TOL = 2.5;
inline constexpr double ALIGN_CENTER_TOL = 4.0;
inline constexpr double FILLED_FRAC = 0.25;
inline constexpr double FILLED_MIN = 30.0;
inline constexpr double INDENT_STEP_EM = 1.5;
inline constexpr double COL_X_TOL = 12.0;
inline constexpr double ROW_SPLIT_EM = 1.8;
// A line further right than the line above it by this (em of the block's first line; at
// least 2 points) starts a paragraph.
inline constexpr double INDENT_MIN_EM = 0.6;
// Two lines of a block further apart than this many times the block's narrowest pitch (plus
// a point) are not of one block: a heading over its text, a caption, two paragraphs.
inline constexpr double END_PITCH_RATIO = 1.25;
// A gap of at least GUTTER_MIN_EM splits a row when the GUTTER_ROWS rows above and below it
// (each within GUTTER_REACH_EM em of the row before it; at least two rows in all) all leave
// white a stretch of GUTTER_WHITE_EM em of it.
inline constexpr double GUTTER_MIN_EM = 0.6;
inline constexpr double GUTTER_WHITE_EM = 0.4;
inline constexpr int GUTTER_ROWS = 2;
inline constexpr double GUTTER_REACH_EM = 2.0;

// One visual line: indices into the span list it was built from, left to right.
struct VisualLine {
  QString text;
  QList<int> spans;
  double baseline = 0;
  QRectF bbox;
};

// The visual lines of a span list, top to bottom and left to right within a row.
QList<VisualLine> page_lines(const QList<Span>& spans);
// One line from the given spans (indices into `spans`), sorted by their left edge.
VisualLine join_line(const QList<Span>& spans, QList<int> members);
// The bullet ("•", "-", ...) or number marker ("1.", "12)") that starts `text`, or empty.
QString line_bullet(const QString& text);
// Whether a character is one of the recognised bullets.
bool is_bullet_char(QChar c);
// Whether `bullet` is a number marker.
bool is_number_marker(const QString& bullet);

// The block record around (x, y) on a page of `width` × `height` with these spans, or nullopt
// when no line lies within 1 point of the point: the very block page_blocks lists for the
// line there. Measures bullets with the catalogue fonts
// (font_metrics.h); a font that cannot be read measures the bullet as empty. Never throws.
std::optional<QVariantMap> build_block(const QList<Span>& spans, double width, double height,
                                       double x, double y);
// Every block of the page, top to bottom: each line belongs to exactly one block, the first
// found for it (a block grows no further than a line an earlier block holds).
QVariantList page_blocks(const QList<Span>& spans, double width, double height);

// The style record of a span.
QVariantMap style_record(const Span& span);

} // namespace text_edit
