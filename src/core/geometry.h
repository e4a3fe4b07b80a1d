// Fonts, text metrics and overlay geometry shared by the editor and the export. Every length
// is in PDF points, origin at the page's top left, y growing downwards.
//
// The editor paints and the export draws with these same numbers, so that an overlay takes
// exactly the same room on screen and in the exported PDF.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// ---- font catalogue --------------------------------------------------------------------

// One resolved row of the catalogue.
struct FontEntry {
  QString file;         // absolute path of the TrueType file measured, shown and embedded
  QString family;       // family to ask Qt for (system family, or the fallback family)
  bool bundled = false; // the file lies in assets/fonts and must be registered with Qt
  bool bold = false;
  bool italic = false;

  // {file, family} plus "bundled", "bold" and "italic" only when true.
  QVariantMap to_map() const;
};

// The catalogue: font keys in their fixed order, each with its resolved entry. Rows whose
// files exist in neither folder are left out. Immutable once built.
class FontCatalogue {
public:
  FontCatalogue() = default;
  explicit FontCatalogue(std::vector<std::pair<QString, FontEntry>> rows);

  const QStringList& keys() const { return keys_; }
  bool contains(const QString& key) const { return index_.contains(key); }
  // The entry of `key`, or nullptr when the key is not in the catalogue.
  const FontEntry* find(const QString& key) const;
  const std::vector<std::pair<QString, FontEntry>>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  int size() const { return int(rows_.size()); }

private:
  std::vector<std::pair<QString, FontEntry>> rows_;
  QStringList keys_;
  QHash<QString, int> index_;
};

// Builds the catalogue from the fixed table: a row uses `system_dir`/<system file> when that
// file exists, else `fallback_dir`/<fallback file> (marked bundled), else it is left out.
// Looks at the file system only; never throws.
FontCatalogue resolve_fonts(const QString& system_dir, const QString& fallback_dir);

// The Windows fonts folder: WINDIR (or "C:\Windows" when unset) + "/Fonts".
QString system_fonts_dir();
// assets/fonts beside the executable.
QString fallback_fonts_dir();

// The program's catalogue, resolved once on first use from system_fonts_dir() and
// fallback_fonts_dir(). Thread-safe.
const FontCatalogue& FONTS();

// "Arial" when that key is in `catalogue`, else its first key, else "helv" (no entry).
QString default_font_of(const FontCatalogue& catalogue);
// The font key used wherever none is given: default_font_of(FONTS()).
QString DEFAULT_FONT();

// Path of the entry's file; for a key not in the catalogue, the file of DEFAULT_FONT; an
// empty string when the catalogue is empty.
QString font_file(const QString& key);

// (bold, italic) of the entry; (false, false) for a key that is not in the catalogue.
std::pair<bool, bool> font_flags(const QString& key);

// The key of the requested face of the same family as `base`, or the nearest one in
// `catalogue`: bold and italic, then bold, then italic, then the plain family, then `base`.
QString font_variant(const QString& base, bool bold, bool italic,
                     const FontCatalogue& catalogue = FONTS());

// ---- metrics -----------------------------------------------------------------------------

// The metrics of one font file (the first face of a collection): units per em, hhea ascent
// and descent, and advance widths looked up lazily through the font's best Unicode cmap.
// The file is parsed once; every read afterwards is const and safe from any thread.
class Metrics {
public:
  // Reads and parses `path`. Throws MorvenaError when the file cannot be read or lacks the
  // head, hhea, hmtx or cmap table.
  static std::shared_ptr<const Metrics> from_file(const QString& path);
  // Same, from the bytes of a font file (kept alive by the object).
  static std::shared_ptr<const Metrics> from_bytes(const QByteArray& bytes,
                                                   const QString& label = QString());
  ~Metrics();
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  int upem() const { return upem_; }
  // hhea ascent / upem (positive).
  double ascender() const { return ascender_; }
  // hhea descent / upem (negative for fonts reaching below the baseline).
  double descender() const { return descender_; }

