/*
 * Lets successive edits of a page share one embedded font instead of adding one each time. A mark
 * in the font dictionary ties a font to its source file. shared_code_points collects the
 * characters that marked fonts already cover, catalogue_subset makes a program for these and the
 * new text, and share_page_font, run once that program is embedded in the page, points the older
 * font names at it. The subset has to include the earlier characters, or the older fonts stay as
 * they are. Failures while reading or writing the PDF give back an empty list or the input bytes.
 */
#include "core/text/page_font_sharing.h"

#include "core/fonts/font_coverage.h"

#include "core/document/qpdf_io.h"
#include "core/export/pdfcanvas/font_registry.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace text_edit {
namespace {

// Stored in the PDF itself; with another spelling, fonts marked in existing documents would no
// longer be found.
const char* const MARK_KEY = "/MorvenaSharedFont";

// The index counts from zero. A bad index gives a null object, so callers test isDictionary before
// going on.
QPDFObjectHandle page_fonts(QPDF& pdf, int page_index) {
  const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
  if (page_index < 0 || size_t(page_index) >= pages.size())
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle page = pages[size_t(page_index)];
  return page.getKey("/Resources").getKey("/Font");
}

// The embedded TrueType program of a composite font made of glyph ids (Identity-H, glyph ids
// as CIDs), or null for any other font.
QPDFObjectHandle identity_program(QPDFObjectHandle font) {
  // In such a font the codes on the page are glyph numbers. That is why one font can take
  // another's place without touching the page content, provided that both number their glyphs
  // alike.
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0") ||
      !font.getKey("/Encoding").isNameAndEquals("/Identity-H"))
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() != 1)
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle cid = descendants.getArrayItem(0);
  QPDFObjectHandle map = cid.getKey("/CIDToGIDMap");
  // By the PDF standard a missing map means identity, so null is accepted too.
  if (!cid.getKey("/Subtype").isNameAndEquals("/CIDFontType2") ||
      !(map.isNull() || map.isNameAndEquals("/Identity")))
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle file = cid.getKey("/FontDescriptor").getKey("/FontFile2");
  return file.isStream() ? file : QPDFObjectHandle::newNull();
}

// Throws when the stream cannot be decoded; both callers run it inside a try block. The bytes are
// copied, so they outlive the qpdf buffer.
QByteArray stream_bytes(QPDFObjectHandle stream) {
  std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
}

bool has_mark(QPDFObjectHandle font, const std::string& mark) {
  QPDFObjectHandle m = font.getKey(MARK_KEY);
  return m.isString() && m.getUTF8Value() == mark;
}

} // namespace

// For key "k" and a file of 70412 bytes the mark is "k/70412", so a font file replaced by one of
// another size no longer matches the old fonts. An empty mark means that there is nothing to
// share.
QString shared_font_mark(const QString& key, const QString& path) {
  const QFileInfo info(path);
  if (key.isEmpty() || !info.isFile())
    return {};
  return QStringLiteral("%1/%2").arg(key).arg(info.size());
}

std::vector<char32_t> marked_font_code_points(const QByteArray& pdf, int page_index,
                                              const QString& mark) {
  std::vector<char32_t> out;
  if (mark.isEmpty())
    return out;
  try {
    const std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    QPDFObjectHandle fonts = page_fonts(*doc, page_index);
    if (!fonts.isDictionary())
      return out;
    const std::string want = mark.toStdString();
    for (auto& [name, font] : fonts.ditems()) {
      QPDFObjectHandle program = identity_program(font);
      if (program.isNull() || !has_mark(font, want))
        continue;
      const std::vector<char32_t> some = font_program_code_points(stream_bytes(program));
      out.insert(out.end(), some.begin(), some.end());
    }
    // Several marked fonts may cover the same character; callers get each one once, in ascending
    // order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  } catch (...) {
    // Drops what was gathered before the failure: the list is complete or empty.
    out.clear();
  }
  return out;
}

