// Fallback fonts from fontconfig (Linux) or a fixed list of Windows families.
#include "core/fonts/font_fallback.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <map>
#include <mutex>
#include <vector>

#ifndef Q_OS_WIN
#include <fontconfig/fontconfig.h>
#endif

namespace {

struct Candidate {
  QString file;
#ifndef Q_OS_WIN
  FcCharSet* charset = nullptr; // owned by the list's font set copy
#endif
};

struct FallbackList {
  std::vector<Candidate> candidates;
  QStringList files;
};

struct Store {
  std::mutex mutex;
  std::map<std::pair<QString, QString>, FallbackList> lists;
};

Store& store() {
  static Store s;
  return s;
}

#ifndef Q_OS_WIN

// Asks fontconfig for its sorted list, as Qt does for its own fallback families: the
// family with the requested slant and weight, the language of the script when there is
// one, the configuration's substitutions and defaults, then every font in order.
FallbackList build_list(const QString& font_key, const QString& language) {
  FallbackList out;
  if (!FcInit())
    return out;
  const FontEntry* entry = FONTS().find(font_key);
  if (!entry)
    entry = FONTS().find(DEFAULT_FONT());
  FcPattern* pattern = FcPatternCreate();
  const QByteArray family = (entry ? entry->family : QStringLiteral("sans-serif")).toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern, FC_SLANT, entry && entry->italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      entry && entry->bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  if (!language.isEmpty()) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language.toUtf8().constData()));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!set)
    return out;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    FcCharSet* charset = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
      continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The canvas embeds TrueType outlines only (CIDFontType2), from the first face.
    if (index != 0 || FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
      continue;
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
    if (out.files.contains(path))
      continue;
    out.candidates.push_back({path, FcCharSetCopy(charset)});
    out.files.append(path);
  }
  FcFontSetDestroy(set);
  return out;
}

bool has_char(const Candidate& c, char32_t cp) { return FcCharSetHasChar(c.charset, cp); }

#else

// Qt on Windows falls back through a fixed set of families; these are their files in the
// fonts folder, in Qt's order for Latin text followed by the script fonts it adds.
FallbackList build_list(const QString&, const QString&) {
  static const char* const FILES[] = {
      "segoeui.ttf",  "seguisym.ttf", "seguiemj.ttf", "tahoma.ttf", "arial.ttf",
      "arialuni.ttf", "msyh.ttc",     "simsun.ttc",   "malgun.ttf", "meiryo.ttc",
      "micross.ttf",  "leelawui.ttf", "nirmala.ttf",  "ebrima.ttf", "gadugi.ttf",
  };
  FallbackList out;
  const QDir dir(system_fonts_dir());
  for (const char* name : FILES) {
    const QString path = dir.absoluteFilePath(QString::fromLatin1(name));
    if (QFileInfo(path).isFile() && !path.endsWith(QLatin1String(".ttc"))) {
      out.candidates.push_back({path});
      out.files.append(path);
    }
  }
  return out;
}

bool has_char(const Candidate& c, char32_t cp) {
  try {
    return metrics_for_file(c.file)->has_glyph(cp);
  } catch (...) {
    return false;
  }
}

#endif

const FallbackList& list_for(const QString& font_key, const QString& language) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  const auto key = std::make_pair(font_key, language);
  auto it = s.lists.find(key);
  if (it == s.lists.end())
    it = s.lists.emplace(key, build_list(font_key, language)).first;
  // Lists are never removed, so the reference stays valid after the lock is released.
  return it->second;
}

} // namespace

QStringList fallback_font_files(const QString& font_key, const QString& language) {
  return list_for(font_key, language).files;
}

QStringList fallback_font_files_with(const QString& font_key, const QString& language,
                                     char32_t code_point) {
  QStringList out;
  for (const Candidate& c : list_for(font_key, language).candidates)
    if (has_char(c, code_point))
      out.append(c.file);
  return out;
}

QString fallback_font_for(const QString& font_key, const QString& language, char32_t code_point) {
  for (const Candidate& c : list_for(font_key, language).candidates)
    if (has_char(c, code_point))
      return c.file;
  return QString();
}
