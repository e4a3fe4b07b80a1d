/*
 * Sorts a font into a broad class with weight and slant, then turns that result into a catalogue
 * key. The embedded program is read first, because its family name joins the stored name in the
 * name lookup. The class comes from the first source that answers, while bold and italic are set
 * as soon as one source says so. The key is chosen from those facts alone, and each program read
 * opens and closes its own FreeType library, so calls share no state.
 */
#include "core/text/font_class.h"

#include "core/fonts/font_catalogue.h"
#include "core/text/embedded_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <optional>

namespace text_edit {
namespace {

// Descriptor flags.
constexpr int FIXED_PITCH = 1, SERIF = 2, SCRIPT = 8, ITALIC = 64, FORCE_BOLD = 1 << 18;

// Matches lowercase needles case-sensitively, so the caller must pass lowercase text. The first
// list that hits wins, which makes the order of the lists part of the rule: "comic sans ms" is
// script because that list comes before sans.
std::optional<QString> class_from_name(const QString& lower) {
  auto any = [&](std::initializer_list<const char*> needles) {
    for (const char* n : needles)
      if (lower.contains(QLatin1String(n)))
        return true;
    return false;
  };
  if (any({"mono", "courier", "typewriter", "consol", "cmtt", "menlo", "inconsolata", "code"}))
    return QStringLiteral("mono");
  if (any({"script", "brush", "chancery", "cursive", "handwrit", "comic"}))
    return QStringLiteral("script");
  // Must stay ahead of the serif list: "ms sans serif" contains needles of both and has to come
  // out as sans.
  if (any({"sans",    "arial",   "helvetica", "gothic",        "verdana", "tahoma",
           "calibri", "segoe",   "frutiger",  "futura",        "univers", "myriad",
           "hei",     "dotum",   "gulim",     "cmss",          "roboto",  "lato",
           "carlito", "selawik", "trebuchet", "lucida grande", "franklin"}))
    return QStringLiteral("sans");
  if (any({"times",      "roman",   "serif",  "georgia", "garamond",    "palatino", "minion",
           "cambria",    "mincho",  "ming",   "song",    "batang",      "myungjo",  "cmr",
           "cmmi",       "cmbx",    "cmti",   "charter", "baskerville", "bodoni",   "didot",
           "schoolbook", "bookman", "utopia", "caslon",  "nimbusrom",   "kai",      "fang"}))
    return QStringLiteral("serif");
  return std::nullopt;
}

struct ProgramFacts {
  QString family, style;
  std::optional<QString> panose_class;
  bool bold = false, italic = false;
  bool read = false;
};

// The names belong to the face, so they are copied into QStrings before FT_Done_Face.
ProgramFacts read_program(const QByteArray& program) {
  ProgramFacts out;
  if (program.isEmpty())
    return out;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0)
    return out;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(program.constData()),
                         FT_Long(program.size()), 0, &face) == 0) {
    out.read = true;
    if (face->family_name)
      out.family = QString::fromUtf8(face->family_name);
    if (face->style_name)
      out.style = QString::fromUtf8(face->style_name);
    out.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    out.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      // Proportion 9 is tested before the serif digit, so a monospaced face with serifs is mono.
      // Digits starting 2, 11, 6, 4 give sans; a serif digit of 0 or 1 leaves the class unset.
      const FT_Byte kind = os2->panose[0], serif = os2->panose[1], proportion = os2->panose[3];
      if (kind == 3)
        out.panose_class = QStringLiteral("script");
      else if (kind == 2 && proportion == 9)
        out.panose_class = QStringLiteral("mono");
      else if (kind == 2 && serif >= 11 && serif <= 15)
        out.panose_class = QStringLiteral("sans");
      else if (kind == 2 && serif >= 2 && serif <= 10)
        out.panose_class = QStringLiteral("serif");
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out;
}

} // namespace

FontFacts font_facts(const QString& stored_name, int flags, int weight, double italic_angle,
                     const QByteArray& program) {
  FontFacts f;
  const ProgramFacts p = read_program(program);
  f.family = p.family;
  f.style = p.style;
  f.program = p.read;
  // The space keeps a needle from matching across the two names. A stored "ABCDEF+F1" with program
  // family "Georgia" becomes "f1 georgia", which is serif.
  const QString lower = (base_font_name(stored_name) + QLatin1Char(' ') + p.family).toLower();
  if (const std::optional<QString> by_name = class_from_name(lower))
    f.font_class = *by_name;
  else if (p.panose_class)
    f.font_class = *p.panose_class;
  else if (flags & FIXED_PITCH)
    f.font_class = QStringLiteral("mono");
  else if (flags & SCRIPT)
    f.font_class = QStringLiteral("script");
  else if (flags & SERIF)
    f.font_class = QStringLiteral("serif");
  else
    f.font_class = QStringLiteral("sans");
  // The style joins only after the class is settled; otherwise a style called "Roman" would hit a
  // serif needle.
  const QString name = lower + QLatin1Char(' ') + p.style.toLower();
  auto has = [&](const char* n) { return name.contains(QLatin1String(n)); };
  f.bold = p.bold || weight >= 600 || (flags & FORCE_BOLD) || has("bold") || has("black") ||
           has("heavy") || has("semibold") || has("demi") || has("-medi") || has("bd");
  // The angle counts in either direction: -12 is italic, 0.5 is not.
  f.italic = p.italic || (flags & ITALIC) || std::abs(italic_angle) > 1.0 || has("italic") ||
             has("oblique") || has("ital") || has("slant") || has("kursiv");
  return f;
}

QString class_font_key(const FontFacts& facts) {
  const FontCatalogue& catalogue = FONTS();
  QString family;
  bool italic = facts.italic;
  if (facts.font_class == QLatin1String("serif") || facts.font_class == QLatin1String("script")) {
    family = QStringLiteral("Times New Roman");
    italic = italic || facts.font_class == QLatin1String("script");
  } else if (facts.font_class == QLatin1String("mono")) {
    family = QStringLiteral("Courier New");
  } else {
    family = QStringLiteral("Arial");
  }
  // The default family still goes through font_variant, so bold and italic survive the fallback.
  if (!catalogue.contains(family))
    family = DEFAULT_FONT();
  return font_variant(family, facts.bold, italic, catalogue);
}

} // namespace text_edit
