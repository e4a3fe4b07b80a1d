/*
 * Finds the fonts of one page that share a base name and works out which texts each can draw with
 * its own codes. page_reusable_fonts opens the PDF and hands each matching dictionary to
 * read_font, which loads the embedded program and lets ReusableFontReader fill the tables. A code
 * enters the text table only with a positive width, a known text and a glyph that is present. Once
 * filled, the font is handed out as const, and encode, the width methods and unicode_program work
 * from those tables.
 */
#include "core/text/font_reuse.h"

#include "core/document/qpdf_io.h"
#include "core/text/embedded_font.h"
#include "core/text/glyph_names.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace text_edit {

// Greedy match, longest text first, without backtracking. If the font has a code for "ffi",
// "office" becomes o, ffi, c, e, with pieces starting at 0, 1, 4 and 5. Positions and lengths
// count UTF-16 units. One character without a code fails the whole text; empty text gives an empty
// list.
std::optional<std::vector<CodedPiece>> ReusableFont::encode(const QString& text) const {
  std::vector<CodedPiece> out;
  qsizetype i = 0;
  while (i < text.size()) {
    bool found = false;
    for (int len = std::min<int>(longest_, int(text.size() - i)); len >= 1 && !found; --len) {
      const auto it = by_text_.constFind(text.mid(i, len));
      if (it == by_text_.constEnd())
        continue;
      // Widths are kept in thousandths of the font size, so 500 becomes an advance of 0.5.
      out.push_back(CodedPiece{it.value(), i, len, widths_.value(it.value()) / 1000.0});
      i += len;
      found = true;
    }
    if (found)
      continue;
    const QChar c = text.at(i);
    if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QLatin1Char('\t')) {
      // A blank without a code is not a failure: the piece carries no code, only an advance to
      // move by.
      out.push_back(CodedPiece{std::nullopt, i, 1, space_advance()});
      ++i;
      continue;
    }
    return std::nullopt;
  }
  return out;
}

// Goes by code points, so a surrogate pair is looked up as one character. Blanks are passed over,
// and a character that was never recorded counts as disagreeing.
bool ReusableFont::unicode_map_agrees(const QString& text) const {
  for (char32_t c : text.toUcs4()) {
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xA0)
      continue;
    if (!unicode_agrees_.value(QString::fromUcs4(&c, 1), false))
      return false;
  }
  return true;
}

// Blank characters cannot spoil the answer, but a font with nothing recorded gives false.
bool ReusableFont::unicode_map_agrees_everywhere() const {
  for (auto it = unicode_agrees_.constBegin(); it != unicode_agrees_.constEnd(); ++it)
    if (!it.value() && !it.key().trimmed().isEmpty())
      return false;
  return !unicode_agrees_.isEmpty();
}

