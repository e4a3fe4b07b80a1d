// Page decorations: page numbers, Bates numbers, a header and footer with three zones, and a
// watermark, stamped on every page of a document given as bytes.
//
// For each page that gets something, a layer of the page's size is drawn with the PDF canvas
// in a catalogue font (embedded as a subset with /ToUnicode, so the text is searchable and
// copies as typed) and laid over the page's content, or under it for a watermark by default.
// Positions are PDF points from the bottom-left corner of the page's /MediaBox, y up. Texts at
// one of the six positions stack: the page remembers what earlier decorations took there.
// Decorations become part of the page content: they are not overlays.
//
// Any thread (only the process-wide font registry is shared, and it is thread-safe). Every
// function reads its input and never changes it; the result is a whole new document or an
// exception: ArgumentError for an unusable value (with a message meant for a box), QpdfError
// when the document cannot be read or written, MorvenaError when the font cannot be used.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Distance of a left-aligned text's start, or of a right-aligned text's end, from the edge.
inline constexpr double DECORATION_MARGIN_X = 44.0;
// Baseline height above the bottom edge for bottom texts.
inline constexpr double DECORATION_BASELINE_BOTTOM = 22.0;
// Baseline distance below the top edge for top texts.
inline constexpr double DECORATION_BASELINE_TOP = 30.0;
// A decoration's line at a position takes its size times this: the next one there (page numbers,
// a Bates number and a footer at one corner) goes that much farther from the edge.
inline constexpr double DECORATION_LINE_ADVANCE = 1.4;

// Limits of the values the tools accept. A first number above the largest one or a text
// longer than the longest one is refused rather than drawn off the page.
inline constexpr qint64 DECORATION_MAX_START = 999999999;
inline constexpr int BATES_MAX_DIGITS = 10;
inline constexpr int DECORATION_MAX_TEXT = 500;
inline constexpr double DECORATION_MIN_SIZE = 1.0;
inline constexpr double DECORATION_MAX_SIZE = 200.0;

struct DecorationColor {
  double r = 0, g = 0, b = 0; // 0..1
};

// Which pages get a decoration, and how far its texts keep from the page's edges.
struct DecorationScope {
  QList<int> pages;             // 0-based indices; empty: every page
  std::optional<double> margin; // from the side edges and to the baseline's edge, in points;
                                // none: DECORATION_MARGIN_X and the two baselines above
};

// The largest margin the tools take.
inline constexpr double DECORATION_MAX_MARGIN = 300.0;

// The position labels in the order the dialogs show them; each is also the value passed to
// the functions: "In basso al centro", "In basso a destra", "In basso a sinistra",
// "In alto al centro", "In alto a destra", "In alto a sinistra".
const QStringList& number_positions();
// The page number formats offered: "Pagina {n} di {N}", "{n} di {N}", "{n}", "- {n} -".
const QStringList& number_formats();

// The label of page `index` (0-based) of `total` with the format: every "{n}" becomes
// index + start, every "{N}" total + start - 1; any other text is kept as written.
QString page_number_label(const QString& format, int index, int total, qint64 start);
// prefix + (index + start) in decimal with leading zeros to at least `digits` digits +
// suffix. Longer numbers are never cut.
QString bates_label(const QString& prefix, qint64 number, int digits, const QString& suffix);
// A band text with "{n}" = index + 1, "{N}" = total and "{date}" = date.
QString band_text(const QString& text, int index, int total, const QString& date);

// Page numbers on every page (the first one left out with `skip_first`, though it still
// counts). A position outside number_positions() means "In basso al centro"; an empty font
// key means DEFAULT_FONT(). ArgumentError for a start outside 0 … DECORATION_MAX_START, a
// size outside DECORATION_MIN_SIZE … DECORATION_MAX_SIZE, a format longer than
// DECORATION_MAX_TEXT.
QByteArray add_page_numbers(const QByteArray& bytes, const QString& format = "Pagina {n} di {N}",
                            const QString& position = "In basso al centro",
                            const QString& font_key = {}, double size = 10.0,
                            DecorationColor color = {0.25, 0.25, 0.25}, qint64 start = 1,
                            bool skip_first = false, const DecorationScope& scope = {});

// A Bates number on every page: prefix, zero-padded number, suffix. A position outside the
// table means "In basso a destra". ArgumentError for a start outside 0 … DECORATION_MAX_START,
// digits outside 1 … BATES_MAX_DIGITS, a prefix or suffix longer than DECORATION_MAX_TEXT or
// holding a line break, a size out of range.
QByteArray add_bates(const QByteArray& bytes, const QString& prefix = {}, qint64 start = 1,
                     int digits = 6, const QString& suffix = {},
                     const QString& position = "In basso a destra", const QString& font_key = {},
                     double size = 9.0, DecorationColor color = {0.15, 0.15, 0.15},
                     const DecorationScope& scope = {});

// A band: the keys "left", "center", "right" hold the free text of each zone (empty or absent:
// nothing there) and "date" the text that replaces "{date}". An empty map is no band.
// The header's baseline lies DECORATION_BASELINE_TOP below the top edge, the footer's
// DECORATION_BASELINE_BOTTOM above the bottom; a page gets a layer only when a zone drew.
// ArgumentError for a zone longer than DECORATION_MAX_TEXT or holding a line break.
QByteArray add_header_footer(const QByteArray& bytes, const QVariantMap& header,
                             const QVariantMap& footer, const QString& font_key = {},
                             double size = 9.0, DecorationColor color = {0.2, 0.2, 0.2},
                             const DecorationScope& scope = {});

// The trimmed text across the middle of every page, sized to 0.7 of the span it lies on
// (clamped to 8 … 220 points): the diagonal rising from bottom-left to top-right when
// `diagonal`, else the width. `angle` (degrees, counter-clockwise), when given, replaces
// that choice: the span is then the line through the centre at that angle. Under the content
// unless `on_top`. A text of blanks returns the input bytes unchanged. ArgumentError for an
// opacity outside 0 … 1, a text longer than DECORATION_MAX_TEXT or holding a line break, an
// angle that is not finite.
QByteArray add_watermark(const QByteArray& bytes, const QString& text, const QString& font_key = {},
                         DecorationColor color = {0.72, 0.72, 0.72}, double opacity = 0.25,
                         bool diagonal = true, bool on_top = false,
                         std::optional<double> angle = std::nullopt,
                         const DecorationScope& scope = {});

// Checks of the values above, shared with the dialogs and the command line: an empty string
// when the value is usable, else the reason (Italian, through tr by the caller).
QString check_decoration_start(qint64 start);
QString check_decoration_text(const QString& text);
QString check_bates_digits(int digits);
QString check_watermark_opacity(double opacity);
