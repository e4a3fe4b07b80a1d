// Text metrics read from a font file's own tables, their cache, and the comb layout built on
// them. Every length is in PDF points, origin at the page's top left, y growing downwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct hb_font_t;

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
  // The HarfBuzz font at a scale of one unit per font unit, immutable (shaping with it is
  // safe from any thread); lives as long as this object.
  hb_font_t* harfbuzz_font() const;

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

// The metrics of a font file by its path, parsed once and kept for the whole run (fallback
// fonts are few). Thread-safe. Throws like Metrics::from_file (nothing is kept then).
std::shared_ptr<const Metrics> metrics_for_file(const QString& path);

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
// descender box in `cell_height`; a character the key's font lacks is centred by the width of
// the fallback glyph that draws it. Throws like metrics().
CombLayout comb_layout(const QString& text, double pitch, const QString& key, double size,
                       double cell_height);
// The same layout from metrics already at hand (every character measured in that font).
CombLayout comb_layout(const QString& text, double pitch, const Metrics& m, double size,
                       double cell_height);