namespace {

// No bounds check here: the caller makes sure four bytes exist at this place. The uchar casts stop
// bytes above 0x7F from being sign-extended.
uint32_t read32(const QByteArray& b, qsizetype at) {
  return (uint32_t(uchar(b[at])) << 24) | (uint32_t(uchar(b[at + 1])) << 16) |
         (uint32_t(uchar(b[at + 2])) << 8) | uint32_t(uchar(b[at + 3]));
}
uint16_t read16(const QByteArray& b, qsizetype at) {
  return uint16_t((uchar(b[at]) << 8) | uchar(b[at + 1]));
}
void put32(QByteArray& b, uint32_t v) {
  b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void put16(QByteArray& b, uint16_t v) { b.append(char(v >> 8)).append(char(v)); }

// Sums big-endian 32-bit words and lets the sum wrap, as sfnt checksums do. A short tail is filled
// with zeros in a copy, so bytes 00 01 02 count as 0x00010200 and the table itself keeps its
// length.
uint32_t table_checksum(const QByteArray& t) {
  uint32_t sum = 0;
  QByteArray padded = t;
  while (padded.size() % 4)
    padded.append('\0');
  for (qsizetype i = 0; i < padded.size(); i += 4)
    sum += read32(padded, i);
  return sum;
}

} // namespace

// Rebuilds the program with a new cmap made from glyph_of_char_, so that each recorded character
// leads to the glyph the document's code draws. The other tables keep their contents, apart from
// one field of head, so glyph numbers stay valid. Gives nullopt when no character was recorded or
// the table directory does not fit the bytes.
std::optional<QByteArray> ReusableFont::unicode_program() const {
  const QByteArray& p = program;
  if (p.size() < 12 || glyph_of_char_.isEmpty())
    return std::nullopt;
  const uint32_t version = read32(p, 0);
  // TrueType outlines only: a CFF program's glyphs may be numbered by CIDs here.
  if (version != 0x00010000 && version != 0x74727565)
    return std::nullopt;
  const int tables = read16(p, 4);
  // The directory takes 16 bytes per table after a 12-byte header: 10 tables need 172 bytes before
  // a record may be read.
  if (p.size() < 12 + 16 * tables)
    return std::nullopt;
  // The map also keeps the tags sorted, the order an sfnt directory is written in.
  std::map<QByteArray, QByteArray> data; // tag → table, cmap left out
  for (int i = 0; i < tables; ++i) {
    const qsizetype rec = 12 + 16 * i;
    const QByteArray tag = p.mid(rec, 4);
    const uint32_t offset = read32(p, rec + 8), length = read32(p, rec + 12);
    // A single table reaching past the end discards the whole rebuild instead of dropping that
    // table.
    if (qsizetype(offset) + qsizetype(length) > p.size())
      return std::nullopt;
    if (tag != "cmap")
      data[tag] = p.mid(qsizetype(offset), qsizetype(length));
  }
  // One format-12 subtable for the Unicode platform and Windows' full repertoire.
  std::vector<std::pair<char32_t, unsigned>> pairs;
  for (auto it = glyph_of_char_.constBegin(); it != glyph_of_char_.constEnd(); ++it)
    pairs.emplace_back(it.key(), it.value());
  // Format 12 needs its groups in ascending character order, so the result must not depend on the
  // container's iteration order.
  std::sort(pairs.begin(), pairs.end());
  QByteArray sub;
  put16(sub, 12);
  put16(sub, 0);
  // The length covers the 16-byte header and one 12-byte group per character: 3 characters give
  // 52. Each group starts and ends at the same character, so neighbouring glyph numbers need not
  // be consecutive.
  put32(sub, uint32_t(16 + 12 * pairs.size()));
  put32(sub, 0);
  put32(sub, uint32_t(pairs.size()));
  for (const auto& [c, g] : pairs) {
    put32(sub, uint32_t(c));
    put32(sub, uint32_t(c));
    put32(sub, uint32_t(g));
  }
  QByteArray cmap;
  put16(cmap, 0);
  put16(cmap, 2);
  put16(cmap, 0); // Unicode, full repertoire
  put16(cmap, 4);
  // Both encoding records give offset 20, the first byte after the 4-byte header and two 8-byte
  // records, so they share one subtable.
  put32(cmap, 4 + 2 * 8);
  put16(cmap, 3); // Windows, full repertoire
  put16(cmap, 10);
  put32(cmap, 4 + 2 * 8);
  cmap += sub;
  data["cmap"] = cmap;
  // Has to be done before the loop below computes the table checksums, since head's checksum is
  // taken with this field at zero.
  if (data.count("head") && data["head"].size() >= 12)
    data["head"].replace(8, 4, QByteArray(4, '\0')); // checkSumAdjustment: recomputed by no one
  const uint16_t n = uint16_t(data.size());
  // Finds the largest power of two not above the table count, for the directory's search fields.
  // With 10 tables, power is 8 and log2 is 3, and the fields are 128, 3 and 32.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n)
    power = uint16_t(power * 2), ++log2;
  QByteArray out;
  put32(out, version);
  put16(out, n);
  put16(out, uint16_t(power * 16));
  put16(out, log2);
  put16(out, uint16_t(n * 16 - power * 16));
  // Offsets count from the start of the file, so the directory's size comes first: with 10 tables
  // the first body byte is at 172. Padding puts each table on a 4-byte boundary but is not part of
  // the recorded length: a 5-byte first table is listed as 5, and the next starts at 180.
  qsizetype offset = 12 + 16 * qsizetype(n);
  QByteArray body;
  for (const auto& [tag, table] : data) {
    out += tag;
    put32(out, table_checksum(table));
    put32(out, uint32_t(offset + body.size()));
    put32(out, uint32_t(table.size()));
    body += table;
    while (body.size() % 4)
      body.append('\0');
  }
  return out + body;
}

// Unlike widths_, which holds only codes accepted by add, all_widths_ also covers codes without a
// usable glyph, so text already on the page can be measured. The result is in thousandths, not
// divided as in encode.
double ReusableFont::code_width(unsigned code) const {
  return all_widths_.value(code, default_width_);
}

// Uses the font's own space when it has a code for one, otherwise a quarter of the font size.
double ReusableFont::space_advance() const {
  const auto it = by_text_.constFind(QStringLiteral(" "));
  if (it != by_text_.constEnd())
    return widths_.value(it.value()) / 1000.0;
  return 0.25;
}

namespace {

// Sole owner of the library; copying is deleted because two owners would free it twice. A failed
// start leaves lib null, which the caller has to test.
struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&lib) != 0)
      lib = nullptr;
  }
  ~FreeTypeLibrary() {
    if (lib)
      FT_Done_FreeType(lib);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// Must be destroyed before the library that opened the face: FT_Done_FreeType also frees its
// faces, and closing one afterwards would touch freed memory.
struct FaceHandle {
  FT_Face face = nullptr;
  ~FaceHandle() {
    if (face)
      FT_Done_Face(face);
  }
};

// Drops the leading slash. Anything that is not a name gives an empty string, so comparisons with
// a wanted name simply fail.
QString name_of(QPDFObjectHandle h) {
  return h.isName() ? QString::fromStdString(h.getName()).mid(1) : QString();
}

double number_of(QPDFObjectHandle h, double fallback = 0) {
  return h.isNumber() ? h.getNumericValue() : fallback;
}

// Data that qpdf cannot decode gives empty bytes, the same result as a missing stream, so callers
// need one test for both.
QByteArray stream_bytes(QPDFObjectHandle h) {
  if (!h.isStream())
    return {};
  try {
    const std::shared_ptr<Buffer> b = h.getStreamData(qpdf_dl_generalized);
    return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
  } catch (...) {
    return {};
  }
}

// The code → text entries of a ToUnicode CMap (bfchar and bfrange; codes of one or two bytes).
struct ToUnicode {
  std::map<unsigned, QString> map;
  int code_bytes = 1;
};

// Keeps surrogate pairs as two units and drops an odd last byte. "00660069" gives "fi".
QString utf16_hex(const QByteArray& hex) {
  const QByteArray raw = QByteArray::fromHex(hex);
  QString s;
  for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
    s.append(QChar(char16_t((uchar(raw[k]) << 8) | uchar(raw[k + 1]))));
  return s;
}

// Splits the CMap into tokens, then walks them with a mode that says which kind of block is open.
// Hex pairs outside bfchar and bfrange blocks, such as codespace ranges, are passed over. When a
// code is mapped twice, emplace keeps the first text.
ToUnicode parse_to_unicode(const QByteArray& cmap) {
  ToUnicode out;
  // Tokens: <hex>, [, ], words.
  std::vector<QByteArray> tokens;
  for (qsizetype i = 0; i < cmap.size();) {
    const char c = cmap[i];
    if (c == '<') {
      const qsizetype end = cmap.indexOf('>', i + 1);
      if (end < 0)
        break;
      // The opening < stays on the token as the mark of a hex string, and inner blanks go, so <00
      // 41> becomes "<0041". A dictionary opener << makes no token and is skipped up to the first
      // >.
      if (end == i + 1 || cmap[i + 1] != '<')
        tokens.push_back("<" + cmap.mid(i + 1, end - i - 1).simplified().replace(" ", ""));
      i = end + 1;
    } else if (c == '[' || c == ']') {
      tokens.push_back(QByteArray(1, c));
      ++i;
    } else if (c == '%') {
      while (i < cmap.size() && cmap[i] != '\n' && cmap[i] != '\r')
        ++i;
    } else if (QChar::isSpace(uchar(c))) {
      ++i;
    } else {
      qsizetype j = i;
      // A word also ends at < or a bracket, so "beginbfchar<01>" written without a blank still
      // splits in two.
      while (j < cmap.size() && !QChar::isSpace(uchar(cmap[j])) && cmap[j] != '<' &&
             cmap[j] != '[' && cmap[j] != ']')
        ++j;
      tokens.push_back(cmap.mid(i, std::max<qsizetype>(1, j - i)));
      i = std::max(j, i + 1);
    }
  }
  auto hex = [](const QByteArray& t) { return t.startsWith('<') ? t.mid(1) : QByteArray(); };
  auto code_of = [&](const QByteArray& t, bool* ok) {
    const QByteArray h = hex(t);
    if (h.size() > 2)
      out.code_bytes = 2;
    return h.toUInt(ok, 16);
  };
  enum { None, Char, Range } mode = None;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const QByteArray& t = tokens[k];
    // Testing the end of the token also accepts a count written without a blank, as in
    // "2beginbfchar".
    if (t.endsWith("beginbfchar")) {
      mode = Char;
      continue;
    }
    if (t.endsWith("beginbfrange")) {
      mode = Range;
      continue;
    }
    if (t.startsWith("end")) {
      mode = None;
      continue;
    }
    if (mode == Char && t.startsWith('<') && k + 1 < tokens.size()) {
      bool ok = false;
      const unsigned code = code_of(t, &ok);
      if (ok && tokens[k + 1].startsWith('<'))
        out.map.emplace(code, utf16_hex(hex(tokens[k + 1])));
      // Steps over the destination, which would otherwise be read as the next source code.
      ++k;
    } else if (mode == Range && t.startsWith('<') && k + 2 < tokens.size()) {
      bool ok1 = false, ok2 = false;
      const unsigned lo = code_of(t, &ok1), hi = code_of(tokens[k + 1], &ok2);
      if (!ok1 || !ok2 || hi < lo || hi - lo > 0xFFFF) {
        k += 2;
        continue;
      }
      if (tokens[k + 2] == "[") {
        size_t m = k + 3;
        // Array form: one text per code from lo upwards. Entries beyond hi are read but not
        // stored, so the walk still ends at the closing bracket.
        for (unsigned code = lo; m < tokens.size() && tokens[m] != "]"; ++m, ++code)
          if (code <= hi)
            out.map.emplace(code, utf16_hex(hex(tokens[m])));
        k = m;
      } else {
        QString base = utf16_hex(hex(tokens[k + 2]));
        for (unsigned code = lo; code <= hi && !base.isEmpty(); ++code) {
          out.map.emplace(code, base);
          // Only the last UTF-16 unit counts up: <0003> <0005> <0041> gives 3 → A, 4 → B, 5 → C.
          base[base.size() - 1] = QChar(char16_t(base.back().unicode() + 1));
        }
        k += 2;
      }
    }
  }
  return out;
}

