/*
 * Turns a font and the record of what was drawn with it into the PDF objects of a Type0 font.
 * embed_type0_font leads: it gets a subset for the distinct glyphs, names it with subset_tag, then
 * writes widths, glyph map, descriptor and ToUnicode. The codes already on the pages stay fixed
 * while glyph ids may change in the subset, and the CIDToGIDMap joins the two. Widths and metrics
 * come from the full font, in thousandths of an em.
 */
#include "core/export/pdfcanvas/font_embed.h"

#include "core/export/pdfcanvas/pdf_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pdfcanvas {
namespace {

QPDFObjectHandle name(const char* n) { return QPDFObjectHandle::newName(n); }

QPDFObjectHandle real(double v) { return QPDFObjectHandle::newReal(pdf_number(v).toStdString()); }

// Converts font units to whole thousandths of an em: 1434 units at 2048 per em give 700.195,
// rounded to 700.
int to_1000(const TrueTypeFont& font, int units) {
  return static_cast<int>(std::lround(units * 1000.0 / font.facts().units_per_em));
}

// Writes UTF-16 code units, not characters, so a character beyond U+FFFF becomes its surrogate
// pair: U+1F600 gives D83DDE00.
QByteArray utf16_hex(const QString& text) {
  QByteArray out;
  for (QChar c : text) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(c.unicode()));
    out += buf;
  }
  return out;
}

QPDFObjectHandle font_descriptor(QPDF& pdf, const TrueTypeFont& font, const QByteArray& base,
                                 const QByteArray& file_data) {
  const FontFacts& f = font.facts();
  // Exactly one of the symbolic (4) and nonsymbolic (32) bits is set; the others add to it. A
  // nonsymbolic serif italic font gets 32 + 2 + 64 = 98.
  int flags = f.symbolic ? 4 : 32;
  if (f.fixed_pitch)
    flags |= 1;
  if (f.serif)
    flags |= 2;
  if (f.italic)
    flags |= 64;
  // The file carries no stem width; a common estimate grows with the weight class.
  const int stem_v = 10 + static_cast<int>(std::lround(220.0 * (f.weight - 50) / 900.0));

  auto file = QPDFObjectHandle::newStream(&pdf, file_data.toStdString());
  // Length1 is the size of the font program before compression, so it stays right when the writer
  // compresses the stream.
  file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(file_data.size()));

  auto d = QPDFObjectHandle::newDictionary();
  d.replaceKey("/Type", name("/FontDescriptor"));
  d.replaceKey("/FontName", QPDFObjectHandle::newName("/" + base.toStdString()));
  d.replaceKey("/Flags", QPDFObjectHandle::newInteger(flags));
  auto bbox = QPDFObjectHandle::newArray();
  for (int v : {f.x_min, f.y_min, f.x_max, f.y_max})
    bbox.appendItem(QPDFObjectHandle::newInteger(to_1000(font, v)));
  d.replaceKey("/FontBBox", bbox);
  d.replaceKey("/ItalicAngle", real(f.italic_angle));
  d.replaceKey("/Ascent", QPDFObjectHandle::newInteger(to_1000(font, f.ascender)));
  d.replaceKey("/Descent", QPDFObjectHandle::newInteger(to_1000(font, f.descender)));
  d.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(to_1000(font, f.cap_height)));
  // A weight below 50 would push the estimate under 10, hence the floor. Weight 400 gives 10 + 86
  // = 96.
  d.replaceKey("/StemV", QPDFObjectHandle::newInteger(std::max(stem_v, 10)));
  d.replaceKey("/FontFile2", pdf.makeIndirectObject(file));
  return pdf.makeIndirectObject(d);
}

} // namespace

// The hash depends on the order of the glyphs. embed_type0_font passes them sorted and without
// duplicates, so the order of drawing does not change the tag.
QByteArray subset_tag(const TrueTypeFont& font, const std::vector<uint32_t>& glyphs) {
  // FNV-1a over the name and the glyph ids.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (char c : font.postscript_name())
    mix(static_cast<unsigned char>(c));
  for (uint32_t g : glyphs)
    for (int s = 0; s < 32; s += 8)
      mix((g >> s) & 0xFF);
  QByteArray tag;
  // Takes six base-26 digits, lowest first: a hash of 28 would give C, B, then four times A.
  for (int i = 0; i < 6; ++i) {
    tag += char('A' + h % 26);
    h /= 26;
  }
  return tag;
}

