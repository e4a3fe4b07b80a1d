/*
 * Turns a PDF font dictionary into the measures needed to place its glyphs, and cuts the strings
 * of text operators into glyphs with them. GlyphMetrics::read fills one object: the code space,
 * the mapping from codes to CIDs, the advances, the vertical metrics and the ascent and descent,
 * all lengths in thousandths of the text size. GlyphMetrics::glyphs then splits a byte string by
 * the code space and looks up each code through cid_of and width_of. A font that cannot be
 * measured reliably yields an object that carries a message instead, because a guessed advance
 * would shift every glyph after it.
 */
#include "core/redaction/glyph_metrics.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/i18n/i18n.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>
#include <qpdf/Buffer.hh>
#include <regex>

namespace redaction {
namespace {

// Null is not a number, so a missing key gives the fallback and the result of getKey can be passed
// in directly.
double number_or(QPDFObjectHandle o, double fallback) {
  return o.isNumber() && std::isfinite(o.getNumericValue()) ? o.getNumericValue() : fallback;
}

// Gives the name without its leading slash, or an empty string when there is none. Only the place
// of the plus sign is tested: "ABCDEF+Arial" becomes "Arial". The size must exceed 7 so that
// something is left after the cut.
std::string base_name(QPDFObjectHandle font) {
  QPDFObjectHandle name = font.getKey("/BaseFont");
  if (!name.isName())
    return {};
  std::string n = name.getName().substr(1);
  // A subset's tag: six capitals and a plus sign.
  if (n.size() > 7 && n[6] == '+')
    n = n.substr(7);
  return n;
}

// The catalogue font with the advances of a standard font the file names without widths
// (Helvetica and Arial, Times and Times New Roman, Courier and Courier New), or "".
QString metric_twin(const std::string& name) {
  // Case and spaces are levelled first because files spell these names in many ways: "Times New
  // Roman,BoldItalic" becomes "timesnewroman,bolditalic", which gives Times New Roman with bold
  // and italic set.
  QString n = QString::fromStdString(name).toLower();
  n.remove(QLatin1Char(' '));
  const bool bold = n.contains(QLatin1String("bold"));
  const bool italic = n.contains(QLatin1String("italic")) || n.contains(QLatin1String("oblique"));
  QString base;
  if (n.startsWith(QLatin1String("helvetica")) || n.startsWith(QLatin1String("arial")))
    base = QStringLiteral("Arial");
  else if (n.startsWith(QLatin1String("times")))
    base = QStringLiteral("Times New Roman");
  else if (n.startsWith(QLatin1String("courier")))
    base = QStringLiteral("Courier New");
  else
    return {};
  return font_variant(base, bold, italic);
}

// The Unicode character of a glyph name of the Latin fonts: single letters and digits'
// names, the ASCII punctuation, "uniXXXX" and "uXXXX[XX]", and accented letters
// ("egrave"); 0 for another name.
char32_t unicode_of_glyph_name(const std::string& name) {
  static const std::map<std::string, char32_t> names = {{"space", ' '},
                                                        {"exclam", '!'},
                                                        {"quotedbl", '"'},
                                                        {"numbersign", '#'},
                                                        {"dollar", '$'},
                                                        {"percent", '%'},
                                                        {"ampersand", '&'},
                                                        {"quotesingle", '\''},
                                                        {"quoteright", 0x2019},
                                                        {"parenleft", '('},
                                                        {"parenright", ')'},
                                                        {"asterisk", '*'},
                                                        {"plus", '+'},
                                                        {"comma", ','},
                                                        {"hyphen", '-'},
                                                        {"period", '.'},
                                                        {"slash", '/'},
                                                        {"zero", '0'},
                                                        {"one", '1'},
                                                        {"two", '2'},
                                                        {"three", '3'},
                                                        {"four", '4'},
                                                        {"five", '5'},
                                                        {"six", '6'},
                                                        {"seven", '7'},
                                                        {"eight", '8'},
                                                        {"nine", '9'},
                                                        {"colon", ':'},
                                                        {"semicolon", ';'},
                                                        {"less", '<'},
                                                        {"equal", '='},
                                                        {"greater", '>'},
                                                        {"question", '?'},
                                                        {"at", '@'},
                                                        {"bracketleft", '['},
                                                        {"backslash", '\\'},
                                                        {"bracketright", ']'},
                                                        {"asciicircum", '^'},
                                                        {"underscore", '_'},
                                                        {"grave", '`'},
                                                        {"quoteleft", 0x2018},
                                                        {"braceleft", '{'},
                                                        {"bar", '|'},
                                                        {"braceright", '}'},
                                                        {"asciitilde", '~'},
                                                        {"endash", 0x2013},
                                                        {"emdash", 0x2014},
                                                        {"bullet", 0x2022},
                                                        {"quotedblleft", 0x201c},
                                                        {"quotedblright", 0x201d},
                                                        {"ellipsis", 0x2026},
                                                        {"Euro", 0x20ac},
                                                        {"degree", 0xb0},
                                                        {"section", 0xa7},
                                                        {"germandbls", 0xdf},
                                                        {"nbspace", 0xa0},
                                                        {"copyright", 0xa9},
                                                        {"registered", 0xae},
                                                        {"guillemotleft", 0xab},
                                                        {"guillemotright", 0xbb}};
  // Single letters stand for themselves; digits never come this way, since their glyph names are
  // spelled out and found in the table.
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return char32_t(static_cast<unsigned char>(name[0]));
  if (auto it = names.find(name); it != names.end())
    return it->second;
  // The whole name must match: "uni00E9" gives 0xE9 through the first group and "u1F600" gives
  // 0x1F600 through the second, while a name for several characters such as "uni00410042" matches
  // neither.
  static const std::regex uni("uni([0-9A-Fa-f]{4})|u([0-9A-Fa-f]{4,6})");
  std::smatch m;
  if (std::regex_match(name, m, uni))
    return char32_t(std::stoul(m[1].matched ? m[1].str() : m[2].str(), nullptr, 16));
  static const std::map<std::string, char16_t> marks = {
      {"grave", 0x300},    {"acute", 0x301}, {"circumflex", 0x302}, {"tilde", 0x303},
      {"dieresis", 0x308}, {"ring", 0x30a},  {"cedilla", 0x327}};
  // An accented letter is built from its base and a combining mark: "egrave" is 'e' plus U+0300,
  // which NFC joins into U+00E8. When no joined character exists the result keeps two units, and
  // the name counts as unknown. The table above is searched first, so "grave" alone is the accent
  // itself.
  if (name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    if (auto it = marks.find(name.substr(1)); it != marks.end()) {
      const QString composed =
          (QString(QChar(name[0])) + QChar(it->second)).normalized(QString::NormalizationForm_C);
      if (composed.size() == 1)
        return composed.at(0).unicode();
    }
  }
  return 0;
}

// Code → character of a simple font without widths: its base encoding (WinAnsi for the
// Latin fonts when none is named) and the /Differences. False when a name is unknown.
bool simple_font_characters(QPDFObjectHandle font, std::map<unsigned, char32_t>& out) {
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  std::string base = "/WinAnsiEncoding";
  if (encoding.isName())
    base = encoding.getName();
  else if (encoding.isDictionary() && encoding.getKey("/BaseEncoding").isName())
    base = encoding.getKey("/BaseEncoding").getName();
  QStringDecoder decoder(base == "/MacRomanEncoding" ? "macintosh" : "windows-1252");
  // Control codes are left out, and so are bytes that decode to nothing usable. A code missing
  // from `out` later takes the font's default width.
  for (unsigned c = 32; c < 256; ++c) {
    char byte = char(c);
    QString s =
        decoder.isValid() ? decoder.decode(QByteArray(&byte, 1)) : QString(QChar(char16_t(c)));
    if (s.size() == 1 && !s.at(0).isNull() && s.at(0) != QChar::ReplacementCharacter)
      out[c] = s.at(0).unicode();
  }
  if (base == "/StandardEncoding") {
    // In StandardEncoding these two codes are the curly quotes, where the decoded table has the
    // straight apostrophe and the grave accent.
    out[0x27] = 0x2019;
    out[0x60] = 0x2018;
  }
  if (!encoding.isDictionary())
    return true;
  QPDFObjectHandle differences = encoding.getKey("/Differences");
  if (!differences.isArray())
    return true;
  // A number sets the current code and each name after it takes the next one: [39 /quotesingle 96
  // /grave /a] sets codes 39, 96 and 97. These entries override the base encoding.
  unsigned code = 0;
  for (int i = 0; i < differences.getArrayNItems(); ++i) {
    QPDFObjectHandle item = differences.getArrayItem(i);
    if (item.isInteger()) {
      code = unsigned(std::max<long long>(0, item.getIntValue()));
    } else if (item.isName()) {
      const char32_t u = unicode_of_glyph_name(item.getName().substr(1));
      // An unknown name fails the whole font, since its advance could not be looked up. /.notdef
      // is the exception: it has no character by definition and is stored as 0.
      if (u == 0 && item.getName() != "/.notdef")
        return false;
      out[code++] = u;
    }
  }
  return true;
}

// The first byte is the most significant: 01 41 gives 0x0141, or 321. The cast matters because a
// signed char such as 0xE9 would otherwise be sign-extended and set all the higher bits. Up to
// four bytes fit.
unsigned big_endian(const std::string& bytes) {
  unsigned v = 0;
  for (char c : bytes)
    v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

// Hex strings "<…>" of a CMap section, in order.
std::vector<std::string> hex_tokens_and_numbers(const std::string& section) {
  std::vector<std::string> out;
  // Decimal numbers are returned as well, since the CIDs of a CMap are written that way. Hex
  // tokens keep their angle brackets, by which token_value tells the two apart: "<0020> <007E> 1"
  // gives three tokens.
  static const std::regex token("<([0-9A-Fa-f]*)>|(-?[0-9]+)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), token);
       it != std::sregex_iterator(); ++it)
    out.push_back((*it)[0].str());
  return out;
}

// `length` receives the number of bytes the hex digits stand for, so "<0041>" gives the value 65
// and length 2; the length matters because <41> and <0041> are different codes. A decimal token
// leaves `length` untouched, and a negative one reads as 0. A number too large for the conversion
// throws, which GlyphMetrics::read turns into an unusable font.
unsigned token_value(const std::string& t, int* length = nullptr) {
  if (!t.empty() && t[0] == '<') {
    const std::string hex = t.substr(1, t.size() - 2);
    if (length)
      *length = int((hex.size() + 1) / 2);
    return hex.empty() ? 0 : unsigned(std::stoul(hex, nullptr, 16));
  }
  return unsigned(std::max(0L, std::stol(t)));
}

// A CMap may split its entries over several sections of the same kind, so all of them are
// collected in order, without the keywords. A section with no end keyword stops the search.
std::vector<std::string> sections(const std::string& text, const std::string& begin,
                                  const std::string& end) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find(begin, at)) != std::string::npos) {
    const size_t stop = text.find(end, at);
    if (stop == std::string::npos)
      break;
    out.push_back(text.substr(at + begin.size(), stop - at - begin.size()));
    at = stop + end.size();
  }
  return out;
}

} // namespace

