/*
 * Hands out character codes for each font and keeps one PDF object per font and per picture for a
 * single document. Drawing fills a per-font list of texts and glyphs, while pages refer to the
 * empty dictionary that font_object creates. embed_all then turns the lists into subsets and fills
 * those same dictionaries, so page references stay valid. Both object getters go through bind,
 * which sets the pdf_ that embed_all uses.
 */
#include "core/export/pdfcanvas/font_book.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

namespace pdfcanvas {

// Fonts are matched by pointer, so two objects parsed from one file count as two fonts. Entries
// sit behind unique_ptr, which keeps returned references valid when the vector grows.
FontBook::Entry& FontBook::entry(const std::shared_ptr<const TrueTypeFont>& font) {
  for (auto& e : entries_)
    if (e->font == font)
      return *e;
  auto fresh = std::make_unique<Entry>();
  fresh->font = font;
  entries_.push_back(std::move(fresh));
  return *entries_.back();
}

uint16_t FontBook::code_for(const std::shared_ptr<const TrueTypeFont>& font, char32_t code_point) {
  return code_for_glyph(font, font->glyph_for(code_point), QString::fromUcs4(&code_point, 1));
}

uint16_t FontBook::code_for_glyph(const std::shared_ptr<const TrueTypeFont>& font, uint32_t glyph,
                                  const QString& text) {
  Entry& e = entry(font);
  const auto key = std::make_pair(glyph, text);
  auto it = e.codes.find(key);
  if (it != e.codes.end())
    return it->second;
  if (e.usage.texts.size() >= 0xFFFE)
    throw ArgumentError(tr("troppi caratteri diversi in un font"));
  e.usage.texts.push_back(text);
  e.usage.glyphs.push_back(glyph);
  // The size is read after the push, so the first pair gets code 1 and code k sits at index k-1.
  const auto code = static_cast<uint16_t>(e.usage.texts.size());
  e.codes.emplace(key, code);
  return code;
}

const FontUsage& FontBook::usage(const std::shared_ptr<const TrueTypeFont>& font) {
  return entry(font).usage;
}

void FontBook::bind(QPDF& pdf) {
  if (pdf_ && pdf_ != &pdf)
    throw ArgumentError(tr("font condivisi tra documenti diversi"));
  pdf_ = &pdf;
}

QPDFObjectHandle FontBook::image_object(QPDF& pdf, const QByteArray& key,
                                        const std::function<QPDFObjectHandle()>& make) {
  bind(pdf);
  auto it = images_.find(key);
  // make runs before anything is stored; if it throws, a later call tries again.
  if (it == images_.end())
    it = images_.emplace(key, make()).first;
  return it->second;
}

QPDFObjectHandle FontBook::font_object(QPDF& pdf, const std::shared_ptr<const TrueTypeFont>& font) {
  bind(pdf);
  Entry& e = entry(font);
  if (!e.object.isInitialized())
    e.object = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  return e.object;
}

void FontBook::embed_all() {
  for (auto& e : entries_) {
    if (!e->object.isInitialized() || e->usage.texts.empty())
      continue;
    // The subset is built as objects of its own; its top dictionary's entries move into the
    // placeholder every page already names, and the unreferenced copy is never written.
    QPDFObjectHandle built = embed_type0_font(*pdf_, *e->font, e->usage);
    // Old keys go first, so a second run leaves nothing behind from the first.
    for (const std::string& key : e->object.getKeys())
      e->object.removeKey(key);
    for (const std::string& key : built.getKeys())
      e->object.replaceKey(key, built.getKey(key));
  }
}

} // namespace pdfcanvas