QByteArray to_unicode_cmap(const std::vector<QString>& texts) {
  QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                   "12 dict begin\n"
                   "begincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n"
                   "/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // The destination of one entry is at most 512 bytes (256 UTF-16 units).
  std::vector<size_t> mapped;
  // Positions are kept rather than texts, so a skipped entry does not shift the later CIDs: "A",
  // "", "B" yields positions 0 and 2, written as 0001 and 0003.
  for (size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].isEmpty() && texts[i].size() <= 256)
      mapped.push_back(i);
  const size_t n = mapped.size();
  // A bfchar block holds at most 100 entries.
  for (size_t start = 0; start < n; start += 100) {
    // The number before beginbfchar must match the lines that follow; 250 mapped texts make blocks
    // of 100, 100 and 50.
    const size_t end = std::min(n, start + 100);
    out += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
    for (size_t k = start; k < end; ++k) {
      char cid[8];
      std::snprintf(cid, sizeof cid, "%04X", unsigned(mapped[k] + 1));
      out += "<" + QByteArray(cid) + "> <" + utf16_hex(texts[mapped[k]]) + ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\n"
         "CMapName currentdict /CMap defineresource pop\n"
         "end\n"
         "end\n";
  return out;
}

QPDFObjectHandle embed_type0_font(QPDF& pdf, const TrueTypeFont& font, const FontUsage& usage) {
  // Sorting serves the binary search in new_gid and the tag. The subset returns its new ids in
  // this same order, so a position in unique is also a position in sub.new_gids.
  std::vector<uint32_t> unique = usage.glyphs;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  std::vector<char32_t> code_points;
  // Only texts of one character can name a code point for the subset; ligature texts and empty
  // ones are passed over. toUcs4 joins a surrogate pair, so such a character still counts as one.
  for (const QString& t : usage.texts) {
    const QList<uint> cps = t.toUcs4();
    if (cps.size() == 1)
      code_points.push_back(cps[0]);
  }
  const FontSubset sub = font.subset(unique, code_points);
  // Maps a glyph id of the full font to its id in the subset, or to 0, the missing-glyph shape,
  // when it is not there.
  auto new_gid = [&](uint32_t old) -> uint32_t {
    const auto it = std::lower_bound(unique.begin(), unique.end(), old);
    return it != unique.end() && *it == old ? sub.new_gids[it - unique.begin()] : 0;
  };

  // The tag, a plus sign and the PostScript name mark the font as a subset. Descriptor, CIDFont
  // and Type0 dictionary all carry this one name.
  const QByteArray base = subset_tag(font, unique) + "+" + font.postscript_name();
  const std::string base_name = "/" + base.toStdString();

  // CIDToGIDMap: two bytes per CID from 0, big-endian glyph ids of the subset.
  std::string cid_to_gid(2 * (usage.glyphs.size() + 1), '\0');
  auto widths = QPDFObjectHandle::newArray();
  // CID 0 has no usage entry but still takes the first slot, so that the width at index k belongs
  // to CID k.
  widths.appendItem(real(font.advance_1000(0)));
  for (size_t i = 0; i < usage.glyphs.size(); ++i) {
    const uint32_t g = new_gid(usage.glyphs[i]);
    // For i = 2 (CID 3) and subset glyph 0x0105, bytes 6 and 7 become 01 and 05. The width below
    // is looked up with the old glyph id, because font is the full font and not the subset.
    cid_to_gid[2 * (i + 1)] = static_cast<char>((g >> 8) & 0xFF);
    cid_to_gid[2 * (i + 1) + 1] = static_cast<char>(g & 0xFF);
    widths.appendItem(real(font.advance_1000(usage.glyphs[i])));
  }
  // The array has the form "first CID, list of widths": one run starting at CID 0 covers all the
  // codes.
  auto w = QPDFObjectHandle::newArray();
  w.appendItem(QPDFObjectHandle::newInteger(0));
  w.appendItem(widths);

  auto system_info = QPDFObjectHandle::newDictionary();
  system_info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
  system_info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
  system_info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));

  auto cid_font = QPDFObjectHandle::newDictionary();
  cid_font.replaceKey("/Type", name("/Font"));
  cid_font.replaceKey("/Subtype", name("/CIDFontType2"));
  cid_font.replaceKey("/BaseFont", QPDFObjectHandle::newName(base_name));
  cid_font.replaceKey("/CIDSystemInfo", system_info);
  cid_font.replaceKey("/FontDescriptor", font_descriptor(pdf, font, base, sub.data));
  cid_font.replaceKey("/DW", real(font.advance_1000(0)));
  cid_font.replaceKey("/W", w);
  cid_font.replaceKey("/CIDToGIDMap",
                      pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, cid_to_gid)));

  auto descendants = QPDFObjectHandle::newArray();
  descendants.appendItem(pdf.makeIndirectObject(cid_font));

  auto type0 = QPDFObjectHandle::newDictionary();
  type0.replaceKey("/Type", name("/Font"));
  type0.replaceKey("/Subtype", name("/Type0"));
  type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(base_name));
  // Identity-H reads each two-byte code in a page as the CID itself, so the codes from the usage
  // need no further encoding table.
  type0.replaceKey("/Encoding", name("/Identity-H"));
  type0.replaceKey("/DescendantFonts", descendants);
  type0.replaceKey("/ToUnicode", pdf.makeIndirectObject(QPDFObjectHandle::newStream(
                                     &pdf, to_unicode_cmap(usage.texts).toStdString())));
  return pdf.makeIndirectObject(type0);
}

} // namespace pdfcanvas
