// Bidirectional runs from ICU, fonts by character with fallback, glyphs from HarfBuzz.
#include "core/fonts/text_shaping.h"

#include "core/fonts/bounded_store.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_fallback.h"
#include "core/fonts/font_metrics.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>

#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>

double next_tab_stop(double x) {
  // A hair of tolerance keeps a pen that sits on a stop through rounding from skipping it.
  return (std::floor(x / TAB_STOP + 1e-9) + 1.0) * TAB_STOP;
}

namespace {

bool is_continuation(char32_t cp) {
  switch (QChar::category(cp)) {
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
    return true;
  default:
    // Joiners and variation selectors belong to the character before them.
    return cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF);
  }
}

// The language that leads fontconfig to a script's fonts; empty for the rest (the system's
// own language then decides, as for Qt).
QString language_of_script(UScriptCode script) {
  switch (script) {
  case USCRIPT_HEBREW:
    return QStringLiteral("he");
  case USCRIPT_ARABIC:
    return QStringLiteral("ar");
  case USCRIPT_GREEK:
    return QStringLiteral("el");
  case USCRIPT_CYRILLIC:
    return QStringLiteral("ru");
  case USCRIPT_ARMENIAN:
    return QStringLiteral("hy");
  case USCRIPT_GEORGIAN:
    return QStringLiteral("ka");
  case USCRIPT_THAI:
    return QStringLiteral("th");
  case USCRIPT_DEVANAGARI:
    return QStringLiteral("hi");
  case USCRIPT_HAN:
    return QStringLiteral("zh");
  case USCRIPT_HIRAGANA:
  case USCRIPT_KATAKANA:
    return QStringLiteral("ja");
  case USCRIPT_HANGUL:
    return QStringLiteral("ko");
  default:
    return QString();
  }
}

UScriptCode script_of(char32_t cp) {
  UErrorCode err = U_ZERO_ERROR;
  const UScriptCode s = uscript_getScript(UChar32(cp), &err);
  return U_FAILURE(err) ? USCRIPT_COMMON : s;
}

bool is_neutral_script(UScriptCode s) {
  return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_INVALID_CODE;
}

// One character with what follows it (marks, joiners), given one font.
struct Cluster {
  int start = 0; // UTF-16 index
  int end = 0;
  int font = 0; // index into the line's font files; 0 is the catalogue font
  UScriptCode script = USCRIPT_COMMON;
  bool tab = false;
};

struct LineFonts {
  QString key;
  std::vector<QString> files; // [0] = the catalogue font's
  std::vector<std::shared_ptr<const Metrics>> metrics;
  int index_of(const QString& file) {
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i] == file)
        return int(i);
    files.push_back(file);
    metrics.push_back(metrics_for_file(file));
    return int(files.size() - 1);
  }
};

bool font_has_all(const Metrics& m, const std::vector<char32_t>& cps) {
  for (char32_t cp : cps)
    if (!m.has_glyph(cp))
      return false;
  return true;
}

// The font of a cluster: the catalogue font when it has every character, else the first
// fallback that has them all, else the first that has the base character; characters no
// font has are noted as missing and left to the catalogue font.
// The composed form of a character with its marks ("e" + U+0301 is "é"), which the shaper
// draws with the composed glyph when the font has it.
std::vector<char32_t> composed(const std::vector<char32_t>& cps) {
  const QList<uint> nfc = QString::fromUcs4(cps.data(), qsizetype(cps.size()))
                              .normalized(QString::NormalizationForm_C)
                              .toUcs4();
  return std::vector<char32_t>(nfc.begin(), nfc.end());
}