// The f-ligatures also stand for their letters, as readers copy them out.
QString ligature_letters(const QString& text) {
  if (text.size() != 1)
    return {};
  switch (text.at(0).unicode()) {
  case 0xFB00:
    return QStringLiteral("ff");
  case 0xFB01:
    return QStringLiteral("fi");
  case 0xFB02:
    return QStringLiteral("fl");
  case 0xFB03:
    return QStringLiteral("ffi");
  case 0xFB04:
    return QStringLiteral("ffl");
  default:
    return {};
  }
}

bool blank_text(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

// Fills a ReusableFont from one open face, which it borrows and does not close. Lookups change the
// face's active character map, so each selects its map first and relies on none left by an earlier
// call.
struct ReusableFontReader {
  FT_Face face = nullptr;

  // Glyph 0 is the missing-glyph shape and never counts. The range check is left out for CID-keyed
  // programs, where the number is a CID and may exceed the glyph count. Blank text only needs a
  // glyph that loads; other text needs outline points, which rules out glyphs emptied by
  // subsetting. Loading unscaled avoids having to set a size first.
  bool glyph_present(unsigned gid, bool blank, bool cid_keyed) const {
    if (gid == 0 || (!cid_keyed && gid >= unsigned(face->num_glyphs)))
      return false;
    if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      return false;
    if (blank)
      return true;
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
  }

  FT_CharMap charmap(int platform, int encoding) const {
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->platform_id == platform && face->charmaps[i]->encoding_id == encoding)
        return face->charmaps[i];
    return nullptr;
  }

  // Returns 0 both for a missing map and for a code without a glyph, so callers can try one map
  // after another until the result is not 0.
  unsigned index_in(FT_CharMap map, FT_ULong code) const {
    if (!map || FT_Set_Charmap(face, map) != 0)
      return 0;
    return FT_Get_Char_Index(face, code);
  }

  // Whether the program's own Unicode map sends `text` (one character) to `gid`.
  bool unicode_gives(const QString& text, unsigned gid) const {
    const QList<uint> cps = text.toUcs4();
    if (cps.size() != 1)
      return false;
    // Only the first Unicode map in the face's list is asked; the later ones are not tried when it
    // disagrees.
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) {
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0)
          return false;
        return FT_Get_Char_Index(face, cps.front()) == gid;
      }
    return false;
  }

  // The first code offered for a text keeps it. Both readers go through codes in ascending order,
  // so that is the lowest usable one. The agreement flag and glyph of a single character are
  // recorded from that same code, while the width is stored for each accepted code.
  void add(ReusableFont& font, const QString& text, unsigned code, double width, unsigned gid) {
    if (text.isEmpty() || width <= 0)
      return;
    if (text.toUcs4().size() == 1 && !font.unicode_agrees_.contains(text)) {
      font.unicode_agrees_.insert(text, unicode_gives(text, gid));
      font.glyph_of_char_.insert(text.toUcs4().front(), gid);
    }
    auto put = [&](const QString& t) {
      if (!font.by_text_.contains(t)) {
        font.by_text_.insert(t, code);
        font.longest_ = std::max(font.longest_, int(t.size()));
      }
    };
    put(text);
    // U+FB01 is stored under itself and under "fi", which raises longest_ to at least 2 so that
    // encode tries pairs. Letters that already have a code keep it.
    if (const QString letters = ligature_letters(text); !letters.isEmpty())
      put(letters);
    font.widths_.insert(code, width);
  }

  // For each of the 256 codes finds the width, the glyph name, the glyph and the text, in that
  // order, since each step may need the one before. TrueType programs are searched mainly through
  // character maps, others by glyph name or built-in encoding.
  void read_simple(ReusableFont& font, QPDFObjectHandle dict, QPDFObjectHandle descriptor,
                   const ToUnicode& to_unicode, bool truetype) {
    const int first = int(number_of(dict.getKey("/FirstChar")));
    QPDFObjectHandle widths = dict.getKey("/Widths");
    const double missing = number_of(descriptor.getKey("/MissingWidth"));
    const int flags = int(number_of(descriptor.getKey("/Flags")));
    const bool symbolic = (flags & 4) != 0;
    QPDFObjectHandle encoding = dict.getKey("/Encoding");
    QString base_encoding;
    std::map<unsigned, QString> differences;
    if (encoding.isName()) {
      base_encoding = name_of(encoding);
    } else if (encoding.isDictionary()) {
      base_encoding = name_of(encoding.getKey("/BaseEncoding"));
      QPDFObjectHandle diff = encoding.getKey("/Differences");
      unsigned code = 0;
      // A number sets the current code and each name takes the next one: [65 /A /B 97 /a] gives 65
      // → A, 66 → B, 97 → a.
      if (diff.isArray())
        for (int k = 0; k < diff.getArrayNItems(); ++k) {
          QPDFObjectHandle item = diff.getArrayItem(k);
          if (item.isNumber())
            code = unsigned(std::max(0.0, item.getNumericValue()));
          else if (item.isName())
            differences[code++] = name_of(item);
        }
    }
    const bool has_encoding = !encoding.isNull();
    // The program's own encoding (Type 1 and CFF) for codes the dictionary does not name.
    FT_CharMap builtin = nullptr;
    // The first matching map is kept when the program has several.
    if (!truetype)
      for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM ||
            face->charmaps[i]->encoding == FT_ENCODING_ADOBE_STANDARD ||
            face->charmaps[i]->encoding == FT_ENCODING_ADOBE_EXPERT ||
            face->charmaps[i]->encoding == FT_ENCODING_ADOBE_LATIN_1)
          builtin = builtin ? builtin : face->charmaps[i];
    const FT_CharMap symbol_map = charmap(TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS);
    const FT_CharMap mac_map = charmap(TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN);
    const FT_CharMap unicode_map = charmap(TT_PLATFORM_MICROSOFT, TT_MS_ID_UNICODE_CS);
    font.default_width_ = missing;
    for (unsigned code = 0; code < 256; ++code) {
      double width = missing;
      // Widths start at FirstChar: with FirstChar 32, code 65 reads element 33. Codes outside the
      // array use MissingWidth.
      if (widths.isArray() && int(code) >= first && int(code) - first < widths.getArrayNItems())
        width = number_of(widths.getArrayItem(int(code) - first), missing);
      // Stored before the checks below, so code_width also knows codes that are refused here.
      font.all_widths_.insert(code, width);
      if (width <= 0)
        continue;
      QString glyph_name;
      if (auto it = differences.find(code); it != differences.end())
        glyph_name = it->second;
      else if (const auto c = encoding_char(base_encoding, code))
        glyph_name = glyph_name_of(*c);
      unsigned gid = 0;
      if (truetype) {
        QString named_text = glyph_name_text(glyph_name);
        if (named_text.isEmpty())
          if (const auto c = encoding_char(base_encoding, code))
            named_text = QString::fromUcs4(&*c, 1);
        // A non-symbolic font with an encoding is looked up by character first. Otherwise the raw
        // code is tried in the symbol and Macintosh maps, and the character and glyph name serve
        // as last resorts. Each step runs only while gid is still 0.
        if (unicode_map && has_encoding && !symbolic && named_text.size() == 1)
          gid = index_in(unicode_map, named_text.at(0).unicode());
        // Symbol maps may hold their codes at a raised base: code 0x41 is tried as 0x41, 0xF041,
        // 0xF141 and 0xF241 until one gives a glyph.
        for (FT_ULong base : {0x0000, 0xF000, 0xF100, 0xF200})
          if (!gid && symbol_map)
            gid = index_in(symbol_map, base | code);
        if (!gid && mac_map)
          gid = index_in(mac_map, code);
        if (!gid && unicode_map && named_text.size() == 1)
          gid = index_in(unicode_map, named_text.at(0).unicode());
        if (!gid && !glyph_name.isEmpty() && FT_HAS_GLYPH_NAMES(face))
          gid = FT_Get_Name_Index(face, glyph_name.toLatin1().constData());
      } else if (!glyph_name.isEmpty()) {
        gid = FT_Get_Name_Index(face, glyph_name.toLatin1().constData());
      } else if (builtin) {
        gid = index_in(builtin, code);
        char buffer[64] = {};
        // The dictionary gave no name for this code, so the name is read back from the program;
        // without it, only ToUnicode could supply the text.
        if (gid && FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, gid, buffer, 63) == 0)
          glyph_name = QString::fromLatin1(buffer);
      }
      QString text;
      // ToUnicode takes precedence over the text derived from the glyph name.
      if (auto it = to_unicode.map.find(code); it != to_unicode.map.end())
        text = it->second;
      else
        text = glyph_name_text(glyph_name);
      if (text.isEmpty() || !glyph_present(gid, blank_text(text), false))
        continue;
      add(font, text, code, width, gid);
    }
  }

  // Goes through the ToUnicode entries, the only source of text used for these codes. A font
  // without them gets no entries, and read_font then refuses it.
  void read_composite(ReusableFont& font, QPDFObjectHandle descendant,
                      const ToUnicode& to_unicode) {
    const bool truetype = name_of(descendant.getKey("/Subtype")) == QLatin1String("CIDFontType2");
    const double default_width = number_of(descendant.getKey("/DW"), 1000);
    std::map<unsigned, double> widths;
    QPDFObjectHandle w = descendant.getKey("/W");
    if (w.isArray()) {
      const int n = w.getArrayNItems();
      // Reads the two forms of /W: [10 [500 600] 20 22 700] gives 10 → 500, 11 → 600 and 20 to 22
      // → 700. A malformed entry ends the loop but keeps the widths read so far.
      for (int k = 0; k < n;) {
        QPDFObjectHandle a = w.getArrayItem(k);
        QPDFObjectHandle b = k + 1 < n ? w.getArrayItem(k + 1) : QPDFObjectHandle::newNull();
        if (!a.isNumber())
          break;
        const unsigned start = unsigned(std::max(0.0, a.getNumericValue()));
        if (b.isArray()) {
          for (int m = 0; m < b.getArrayNItems(); ++m)
            widths[start + unsigned(m)] = number_of(b.getArrayItem(m));
          k += 2;
        } else if (b.isNumber() && k + 2 < n) {
          const unsigned end = unsigned(std::max(0.0, b.getNumericValue()));
          const double value = number_of(w.getArrayItem(k + 2));
          // At most 65536 codes are taken from one entry, so a huge last code cannot make the loop
          // run on.
          for (unsigned c = start; c <= end && c - start < 0x10000; ++c)
            widths[c] = value;
          k += 3;
        } else {
          break;
        }
      }
    }
    font.default_width_ = default_width;
    for (const auto& [code, width] : widths)
      font.all_widths_.insert(code, width);
    QByteArray cid_to_gid;
    QPDFObjectHandle map = descendant.getKey("/CIDToGIDMap");
    if (map.isStream())
      cid_to_gid = stream_bytes(map);
    const bool cid_keyed = !truetype && FT_IS_CID_KEYED(face);
    for (const auto& [code, text] : to_unicode.map) {
      if (code > 0xFFFF || text.isEmpty())
        continue;
      const auto wit = widths.find(code);
      const double width = wit != widths.end() ? wit->second : default_width;
      unsigned gid = code;
      if (truetype && map.isStream()) {
        // The map holds two big-endian bytes per CID: CID 5 uses bytes 10 and 11. A CID beyond its
        // end is skipped, so a stream that could not be decoded leaves no usable code.
        if (qsizetype(code) * 2 + 1 >= cid_to_gid.size())
          continue;
        gid = (uchar(cid_to_gid[qsizetype(code) * 2]) << 8) |
              uchar(cid_to_gid[qsizetype(code) * 2 + 1]);
      }
      if (!glyph_present(gid, blank_text(text), cid_keyed))
        continue;
      add(font, text, code, width, gid);
    }
  }
};

