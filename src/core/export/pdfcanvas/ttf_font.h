// One TrueType font file, parsed once with HarfBuzz and shared by every canvas that draws
// with it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace pdfcanvas {

// Values for the PDF font descriptor, in font units unless said otherwise.
struct FontFacts {
  int units_per_em = 1000;
  int ascender = 0;  // hhea ascent
  int descender = 0; // hhea descent (negative below the baseline)
  int cap_height = 0;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0; // head bounding box
  double italic_angle = 0;                        // degrees, from post
  int weight = 400;                               // OS/2 usWeightClass
  bool fixed_pitch = false;
  bool serif = false;
  bool italic = false;
  bool symbolic = false; // only a symbol character map, no Unicode one
};

// The glyphs of a subset: the bytes of a standalone TrueType file holding them, and for
// each requested glyph (same order) its glyph id in that file.
struct FontSubset {
  QByteArray data;
  std::vector<uint32_t> new_gids;
};

// An immutable, parsed font. Every member is safe to call from several threads at once.
class TrueTypeFont {
public:
  // Reads and parses the file (the first face of a collection). Throws MorvenaError when the
  // file cannot be read, is not a font, or has no TrueType outlines (glyf table), which is
  // the only kind embedded as a CIDFontType2.
  static std::shared_ptr<const TrueTypeFont> load(const QString& path);
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  const QString& path() const { return path_; }
  // The PostScript name with characters that do not belong in a PDF name left out; the file
  // name when the font has none.
  const QByteArray& postscript_name() const { return ps_name_; }
  const FontFacts& facts() const { return facts_; }

  // The glyph of a code point in the font's best Unicode character map, 0 (.notdef) when the
  // map lacks it. No shaping: one code point, one glyph.
  uint32_t glyph_for(char32_t code_point) const;
  // Advance width of a glyph in font units.
  int advance(uint32_t glyph) const;
  // Advance width in thousandths of the em, as the PDF /W array wants it.
  double advance_1000(uint32_t glyph) const;

  // A subset holding .notdef and the given glyphs (hinting, layout and kerning tables left
  // out: the canvas neither shapes nor hints). With `keep_glyph_ids` every glyph keeps its id
  // in this font (the others are left empty), so that subsets of one font agree on ids.
  // Throws MorvenaError when HarfBuzz fails.
  FontSubset subset(const std::vector<uint32_t>& glyphs, const std::vector<char32_t>& code_points,
                    bool keep_glyph_ids = false) const;

private:
  TrueTypeFont() = default;
  QString path_;
  QByteArray ps_name_;
  FontFacts facts_;
  hb_blob_t* blob_ = nullptr;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  // Subsetting runs one at a time per font: the subsetter's work on the shared source face
  // is not documented as safe from several threads, and canvases on other threads share it.
  mutable std::mutex subset_mutex_;
};

} // namespace pdfcanvas
