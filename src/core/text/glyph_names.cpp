/*
 * Translates between glyph names, characters and the byte codes of three simple encodings. One
 * list, NAMED, feeds two lookup tables, by_name for glyph_name_text and by_char for glyph_name_of;
 * ASCII letters stay outside the list, so both functions answer them before looking there.
 * encoding_char is independent of the names and works from arrays indexed by code. The lookup
 * tables are built at first use and only read afterwards. Every failed lookup comes back as an
 * empty string or nullopt.
 */
#include "core/text/glyph_names.h"

#include <QHash>
#include <utility>

namespace text_edit {
namespace {

// Each name and each code stands in NAMED once, so the list can be turned round without loss. A
// second name for a listed code would replace the first one in by_char, because QHash::insert
// overwrites, and would change what glyph_name_of returns.
struct NamedChar {
  const char* name;
  char32_t code;
};

// Single letters name themselves and are not listed.
constexpr NamedChar NAMED[] = {
    {"space", 0x0020},
    {"exclam", 0x0021},
    {"quotedbl", 0x0022},
    {"numbersign", 0x0023},
    {"dollar", 0x0024},
    {"percent", 0x0025},
    {"ampersand", 0x0026},
    {"quotesingle", 0x0027},
    {"parenleft", 0x0028},
    {"parenright", 0x0029},
    {"asterisk", 0x002A},
    {"plus", 0x002B},
    {"comma", 0x002C},
    {"hyphen", 0x002D},
    {"period", 0x002E},
    {"slash", 0x002F},
    {"zero", 0x0030},
    {"one", 0x0031},
    {"two", 0x0032},
    {"three", 0x0033},
    {"four", 0x0034},
    {"five", 0x0035},
    {"six", 0x0036},
    {"seven", 0x0037},
    {"eight", 0x0038},
    {"nine", 0x0039},
    {"colon", 0x003A},
    {"semicolon", 0x003B},
    {"less", 0x003C},
    {"equal", 0x003D},
    {"greater", 0x003E},
    {"question", 0x003F},
    {"at", 0x0040},
    {"bracketleft", 0x005B},
    {"backslash", 0x005C},
    {"bracketright", 0x005D},
    {"asciicircum", 0x005E},
    {"underscore", 0x005F},
    {"grave", 0x0060},
    {"braceleft", 0x007B},
    {"bar", 0x007C},
    {"braceright", 0x007D},
    {"asciitilde", 0x007E},
    {"exclamdown", 0x00A1},
    {"cent", 0x00A2},
    {"sterling", 0x00A3},
    {"currency", 0x00A4},
    {"yen", 0x00A5},
    {"brokenbar", 0x00A6},
    {"section", 0x00A7},
    {"dieresis", 0x00A8},
    {"copyright", 0x00A9},
    {"ordfeminine", 0x00AA},
    {"guillemotleft", 0x00AB},
    {"logicalnot", 0x00AC},
    {"registered", 0x00AE},
    {"macron", 0x00AF},
    {"degree", 0x00B0},
    {"plusminus", 0x00B1},
    {"twosuperior", 0x00B2},
    {"threesuperior", 0x00B3},
    {"acute", 0x00B4},
    {"mu", 0x00B5},
    {"paragraph", 0x00B6},
    {"periodcentered", 0x00B7},
    {"cedilla", 0x00B8},
    {"onesuperior", 0x00B9},
    {"ordmasculine", 0x00BA},
    {"guillemotright", 0x00BB},
    {"onequarter", 0x00BC},
    {"onehalf", 0x00BD},
    {"threequarters", 0x00BE},
    {"questiondown", 0x00BF},
    {"Agrave", 0x00C0},
    {"Aacute", 0x00C1},
    {"Acircumflex", 0x00C2},
    {"Atilde", 0x00C3},
    {"Adieresis", 0x00C4},
    {"Aring", 0x00C5},
    {"AE", 0x00C6},
    {"Ccedilla", 0x00C7},
    {"Egrave", 0x00C8},
    {"Eacute", 0x00C9},
    {"Ecircumflex", 0x00CA},
    {"Edieresis", 0x00CB},
    {"Igrave", 0x00CC},
    {"Iacute", 0x00CD},
    {"Icircumflex", 0x00CE},
    {"Idieresis", 0x00CF},
    {"Eth", 0x00D0},
    {"Ntilde", 0x00D1},
    {"Ograve", 0x00D2},
    {"Oacute", 0x00D3},
    {"Ocircumflex", 0x00D4},
    {"Otilde", 0x00D5},
    {"Odieresis", 0x00D6},
    {"multiply", 0x00D7},
    {"Oslash", 0x00D8},
    {"Ugrave", 0x00D9},
    {"Uacute", 0x00DA},
    {"Ucircumflex", 0x00DB},
    {"Udieresis", 0x00DC},
    {"Yacute", 0x00DD},
    {"Thorn", 0x00DE},
    {"germandbls", 0x00DF},
    {"agrave", 0x00E0},
    {"aacute", 0x00E1},
    {"acircumflex", 0x00E2},
    {"atilde", 0x00E3},
    {"adieresis", 0x00E4},
    {"aring", 0x00E5},
    {"ae", 0x00E6},
    {"ccedilla", 0x00E7},
    {"egrave", 0x00E8},
    {"eacute", 0x00E9},
    {"ecircumflex", 0x00EA},
    {"edieresis", 0x00EB},
    {"igrave", 0x00EC},
    {"iacute", 0x00ED},
    {"icircumflex", 0x00EE},
    {"idieresis", 0x00EF},
    {"eth", 0x00F0},
    {"ntilde", 0x00F1},
    {"ograve", 0x00F2},
    {"oacute", 0x00F3},
    {"ocircumflex", 0x00F4},
    {"otilde", 0x00F5},
    {"odieresis", 0x00F6},
    {"divide", 0x00F7},
    {"oslash", 0x00F8},
    {"ugrave", 0x00F9},
    {"uacute", 0x00FA},
    {"ucircumflex", 0x00FB},
    {"udieresis", 0x00FC},
    {"yacute", 0x00FD},
    {"thorn", 0x00FE},
    {"ydieresis", 0x00FF},
    {"dotlessi", 0x0131},
    {"Lslash", 0x0141},
    {"lslash", 0x0142},
    {"OE", 0x0152},
    {"oe", 0x0153},
    {"Scaron", 0x0160},
    {"scaron", 0x0161},
    {"Ydieresis", 0x0178},
    {"Zcaron", 0x017D},
    {"zcaron", 0x017E},
    {"florin", 0x0192},
    {"circumflex", 0x02C6},
    {"caron", 0x02C7},
    {"breve", 0x02D8},
    {"dotaccent", 0x02D9},
    {"ring", 0x02DA},
    {"ogonek", 0x02DB},
    {"tilde", 0x02DC},
    {"hungarumlaut", 0x02DD},
    {"endash", 0x2013},
    {"emdash", 0x2014},
    {"quoteleft", 0x2018},
    {"quoteright", 0x2019},
    {"quotesinglbase", 0x201A},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"quotedblbase", 0x201E},
    {"dagger", 0x2020},
    {"daggerdbl", 0x2021},
    {"bullet", 0x2022},
    {"ellipsis", 0x2026},
    {"perthousand", 0x2030},
    {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A},
    {"fraction", 0x2044},
    {"Euro", 0x20AC},
    {"trademark", 0x2122},
    {"minus", 0x2212},
    {"fi", 0xFB01},
    {"fl", 0xFB02},
    {"ff", 0xFB00},
    {"ffi", 0xFB03},
    {"ffl", 0xFB04},
};

// Codes 128–255 of the Windows and Mac Roman encodings (0 for codes they leave unused).
constexpr char16_t WIN_ANSI_HIGH[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
// Entry 0 is code 128, so code 0xDE is entry 94, U+FB01. No entry here is 0, unlike in the Windows
// table: every code from 128 up gives a character. The ligatures remain single characters here,
// while glyph_name_text spells them as letters.
constexpr char16_t MAC_ROMAN_HIGH[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// A function-local static: the language lets one thread build it while other first callers wait,
// and after that it is const.
const QHash<QString, char32_t>& by_name() {
  static const QHash<QString, char32_t> table = [] {
    QHash<QString, char32_t> t;
    for (const NamedChar& n : NAMED)
      t.insert(QString::fromLatin1(n.name), n.code);
    return t;
  }();
  return table;
}

// The same list keyed by character. Letters are missing from it, so a lookup of "a" here finds
// nothing; glyph_name_of has to deal with them itself.
const QHash<char32_t, QString>& by_char() {
  static const QHash<char32_t, QString> table = [] {
    QHash<char32_t, QString> t;
    for (const NamedChar& n : NAMED)
      t.insert(n.code, QString::fromLatin1(n.name));
    return t;
  }();
  return table;
}

// Reads the digits of a "uni" or "u" name. The result is a character that can be encoded: zero,
// the surrogates D800–DFFF and values above 10FFFF are refused, as is anything that does not parse
// as hexadecimal.
std::optional<char32_t> hex_value(const QString& digits) {
  bool ok = false;
  const uint v = digits.toUInt(&ok, 16);
  if (!ok || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
    return std::nullopt;
  return char32_t(v);
}

// Gives one UTF-16 unit up to U+FFFF and a surrogate pair above it, so the size of the result is
// not a count of characters.
QString text_of(char32_t c) { return QString::fromUcs4(&c, 1); }

} // namespace

// The order of the tests matters. The ligature names are also in the table, as single characters
// from U+FB00 on, and must be caught before the lookup to come out as letters. The hexadecimal
// forms come last, so a listed name such as "uacute" is never tried as digits.
QString glyph_name_text(const QString& name) {
  // The dot rule also drops ".notdef", which stands for no character.
  if (name.isEmpty() || name.contains(QLatin1Char('.')))
    return {};
  // Only A–Z and a–z name themselves. A digit does not: its glyph name is a word such as "one", so
  // the name "1" runs through all the tests and gives an empty string.
  if (name.size() == 1 && name.at(0).isLetter() && name.at(0).unicode() < 128)
    return name;
  // The f-ligatures read as their letters, as readers extract them.
  if (name == QLatin1String("fi") || name == QLatin1String("fl") || name == QLatin1String("ff") ||
      name == QLatin1String("ffi") || name == QLatin1String("ffl"))
    return name;
  if (const auto it = by_name().constFind(name); it != by_name().constEnd())
    return text_of(it.value());
  // Exactly four digits after the prefix: "uni20AC" gives U+20AC, the same as "Euro". A longer
  // name that joins several characters, such as "uni00410042", is not split and ends up empty.
  // When the digits are bad, the test below cannot match by accident, since the "n" of "uni" is no
  // hexadecimal digit.
  if (name.startsWith(QLatin1String("uni")) && name.size() == 7)
    if (const auto v = hex_value(name.mid(3)))
      return text_of(*v);
  // Sizes 5 to 7 mean four to six digits after the "u": "u1F600" passes "1F600" on and gives
  // U+1F600, two UTF-16 units.
  if (name.startsWith(QLatin1Char('u')) && name.size() >= 5 && name.size() <= 7)
    if (const auto v = hex_value(name.mid(1)))
      return text_of(*v);
  return {};
}

// Not an exact inverse of glyph_name_text: U+FB01 gives "fi" here, but "fi" read back gives the
// two letters f and i. A character found nowhere yields the empty default of QHash::value.
QString glyph_name_of(char32_t c) {
  if (c < 128 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
    return text_of(c);
  return by_char().value(c);
}

// The ranges are settled from the bottom up: control codes, ASCII, 127, then the upper half. Each
// step returns, so the array access at the end sees only codes 128–255 of the Windows or Mac
// encoding.
std::optional<char32_t> encoding_char(const QString& encoding, unsigned code) {
  if (code > 255)
    return std::nullopt;
  // The names are compared exactly and without the leading slash of a PDF name; "/WinAnsiEncoding"
  // would count as unknown.
  const bool win = encoding == QLatin1String("WinAnsiEncoding");
  const bool mac = encoding == QLatin1String("MacRomanEncoding");
  const bool standard = encoding == QLatin1String("StandardEncoding");
  if (!win && !mac && !standard)
    return std::nullopt;
  if (code < 32)
    return std::nullopt;
  if (code < 127) {
    // The standard encoding has curly quotes at two places where ASCII has the straight quote and
    // the grave accent. Without these two cases an apostrophe written with 0x27 would be read as
    // the wrong character.
    if (standard && code == 0x27)
      return U'\u2019';
    if (standard && code == 0x60)
      return U'\u2018';
    return char32_t(code);
  }
  if (code == 127)
    return std::nullopt;
  if (standard) {
    // The few upper codes of the standard encoding Latin text uses.
    static const std::pair<unsigned, char32_t> upper[] = {
        {0xA1, U'\u00A1'}, {0xA2, U'\u00A2'}, {0xA3, U'\u00A3'}, {0xA7, U'\u00A7'},
        {0xA9, U'\''},     {0xAA, U'\u201C'}, {0xAB, U'\u00AB'}, {0xAE, U'\uFB01'},
        {0xAF, U'\uFB02'}, {0xB1, U'\u2013'}, {0xB2, U'\u2020'}, {0xB3, U'\u2021'},
        {0xB7, U'\u2022'}, {0xBA, U'\u201D'}, {0xBB, U'\u00BB'}, {0xBC, U'\u2026'},
        {0xBF, U'\u00BF'}, {0xD0, U'\u2014'}, {0xE1, U'\u00C6'}, {0xF1, U'\u00E6'},
        {0xF5, U'\u0131'}, {0xF8, U'\u0142'}, {0xF9, U'\u00F8'}, {0xFA, U'\u0153'},
        {0xFB, U'\u00DF'}, {0xE8, U'\u0141'}, {0xE9, U'\u00D8'}, {0xEA, U'\u0152'},
    };
    // The whole list is searched, so its entries need no order, and indeed 0xE8 comes after 0xFB.
    for (const auto& [c, u] : upper)
      if (c == code)
        return u;
    return std::nullopt;
  }
  // Windows code 0x80 is entry 0, U+20AC; 0x81 is entry 1, which holds 0 and so becomes nullopt
  // below. Code 0xA0 gives the no-break space U+00A0, not a plain space, which matters to a caller
  // comparing characters.
  const char16_t v = (win ? WIN_ANSI_HIGH : MAC_ROMAN_HIGH)[code - 128];
  if (v == 0)
    return std::nullopt;
  return char32_t(v);
}

} // namespace text_edit