int choose_font(LineFonts& fonts, const std::vector<char32_t>& cps, UScriptCode script,
                std::vector<char32_t>& missing) {
  if (font_has_all(*fonts.metrics[0], cps) ||
      (cps.size() > 1 && font_has_all(*fonts.metrics[0], composed(cps))))
    return 0;
  const QString language = language_of_script(script);
  // Only fonts whose recorded character set has the base character are opened.
  const QStringList candidates = fallback_font_files_with(fonts.key, language, cps.front());
  QString base_only;
  for (const QString& file : candidates) {
    std::shared_ptr<const Metrics> m;
    try {
      m = metrics_for_file(file);
    } catch (const MorvenaError&) {
      continue; // an unreadable system font is passed over, as Qt would
    }
    if (font_has_all(*m, cps))
      return fonts.index_of(file);
    if (base_only.isEmpty() && m->has_glyph(cps.front()))
      base_only = file;
  }
  const int chosen = base_only.isEmpty() ? 0 : fonts.index_of(base_only);
  for (char32_t cp : cps)
    if (!fonts.metrics[size_t(chosen)]->has_glyph(cp) &&
        std::find(missing.begin(), missing.end(), cp) == missing.end())
      missing.push_back(cp);
  return chosen;
}

using BidiPtr = std::unique_ptr<UBiDi, void (*)(UBiDi*)>;
using BufferPtr = std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)>;

hb_script_t hb_script_of(UScriptCode s) {
  if (is_neutral_script(s))
    return HB_SCRIPT_INVALID;
  return hb_script_from_string(uscript_getShortName(s), -1);
}

} // namespace

bool paragraph_is_rtl(const QString& paragraph) {
  return ubidi_getBaseDirection(reinterpret_cast<const UChar*>(paragraph.utf16()),
                                int32_t(paragraph.size())) == UBIDI_RTL;
}

namespace {

struct ShapeKey {
  QString text;
  QString font_key;
  double size;
  bool rtl;
  bool operator==(const ShapeKey& o) const {
    return size == o.size && rtl == o.rtl && text == o.text && font_key == o.font_key;
  }
};

size_t qHash(const ShapeKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font_key, k.size, k.rtl);
}