// A fresh object with nothing but the message set, so measures already read for a font that fails
// half-way are not handed out.
std::shared_ptr<const GlyphMetrics> GlyphMetrics::unusable(const QString& why) {
  auto m = std::make_shared<GlyphMetrics>();
  m->problem_ = why;
  return m;
}

// Works on one of two paths. A composite font (/Type0) has its code space and CID mapping read
// from /Encoding and its advances from the descendant font, keyed by CID. A simple font has
// one-byte codes and advances keyed by code, from /Widths or from a metric twin. The descriptor is
// applied last, over the heights set on the way.
std::shared_ptr<const GlyphMetrics> GlyphMetrics::read(QPDFObjectHandle font) {
  auto m = std::make_shared<GlyphMetrics>();
  try {
    if (!font.isDictionary())
      return unusable(tr("un carattere del testo non è definito"));
    const std::string subtype =
        font.getKey("/Subtype").isName() ? font.getKey("/Subtype").getName() : "";
    const QString label = QString::fromStdString(base_name(font));
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (subtype == "/Type0") {
      m->composite_ = true;
      QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
      QPDFObjectHandle cid_font = descendants.isArray() && descendants.getArrayNItems() > 0
                                      ? descendants.getArrayItem(0)
                                      : QPDFObjectHandle();
      if (!cid_font.isDictionary())
        return unusable(fill(tr("il carattere {} non ha il suo carattere CID"), {label}));
      // In a composite font the descriptor belongs to the descendant, not to the outer dictionary.
      descriptor = cid_font.getKey("/FontDescriptor");
      QPDFObjectHandle encoding = font.getKey("/Encoding");
      if (encoding.isName()) {
        const std::string name = encoding.getName();
        // The names of the predefined CMaps for vertical writing end in "-V".
        m->vertical_ = name.size() > 2 && name.substr(name.size() - 2) == "-V";
        m->codespace_ = {CodeRange{2, 0, 0xffff}};
        if (name != "/Identity-H" && name != "/Identity-V") {
          // A predefined CMap of two-byte codes (the UCS-2 ones) maps codes to CIDs by its
          // own table: the advances are known only when every CID has the default one.
          const bool two_byte = name.find("UCS2") != std::string::npos;
          if (!two_byte || cid_font.getKey("/W").isArray())
            return unusable(
                fill(tr("il carattere {} usa una codifica che non si può misurare"), {label}));
          // Without a /W array every width lookup ends at the default, so taking the code for the
          // CID cannot pick a wrong width.
          m->identity_ = true;
        }
      } else if (encoding.isStream()) {
        // A CMap built on another one inherits mappings that the parsing below does not read, so
        // some CIDs would be wrong.
        if (encoding.getDict().getKey("/UseCMap").isName() ||
            encoding.getDict().getKey("/UseCMap").isStream())
          return unusable(
              fill(tr("il carattere {} usa una codifica che non si può misurare"), {label}));
        const std::shared_ptr<Buffer> data = encoding.getStreamData(qpdf_dl_generalized);
        const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // The writing mode can stand in the CMap's text or in its stream dictionary; either one is
        // enough.
        m->vertical_ = text.find("/WMode 1") != std::string::npos ||
                       number_or(encoding.getDict().getKey("/WMode"), 0) == 1;
        for (const std::string& s : sections(text, "begincodespacerange", "endcodespacerange")) {
          const std::vector<std::string> t = hex_tokens_and_numbers(s);
          // The tokens come in pairs, low and high, and the digits of the low one give the code
          // length: "<00> <80> <8140> <9FFC>" makes a one-byte range 0 to 0x80 and a two-byte
          // range 0x8140 to 0x9FFC.
          for (size_t i = 0; i + 1 < t.size(); i += 2) {
            CodeRange r;
            r.low = token_value(t[i], &r.length);
            r.high = token_value(t[i + 1]);
            m->codespace_.push_back(r);
          }
        }
        m->identity_ = false;
        for (const std::string& s : sections(text, "begincidrange", "endcidrange")) {
          const std::vector<std::string> t = hex_tokens_and_numbers(s);
          // The tokens come in threes: first code, last code and the CID of the first.
          for (size_t i = 0; i + 2 < t.size(); i += 3)
            m->cid_ranges_.push_back(
                {token_value(t[i]), token_value(t[i + 1]), token_value(t[i + 2])});
        }
        // Single codes are stored as ranges one code wide. They come after the real ranges, and
        // cid_of takes the first match, so a code listed in both ways follows its range.
        for (const std::string& s : sections(text, "begincidchar", "endcidchar")) {
          const std::vector<std::string> t = hex_tokens_and_numbers(s);
          for (size_t i = 0; i + 1 < t.size(); i += 2) {
            const unsigned c = token_value(t[i]);
            m->cid_ranges_.push_back({c, c, token_value(t[i + 1])});
          }
        }
        // Without a code space there is no telling where one code ends and the next begins.
        if (m->codespace_.empty())
          return unusable(
              fill(tr("il carattere {} usa una codifica che non si può misurare"), {label}));
      } else {
        return unusable(
            fill(tr("il carattere {} usa una codifica che non si può misurare"), {label}));
      }
      // 1000 is the width the PDF format sets when /DW is missing. It has to be known before /W is
      // read, where it replaces entries that are not numbers.
      m->default_width_ = number_or(cid_font.getKey("/DW"), 1000);
      QPDFObjectHandle w = cid_font.getKey("/W");
      if (w.isArray()) {
        const int n = w.getArrayNItems();
        // /W mixes two forms, a first CID with an array of widths and a first and last CID with
        // one width. [1 [500 600] 10 12 700] gives CID 1 the width 500, CID 2 600 and CIDs 10 to
        // 12 700. The index moves on by 2 or 3 to match the form just read.
        for (int i = 0; i < n;) {
          QPDFObjectHandle first = w.getArrayItem(i);
          if (!first.isNumber())
            break;
          QPDFObjectHandle next = i + 1 < n ? w.getArrayItem(i + 1) : QPDFObjectHandle();
          if (next.isArray()) {
            unsigned c = unsigned(std::max(0.0, first.getNumericValue()));
            for (int k = 0; k < next.getArrayNItems(); ++k)
              m->widths_[c++] = number_or(next.getArrayItem(k), m->default_width_);
            i += 2;
          } else if (i + 2 < n) {
            const unsigned lo = unsigned(std::max(0.0, first.getNumericValue()));
            const unsigned hi = unsigned(std::max(0.0, number_or(next, 0)));
            const double width = number_or(w.getArrayItem(i + 2), m->default_width_);
            // The second condition limits a range to 65536 entries. It also ends the loop when
            // `hi` is the largest unsigned value, where c <= hi would always hold.
            for (unsigned c = lo; c <= hi && c - lo < 65536; ++c)
              m->widths_[c] = width;
            i += 3;
          } else {
            break;
          }
        }
      }
      // /DW2 holds the vertical position of the origin and then the vertical advance. Only these
      // two are set, so the default's horizontal offset keeps the rule it started with.
      QPDFObjectHandle dw2 = cid_font.getKey("/DW2");
      if (dw2.isArray() && dw2.getArrayNItems() == 2) {
        m->default_vertical_.vy = number_or(dw2.getArrayItem(0), 880);
        m->default_vertical_.w1 = number_or(dw2.getArrayItem(1), -1000);
      }
      QPDFObjectHandle w2 = cid_font.getKey("/W2");
      if (w2.isArray()) {
        const int n = w2.getArrayNItems();
        // The same two forms as in /W, but with three numbers for each CID: vertical advance, then
        // the x and y of the origin offset. [120 [-900 500 880]] describes CID 120, and [120 130
        // -900 500 880] gives CIDs 120 to 130 the same three values.
        for (int i = 0; i < n;) {
          QPDFObjectHandle first = w2.getArrayItem(i);
          if (!first.isNumber())
            break;
          QPDFObjectHandle next = i + 1 < n ? w2.getArrayItem(i + 1) : QPDFObjectHandle();
          if (next.isArray()) {
            unsigned c = unsigned(std::max(0.0, first.getNumericValue()));
            // Stops at the last full group of three, so leftover numbers at the end are not read
            // as a glyph.
            for (int k = 0; k + 2 < next.getArrayNItems(); k += 3)
              m->vertical_metrics_[c++] = Vertical{number_or(next.getArrayItem(k), -1000),
                                                   number_or(next.getArrayItem(k + 1), 0),
                                                   number_or(next.getArrayItem(k + 2), 880), false};
            i += 2;
          } else if (i + 4 < n) {
            const unsigned lo = unsigned(std::max(0.0, first.getNumericValue()));
            const unsigned hi = unsigned(std::max(0.0, number_or(next, 0)));
            // The last member is false because the x offset is given here; otherwise glyphs would
            // put half the width in its place.
            const Vertical v{number_or(w2.getArrayItem(i + 2), -1000),
                             number_or(w2.getArrayItem(i + 3), 0),
                             number_or(w2.getArrayItem(i + 4), 880), false};
            for (unsigned c = lo; c <= hi && c - lo < 65536; ++c)
              m->vertical_metrics_[c] = v;
            i += 5;
          } else {
            break;
          }
        }
      }
    } else {
      // In a simple font each byte is a code, so the code space is one range that covers them all.
      m->codespace_ = {CodeRange{1, 0, 0xff}};
      QPDFObjectHandle widths = font.getKey("/Widths");
      if (subtype == "/Type3") {
        QPDFObjectHandle matrix = font.getKey("/FontMatrix");
        // A Type 3 font draws its glyphs with its own procedures, so no other font can stand in
        // for missing widths.
        if (!matrix.isArray() || matrix.getArrayNItems() != 6 || !widths.isArray())
          return unusable(fill(tr("il carattere {} non ha le sue misure"), {label}));
        // Type 3 widths are in the font's own glyph space, and this factor brings them to
        // thousandths: a matrix starting with 0.01 gives 10, so a width of 50 becomes 500. The
        // usual 0.001 gives 1.
        m->scale_ = number_or(matrix.getArrayItem(0), 0.001) * 1000.0;
        const double d = number_or(matrix.getArrayItem(3), 0.001) * 1000.0;
        QPDFObjectHandle bbox = font.getKey("/FontBBox");
        if (bbox.isArray() && bbox.getArrayNItems() == 4) {
          const double y0 = number_or(bbox.getArrayItem(1), 0) * d;
          const double y1 = number_or(bbox.getArrayItem(3), 0) * d;
          // Both edges are compared because a negative vertical scale swaps them. With a scale of
          // 10, a box from -20 to 80 gives a descent of -200 and an ascent of 800. The ascent is
          // never set below 500 nor the descent above 0.
          m->descent_ = std::min({y0, y1, 0.0});
          m->ascent_ = std::max({y0, y1, 500.0});
        }
        // Dropped so that the descriptor's values, which are not scaled by the font matrix, do not
        // replace what was worked out here.
        descriptor = QPDFObjectHandle();
      }
      if (widths.isArray()) {
        // /Widths starts at /FirstChar: with /FirstChar 32, the third entry belongs to code 34.
        const unsigned first = unsigned(std::max(0.0, number_or(font.getKey("/FirstChar"), 0)));
        m->default_width_ =
            descriptor.isDictionary() ? number_or(descriptor.getKey("/MissingWidth"), 0) : 0;
        for (int i = 0; i < widths.getArrayNItems(); ++i)
          m->widths_[first + unsigned(i)] =
              number_or(widths.getArrayItem(i), m->default_width_) * m->scale_;
        // Scaled only after the loop, where the default still stands in for bad entries before
        // they are multiplied; scaled earlier, those would be multiplied twice.
        m->default_width_ *= m->scale_;
      } else {
        // Only the twin itself will do: another font's advances would misplace every glyph.
        const QString twin = metric_twin(base_name(font));
        const FontEntry* entry = twin.isEmpty() ? nullptr : FONTS().find(twin);
        const QString file = entry ? entry->file : QString();
        const QString stem = QFileInfo(file).fileName().toLower();
        // The file behind the catalogue entry is checked too, since its name shows whether it
        // belongs to one of the families with matching advances. No twin or no entry leaves the
        // stem empty, which fails the test as well.
        if (!stem.startsWith(QLatin1String("liberation")) &&
            !stem.startsWith(QLatin1String("arial")) && !stem.startsWith(QLatin1String("times")) &&
            !stem.startsWith(QLatin1String("cour")))
          return unusable(fill(tr("il carattere {} non ha le sue misure"), {label}));
        std::map<unsigned, char32_t> characters;
        if (file.isEmpty() || !simple_font_characters(font, characters))
          return unusable(fill(tr("il carattere {} non ha le sue misure"), {label}));
        const std::shared_ptr<const Metrics> metrics = Metrics::from_file(file);
        // Advances come in the font file's own units: with 2048 units per em, an advance of 1139
        // is 1139 * 1000 / 2048 = 556.15, rounded to 556 below.
        const double per_unit = 1000.0 / metrics->upem();
        // The twins are drawn to the standard fonts' widths in thousandths: rounding gives
        // those widths back exactly.
        for (const auto& [code, u] : characters)
          m->widths_[code] = std::round(metrics->advance(metrics->glyph(u)) * per_unit);
        // Glyph 0 is the missing-glyph shape, whose advance serves codes that have no character.
        m->default_width_ = metrics->advance(0) * per_unit;
        m->ascent_ = std::max(500.0, metrics->ascender() * 1000.0);
        m->descent_ = std::min(0.0, metrics->descender() * 1000.0);
      }
    }
    // Values outside the accepted ranges leave the earlier height in place, so a /Descent written
    // as a positive number changes nothing. A low /Ascent is raised: 250 becomes 500.
    if (descriptor.isDictionary()) {
      const double a = number_or(descriptor.getKey("/Ascent"), 0);
      const double d = number_or(descriptor.getKey("/Descent"), 0);
      if (a > 0 && a < 3000)
        m->ascent_ = std::max(500.0, a);
      if (d < 0 && d > -3000)
        m->descent_ = d;
    }
  } catch (const std::exception&) {
    // Whatever fails on the way, such as a stream that cannot be decoded or a number out of range,
    // makes the font unusable instead of leaving this method as an exception.
    return unusable(tr("un carattere del testo non si legge"));
  }
  return m;
}