namespace {

// Gives nullptr for a font whose codes or program cannot be used, so the caller adds only fonts
// with at least one drawable text. The library must stay open for the whole call.
std::shared_ptr<const ReusableFont> read_font(FT_Library lib, QPDFObjectHandle dict) {
  auto font = std::make_shared<ReusableFont>();
  font->subtype = name_of(dict.getKey("/Subtype"));
  QPDFObjectHandle descendant;
  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  const bool composite = font->subtype == QLatin1String("Type0");
  if (composite) {
    // Only identity codes: two bytes that are the CID itself, along a line or a column.
    const QString encoding = name_of(dict.getKey("/Encoding"));
    if (encoding != QLatin1String("Identity-H") && encoding != QLatin1String("Identity-V"))
      return nullptr;
    font->vertical = encoding == QLatin1String("Identity-V");
    QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1)
      return nullptr;
    descendant = descendants.getArrayItem(0);
    if (!descendant.isDictionary())
      return nullptr;
    descriptor = descendant.getKey("/FontDescriptor");
  } else if (font->subtype != QLatin1String("Type1") && font->subtype != QLatin1String("MMType1") &&
             font->subtype != QLatin1String("TrueType")) {
    return nullptr; // Type 3 glyphs are drawings of the document's own, not a font program
  }
  if (!descriptor.isDictionary())
    return nullptr;
  QPDFObjectHandle file = descriptor.getKey("/FontFile2");
  // A FontFile2 program sends a simple font down the TrueType path even if its dictionary says
  // Type1, because the glyph search depends on what the program contains.
  bool truetype_program = file.isStream();
  if (!file.isStream())
    file = descriptor.getKey("/FontFile3");
  if (!file.isStream())
    file = descriptor.getKey("/FontFile");
  font->program = stream_bytes(file);
  if (font->program.isEmpty())
    return nullptr;
  if (file.isStream() && name_of(file.getDict().getKey("/Subtype")) == QLatin1String("OpenType"))
    truetype_program = font->subtype == QLatin1String("TrueType");
  // FreeType reads font->program in place, so those bytes must not change or go away while the
  // face is open. Being declared after font, the face is closed first.
  FaceHandle face;
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font->program.constData()),
                         FT_Long(font->program.size()), 0, &face.face) != 0)
    return nullptr;
  if (face.face->family_name)
    font->family = QString::fromUtf8(face.face->family_name);
  if (face.face->style_name)
    font->style = QString::fromUtf8(face.face->style_name);
  const ToUnicode to_unicode = parse_to_unicode(stream_bytes(dict.getKey("/ToUnicode")));
  ReusableFontReader reader{face.face};
  auto* writable = const_cast<ReusableFont*>(font.get());
  if (composite)
    reader.read_composite(*writable, descendant, to_unicode);
  else
    reader.read_simple(*writable, dict, descriptor, to_unicode,
                       font->subtype == QLatin1String("TrueType") || truetype_program);
  if (font->drawable_count() == 0)
    return nullptr;
  return font;
}

} // namespace

