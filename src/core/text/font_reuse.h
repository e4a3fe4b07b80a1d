// The document's own fonts, written again: which character codes of a page's font draw which
// text, so that new text can be set in the very font the page already uses, with no new font.
//
// A simple font (Type 1, CFF, TrueType) reads its codes through /ToUnicode, else through its
// encoding and /Differences (the glyph names) or the program's built-in encoding; a composite
// font with the Identity-H encoding through /ToUnicode, its CIDs going to glyphs through the
// CID→GID map (TrueType) or the CFF charset. A code counts only when its glyph is really in the
// embedded program (subsets keep only the glyphs the producer used; a glyph with an outline for
// anything but blanks) and its width from /Widths or /W is positive.
//
// Plain work on bytes through qpdf and FreeType; any thread, no PDFium. Never throws: what
// cannot be read is simply not reusable.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace text_edit {

// One piece of text written with one code, or a word space the font has no glyph for (TeX's
// fonts have none: the producer moved the next word instead).
struct CodedPiece {
  std::optional<unsigned> code; // nullopt: a space to leave as a gap
  qsizetype start = 0;          // first character (UTF-16 index) of the text it stands for
  qsizetype length = 1;         // its characters (two or three for a ligature)
  double advance = 0;           // in em (width / 1000)
};

class ReusableFont {
public:
  // The embedded program's own family and style names ("Nimbus Roman No9 L", "Regular");
  // empty when FreeType does not give them.
  QString family;
  QString style;
  QString subtype; // the font dictionary's /Subtype: Type1, TrueType, Type0 …
  bool two_byte() const { return subtype == QLatin1String("Type0"); }
  // Composite fonts of the vertical identity CMap: their codes go down a column.
  bool vertical = false;
  QByteArray program; // the embedded program as stored (decoded)

  // The pieces that write `text`, ligatures where the font has them, or nullopt when one of
  // its characters (other than a space) has no drawable code.
  std::optional<std::vector<CodedPiece>> encode(const QString& text) const;
  // How many characters have a drawable code.
  int drawable_count() const { return int(by_text_.size()); }
  // Width of a word space in em: the font's own space, else a quarter em.
  double space_advance() const;
  // The width of any code of the font in 1/1000 em, as its /Widths or /W give it (drawable or
  // not: the text already on the page may use codes new text cannot).
  double code_width(unsigned code) const;
  // Whether a reader of the program alone (the editor's field, which knows no PDF encoding)
  // draws every character of `text` with the glyph the page's codes draw: the program's
  // Unicode map gives the same glyph. False for subsets keyed by codes of their own (their
  // map sends a space to a "J"), and for characters without a drawable code; spaces aside.
  bool unicode_map_agrees(const QString& text) const;
  // The same for every character the font can write.
  bool unicode_map_agrees_everywhere() const;
  // For a TrueType or OpenType program: a copy whose character map sends each character the
  // page's codes write to the glyph those codes draw, so that a reader of the program alone
  // (the editor's field) shows what the page shows. nullopt for other programs.
  std::optional<QByteArray> unicode_program() const;

private:
  friend struct ReusableFontReader;
  QHash<QString, unsigned> by_text_;
  QHash<unsigned, double> widths_;     // code → width in 1/1000 em
  QHash<unsigned, double> all_widths_; // every code the dictionary gives a width
  double default_width_ = 0;
  QHash<QString, bool> unicode_agrees_; // single characters: the Unicode map's glyph is the code's
  QHash<char32_t, unsigned> glyph_of_char_; // single characters: the glyph their code draws
  int longest_ = 1;
};

// The fonts of page `page_index` of `pdf` (its resources' /Font entries) whose stored name,
// subset prefix aside, is `stored_name`'s, each read as above; several when fonts of one name
// differ (tell them apart by `program`). Empty when there is none or the bytes do not open.
std::vector<std::shared_ptr<const ReusableFont>>
page_reusable_fonts(const QByteArray& pdf, int page_index, const QString& stored_name);

} // namespace text_edit