std::vector<char32_t> shared_code_points(const QByteArray& pdf, int page_index, const QString& mark,
                                         const DocumentCodePoints& document) {
  std::vector<char32_t> out = marked_font_code_points(pdf, page_index, mark);
  // The callback is optional, and is asked only when there is a mark to look for. Its characters
  // may repeat the page's, hence the second sort.
  if (document && !mark.isEmpty()) {
    const std::vector<char32_t> more = document(mark);
    out.insert(out.end(), more.begin(), more.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

// Returns the input bytes themselves whenever there is nothing to do, so an unchanged result is
// not an error.
QByteArray share_page_font(const QByteArray& pdf, int page_index, const QByteArray& program,
                           const QString& mark) {
  if (program.isEmpty())
    return pdf;
  try {
    const std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    QPDFObjectHandle fonts = page_fonts(*doc, page_index);
    if (!fonts.isDictionary())
      return pdf;
    struct Entry {
      std::string name;
      QPDFObjectHandle font;
      QByteArray program;
      std::string mark;
    };
    std::vector<Entry> entries;
    for (auto& [name, font] : fonts.ditems()) {
      QPDFObjectHandle file = identity_program(font);
      // Only an indirect font can be put under several names and remain one object in the file.
      if (file.isNull() || !font.isIndirect())
        continue;
      QPDFObjectHandle m = font.getKey(MARK_KEY);
      const std::string font_mark = m.isString() ? m.getUTF8Value() : "";
      // A document's own large fonts are not decoded when their stated length already tells
      // them apart from the new program.
      QPDFObjectHandle length = file.getDict().getKey("/Length1");
      // Marked fonts are decoded whatever their length, since their characters are compared below.
      if (font_mark.empty() && length.isInteger() && length.getIntValue() != program.size())
        continue;
      entries.push_back({name, font, stream_bytes(file), font_mark});
    }
    // The new font is the unmarked one with exactly this program. Without a mark given, the
    // program is that of an earlier shared font (the text was written in it again), whose
    // mark it takes.
    const Entry* fresh = nullptr;
    std::string want = mark.toStdString();
    // The loop runs to the end because the unmarked font and the marked one with the same program
    // may come in either order.
    for (const Entry& e : entries) {
      if (e.program != program)
        continue;
      if (e.mark.empty() && !fresh)
        fresh = &e;
      else if (!e.mark.empty() && want.empty())
        want = e.mark;
    }
    if (!fresh || want.empty())
      return pdf;
    // std::includes needs both lists in ascending order, and this relies on
    // font_program_code_points giving them so.
    const std::vector<char32_t> covered = font_program_code_points(fresh->program);
    for (const Entry& e : entries) {
      if (e.mark != want || e.font.isSameObjectAs(fresh->font))
        continue;
      const std::vector<char32_t> needed = font_program_code_points(e.program);
      // A font with even one character the new one lacks is left alone: with A, B, C covered, a
      // font that needs A and D keeps its own program.
      if (!std::includes(covered.begin(), covered.end(), needed.begin(), needed.end()))
        continue;
      // Only the resource entry changes; the text on the page goes on using the old name and now
      // reaches the new font.
      fonts.replaceKey(e.name, fresh->font);
    }
    // The handle refers to the same object, so the mark shows under every name redirected above,
    // and the next edit can find this font.
    QPDFObjectHandle target = fresh->font;
    target.replaceKey(MARK_KEY, QPDFObjectHandle::newUnicodeString(want));
    return write_qpdf(*doc);
  } catch (...) {
    return pdf;
  }
}

QByteArray catalogue_subset(const QString& path, const QByteArray& whole, const QString& text,
                            const std::vector<char32_t>& shared) {
  try {
    const std::shared_ptr<const pdfcanvas::TrueTypeFont> font = pdfcanvas::font_for_file(path);
    // The space is always put in first, even when neither the text nor the shared characters
    // contain one.
    std::vector<char32_t> code_points{U' '};
    std::vector<char32_t> wanted(shared);
    for (char32_t cp : text.toUcs4())
      wanted.push_back(cp);
    for (char32_t cp : wanted)
      if (std::find(code_points.begin(), code_points.end(), cp) == code_points.end())
        code_points.push_back(cp);
    std::vector<uint32_t> glyphs;
    // Glyph 0 means that the font lacks the character; it is left out of the glyphs but stays in
    // code_points.
    for (char32_t cp : code_points)
      if (const uint32_t g = font->glyph_for(cp))
        glyphs.push_back(g);
    return font->subset(glyphs, code_points, true).data;
  } catch (...) {
    // The complete program still draws the text, only with a larger file.
    return whole;
  }
}

} // namespace text_edit