// Several fonts can come back: subsets "ABCDEF+Arial" and "GHIJKL+Arial" share the base name
// Arial. An empty name, a page index out of range and a page without fonts all give an empty list.
std::vector<std::shared_ptr<const ReusableFont>>
page_reusable_fonts(const QByteArray& pdf, int page_index, const QString& stored_name) {
  std::vector<std::shared_ptr<const ReusableFont>> out;
  const QString want = base_font_name(stored_name);
  if (want.isEmpty())
    return out;
  try {
    // Declared ahead of the loop so that it outlives the faces read_font opens and closes.
    FreeTypeLibrary freetype;
    if (!freetype.lib)
      return out;
    const std::unique_ptr<QPDF> qpdf = open_qpdf(pdf, {});
    const std::vector<QPDFObjectHandle> pages = qpdf->getAllPages();
    if (page_index < 0 || size_t(page_index) >= pages.size())
      return out;
    QPDFObjectHandle resources =
        QPDFPageObjectHelper(pages[size_t(page_index)]).getAttribute("/Resources", false);
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : resources;
    if (!fonts.isDictionary())
      return out;
    std::set<QPDFObjGen> seen;
    for (auto& [key, dict] : fonts.ditems()) {
      if (!dict.isDictionary())
        continue;
      // One font object listed under two resource names is read once. Direct dictionaries have no
      // object number to compare, so they are not checked for repeats.
      if (dict.isIndirect() && !seen.insert(dict.getObjGen()).second)
        continue;
      QString base = name_of(dict.getKey("/BaseFont"));
      if (base_font_name(base) != want)
        continue;
      if (std::shared_ptr<const ReusableFont> font = read_font(freetype.lib, dict))
        out.push_back(std::move(font));
    }
  } catch (...) {
    // Fonts collected before the exception are dropped too, so the caller gets a full result or
    // none.
    out.clear();
  }
  return out;
}

} // namespace text_edit