  // The glyph of a code point in the character map, or 0 (".notdef") when it has none.
  unsigned glyph(char32_t code_point) const;
  bool has_glyph(char32_t code_point) const;
  // Advance width of a glyph in font units.
  int advance(unsigned glyph) const;
  // Sum of the advances of the text's code points (missing ones count as ".notdef"), in
  // points at `size`. No kerning, ligatures or shaping. 0 for the empty text.
  double text_length(const QString& text, double size) const;
  // True when every code point that is not white space has an entry in the character map.
  bool covers(const QString& text) const;

private:
  Metrics() = default;
  struct Hb;
  std::unique_ptr<Hb> hb_;
  QByteArray bytes_;
  int upem_ = 1000;
  double ascender_ = 0.0;
  double descender_ = 0.0;
};

// A cache of metrics by key holding at most `capacity` keys, the least recently used one
// evicted first. `load` builds the metrics of a key that is not cached (it may throw; nothing
// is cached then). Thread-safe: one mutex guards the list; loading happens under it, so one
// key is never parsed twice at once.
class MetricsCache {
public:
  using Loader = std::function<std::shared_ptr<const Metrics>(const QString&)>;
  MetricsCache(std::size_t capacity, Loader load);

  std::shared_ptr<const Metrics> get(const QString& key);
  // Cached keys, most recently used first.
  QStringList keys() const;
  void clear();

private:
  std::size_t capacity_;
  Loader load_;
  mutable std::mutex mutex_;
  std::list<std::pair<QString, std::shared_ptr<const Metrics>>> entries_;
};

// Maximum number of font keys whose metrics are kept.
inline constexpr std::size_t METRICS_CACHE_SIZE = 16;

// The process-wide metrics cache behind metrics().
MetricsCache& metrics_cache();

// The cached metrics of a font key; a key that is not in the catalogue gets those of
// DEFAULT_FONT. Throws MorvenaError when the font file cannot be parsed (or the catalogue
// is empty).
std::shared_ptr<const Metrics> metrics(const QString& key);

// Width in points of `text` set on one line in `key` at `size` (see Metrics::text_length).
// Throws like metrics(), except that the empty text is 0 without opening any font.
double text_length(const QString& text, const QString& key, double size);
// Ascender and descender of the key's font as fractions of the em. Throw like metrics().
double font_ascender(const QString& key);
double font_descender(const QString& key);

// One character of a comb: its x offset from the left of the first cell and its width.
struct CombCell {
  double x = 0.0;
  double width = 0.0;
};
struct CombLayout {
  std::vector<CombCell> cells; // one per code point of the text
  double baseline = 0.0;       // from the top of the cells
};

// The baseline of a comb, from the top of its cells: the box from ascender to descender
// (fractions of the em) at `size` is centred in `cell_height`.
inline double comb_baseline(double ascender, double descender, double size, double cell_height) {
  return (cell_height - (ascender - descender) * size) / 2.0 + ascender * size;
}

// Centres each code point of `text` in its cell of width `pitch` and the ascender-to-
// descender box in `cell_height`. Throws like metrics().
CombLayout comb_layout(const QString& text, double pitch, const QString& key, double size,
                       double cell_height);
// The same layout from metrics already at hand.
CombLayout comb_layout(const QString& text, double pitch, const Metrics& m, double size,
                       double cell_height);

// ---- overlay rotation --------------------------------------------------------------------

// Turns overlay records in place after their page was turned clockwise by `degrees`;
// `W` and `H` are the page's width and height after the turn. Only 90 and 270 change
// anything: a point (x, y) goes to (W − y, x) for 90 and to (y, H − x) for 270. Each
// record's "rect" gets both corners mapped and re-ordered to [min x, min y, max x, max y];
// every point of its "strokes" is mapped. Text, sizes and colours are untouched.
void rotate_items(QVariantList& records, int degrees, double W, double H);
