// The fonts of one output document, shared by every canvas drawn into it, so that each font
// is embedded once as a single subset covering every glyph any page used.
//
// Canvases given the same book number the characters of a font the same way (CID k is the
// k-th distinct code point drawn with that font anywhere in the document); the pages name
// the same Type0 font object. That object is a placeholder until embed_all has run, which
// must happen after the last canvas has drawn and before the document is written.
//
// A book belongs to one thread at a time, like the canvases that use it, and to one qpdf
// document once a canvas has been built into it.
#pragma once

#include "core/export/pdfcanvas/font_embed.h"
#include "core/export/pdfcanvas/ttf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pdfcanvas {

class FontBook {
public:
  // The code of `code_point` in `font` (its glyph in the character map), given on first use.
  // Throws ArgumentError once a font has used all 65534 codes.
  uint16_t code_for(const std::shared_ptr<const TrueTypeFont>& font, char32_t code_point);
  // The code of `glyph` standing for `text` (a shaper's output), given on first use.
  // Throws like code_for.
  uint16_t code_for_glyph(const std::shared_ptr<const TrueTypeFont>& font, uint32_t glyph,
                          const QString& text);
  // What has been drawn with `font` so far (empty when nothing).
  const FontUsage& usage(const std::shared_ptr<const TrueTypeFont>& font);
  // The indirect Type0 font object of `font` in `pdf`, an empty placeholder until
  // embed_all. Throws ArgumentError when the book is already bound to another document.
  QPDFObjectHandle font_object(QPDF& pdf, const std::shared_ptr<const TrueTypeFont>& font);
  // The image XObject drawn from the picture known by `key` (the canvas's key of its bytes
  // or decoded image) in `pdf`, made by `make` the first time only: a picture on many pages
  // is encoded and stored once. Throws ArgumentError when the book is bound to another
  // document, and what `make` throws.
  QPDFObjectHandle image_object(QPDF& pdf, const QByteArray& key,
                                const std::function<QPDFObjectHandle()>& make);
  // Whether image_object already holds the picture known by `key`.
  bool has_image(const QByteArray& key) const { return images_.count(key) > 0; }
  // Fills every placeholder with the font's subset. Throws MorvenaError when a subset
  // cannot be made. Calling it again after more drawing rewrites the objects.
  void embed_all();

private:
  struct Entry {
    std::shared_ptr<const TrueTypeFont> font;
    std::map<std::pair<uint32_t, QString>, uint16_t> codes;
    FontUsage usage;
    QPDFObjectHandle object; // placeholder in pdf_, uninitialized until asked for
  };
  Entry& entry(const std::shared_ptr<const TrueTypeFont>& font);

  void bind(QPDF& pdf);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<QByteArray, QPDFObjectHandle> images_;
  QPDF* pdf_ = nullptr;
};

} // namespace pdfcanvas