ShapedLine shape_line_anew(const QString& text, const QString& font_key, double size,
                           bool rtl_paragraph) {
  ShapedLine out;
  if (text.isEmpty())
    return out;
  LineFonts fonts;
  fonts.key = FONTS().contains(font_key) ? font_key : DEFAULT_FONT();
  fonts.files.push_back(font_file(fonts.key));
  fonts.metrics.push_back(metrics(fonts.key));

  // Clusters in logical order, each with its font and script.
  const auto* u16 = reinterpret_cast<const UChar*>(text.utf16());
  const int len = int(text.size());
  std::vector<Cluster> clusters;
  for (int i = 0; i < len;) {
    Cluster c;
    c.start = i;
    std::vector<char32_t> cps;
    const auto next_cp = [&](int at, int* after) {
      char32_t cp = text.at(at).unicode();
      int n = 1;
      if (QChar::isHighSurrogate(cp) && at + 1 < len && text.at(at + 1).isLowSurrogate()) {
        cp = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        n = 2;
      }
      *after = at + n;
      return cp;
    };
    int after = 0;
    const char32_t base = next_cp(i, &after);
    cps.push_back(base);
    i = after;
    while (i < len) {
      const char32_t cp = next_cp(i, &after);
      if (!is_continuation(cp))
        break;
      cps.push_back(cp);
      i = after;
    }
    c.end = i;
    c.script = script_of(base);
    if (base == U'\t') {
      c.tab = true;
    } else if (QChar::isSpace(base) || QChar::category(base) == QChar::Other_Control) {
      c.font = 0; // white space is measured in the catalogue font, whatever surrounds it
    } else {
      c.font = choose_font(fonts, cps, c.script, out.missing);
    }
    clusters.push_back(c);
  }
  // Neutral scripts take the script of the character before them (or after, at the start).
  UScriptCode last = USCRIPT_COMMON;
  for (Cluster& c : clusters) {
    if (is_neutral_script(c.script))
      c.script = last;
    else
      last = c.script;
  }
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    if (!is_neutral_script(it->script))
      last = it->script;
    else
      it->script = last;
  }

  UErrorCode err = U_ZERO_ERROR;
  BidiPtr bidi(ubidi_openSized(len, 0, &err), ubidi_close);
  if (U_FAILURE(err))
    throw MorvenaError(tr("ordinamento bidirezionale non riuscito"));
  ubidi_setPara(bidi.get(), u16, len, rtl_paragraph ? 1 : 0, nullptr, &err);
  const int32_t run_count = ubidi_countRuns(bidi.get(), &err);
  if (U_FAILURE(err))
    throw MorvenaError(tr("ordinamento bidirezionale non riuscito"));

  BufferPtr buffer(hb_buffer_create(), hb_buffer_destroy);
  const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
  double pen = 0;
  for (int32_t r = 0; r < run_count; ++r) {
    int32_t start = 0, length = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(bidi.get(), r, &start, &length);
    const bool rtl = dir == UBIDI_RTL;
    // Items: consecutive clusters of the run with one font and one script; a tab alone.
    struct Item {
      int start, end, font;
      UScriptCode script;
      bool tab;
    };
    std::vector<Item> items;
    for (const Cluster& c : clusters) {
      if (c.start < start || c.start >= start + length)
        continue;
      if (!items.empty() && !c.tab && !items.back().tab && items.back().font == c.font &&
          items.back().script == c.script && items.back().end == c.start)
        items.back().end = c.end;
      else
        items.push_back({c.start, c.end, c.font, c.script, c.tab});
    }
    if (rtl)
      std::reverse(items.begin(), items.end());
    for (const Item& item : items) {
      if (item.tab) {
        for (int k = item.start; k < item.end; ++k)
          pen = next_tab_stop(pen);
        continue;
      }
      const Metrics& m = *fonts.metrics[size_t(item.font)];
      hb_buffer_clear_contents(buffer.get());
      hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(u16), len, item.start,
                          item.end - item.start);
      hb_buffer_set_direction(buffer.get(), rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      const hb_script_t script = hb_script_of(item.script);
      if (script != HB_SCRIPT_INVALID)
        hb_buffer_set_script(buffer.get(), script);
      hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
      hb_buffer_guess_segment_properties(buffer.get());
      hb_shape(m.harfbuzz_font(), buffer.get(), features, 1);
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
      // Each cluster's characters run up to the next cluster's start (logical order).
      std::set<unsigned> starts;
      for (unsigned g = 0; g < count; ++g)
        starts.insert(info[g].cluster);
      std::set<unsigned> given;
      const double scale = size / m.upem();
      ShapedRun run;
      run.font_file = fonts.files[size_t(item.font)];
      run.text = text.mid(item.start, item.end - item.start);
      run.rtl = rtl;
      run.x = pen;
      for (unsigned g = 0; g < count; ++g) {
        ShapedGlyph glyph;
        glyph.glyph = info[g].codepoint;
        glyph.x = pen + pos[g].x_offset * scale;
        glyph.y = pos[g].y_offset * scale;
        const unsigned c = info[g].cluster;
        if (given.insert(c).second) {
          const auto next = starts.upper_bound(c);
          const int end = next == starts.end() ? item.end : int(*next);
          glyph.text = text.mid(int(c), end - int(c));
        }
        pen += pos[g].x_advance * scale;
        run.glyphs.push_back(std::move(glyph));
      }
      run.width = pen - run.x;
      if (!run.glyphs.empty())
        out.runs.push_back(std::move(run));
    }
  }
  out.width = pen;
  return out;
}

} // namespace

ShapedLine shape_line(const QString& text, const QString& font_key, double size,
                      bool rtl_paragraph) {
  // The same words come back again and again (every line breaking measures each word, an
  // export draws the same stamp or header on every page): their shapes are kept. Bounded:
  // past the limit the store starts afresh.
  static BoundedStore<ShapeKey, ShapedLine> shapes(20000);
  return shapes.get(ShapeKey{text, font_key, size, rtl_paragraph},
                    [&] { return shape_line_anew(text, font_key, size, rtl_paragraph); });
}