// The first range that holds the code wins: with 0x20 to 0x7E starting at CID 1, code 0x41 gives 1
// + (0x41 - 0x20) = 34. A code outside all ranges becomes CID 0, the undefined character.
unsigned GlyphMetrics::cid_of(unsigned code) const {
  if (identity_)
    return code;
  for (const CidRange& r : cid_ranges_)
    if (code >= r.low && code <= r.high)
      return r.cid + (code - r.low);
  return 0;
}

// The table is keyed by CID for composite fonts and by the code itself for simple ones, so the key
// has to be chosen the way `read` filled it.
double GlyphMetrics::width_of(unsigned code) const {
  const unsigned key = composite_ ? cid_of(code) : code;
  auto it = widths_.find(key);
  return it != widths_.end() ? it->second : default_width_;
}

// Each glyph keeps its raw bytes beside the numeric code, so joining the code_bytes of the result
// in order gives the input back. An empty string gives no glyphs.
std::vector<Glyph> GlyphMetrics::glyphs(const std::string& bytes) const {
  std::vector<Glyph> out;
  size_t at = 0;
  while (at < bytes.size()) {
    // The shortest code of the code space that the bytes start with; one byte otherwise.
    int length = 0;
    // With a one-byte range 0 to 0x80 and a two-byte range 0x8140 to 0x9FFC, the bytes 41 81 40
    // split into 41 and 8140: 0x81 alone fits no range, so a second byte is tried. The size test
    // keeps the trial inside the string.
    for (int n = 1; n <= 4 && length == 0 && at + size_t(n) <= bytes.size(); ++n) {
      const unsigned v = big_endian(bytes.substr(at, size_t(n)));
      for (const CodeRange& r : codespace_)
        if (r.length == n && v >= r.low && v <= r.high) {
          length = n;
          break;
        }
    }
    // Bytes that fit no range are taken in the shortest length the code space has, cut to what is
    // left. With two-byte codes only, a single byte at the end of the string becomes a glyph of
    // its own.
    if (length == 0) {
      int shortest = 4;
      for (const CodeRange& r : codespace_)
        shortest = std::min(shortest, r.length);
      length = int(std::min(bytes.size() - at, size_t(shortest)));
    }
    Glyph g;
    g.code_bytes = bytes.substr(at, size_t(length));
    g.code = big_endian(g.code_bytes);
    g.w0 = width_of(g.code);
    // These fields are filled only for vertical writing. Where the font gives no offset for the
    // CID and the default asks for half the width, a glyph 1000 wide has its origin moved by 500.
    if (vertical_) {
      const unsigned cid = cid_of(g.code);
      auto it = vertical_metrics_.find(cid);
      const Vertical v = it != vertical_metrics_.end() ? it->second : default_vertical_;
      g.w1 = v.w1;
      g.vx = v.vx_half ? g.w0 / 2 : v.vx;
      g.vy = v.vy;
    }
    out.push_back(std::move(g));
    at += size_t(length);
  }
  return out;
}

} // namespace redaction
