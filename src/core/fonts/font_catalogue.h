// The fonts subsystem: the font catalogue (the fixed table of faces offered for overlays,
// resolved against the system fonts folder and the bundled fallbacks) and the text metrics
// read from the font files (font_metrics.h). The editor paints and the export draws with
// these same numbers, so that an overlay takes exactly the same room on screen and in the
// exported PDF. Every length is in PDF points.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>
#include <vector>

// One resolved row of the catalogue.
struct FontEntry {
  QString file;         // absolute path of the TrueType file measured, shown and embedded
  QString family;       // family to ask Qt for (system family, or the fallback family)
  bool bundled = false; // the file lies in assets/fonts and must be registered with Qt
  bool bold = false;
  bool italic = false;

  // {file, family} plus "bundled", "bold" and "italic" only when true.
  QVariantMap to_map() const;
};

// The catalogue: font keys in their fixed order, each with its resolved entry. Rows whose
// files exist in neither folder are left out. Immutable once built.
class FontCatalogue {
public:
  FontCatalogue() = default;
  explicit FontCatalogue(std::vector<std::pair<QString, FontEntry>> rows);

  const QStringList& keys() const { return keys_; }
  bool contains(const QString& key) const { return index_.contains(key); }
  // The entry of `key`, or nullptr when the key is not in the catalogue.
  const FontEntry* find(const QString& key) const;
  const std::vector<std::pair<QString, FontEntry>>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  int size() const { return int(rows_.size()); }

private:
  std::vector<std::pair<QString, FontEntry>> rows_;
  QStringList keys_;
  QHash<QString, int> index_;
};

// Builds the catalogue from the fixed table: a row uses `system_dir`/<system file> when that
// file exists, else `fallback_dir`/<fallback file> (marked bundled), else it is left out.
// Looks at the file system only; never throws.
FontCatalogue resolve_fonts(const QString& system_dir, const QString& fallback_dir);

// The Windows fonts folder: WINDIR (or "C:\Windows" when unset) + "/Fonts".
QString system_fonts_dir();
// assets/fonts beside the executable.
QString fallback_fonts_dir();

// The program's catalogue, resolved once on first use from system_fonts_dir() and
// fallback_fonts_dir(). Thread-safe.
const FontCatalogue& FONTS();

// "Arial" when that key is in `catalogue`, else its first key, else "helv" (no entry).
QString default_font_of(const FontCatalogue& catalogue);
// The font key used wherever none is given: default_font_of(FONTS()).
QString DEFAULT_FONT();

// Path of the entry's file; for a key not in the catalogue, the file of DEFAULT_FONT; an
// empty string when the catalogue is empty.
QString font_file(const QString& key);

// (bold, italic) of the entry; (false, false) for a key that is not in the catalogue.
std::pair<bool, bool> font_flags(const QString& key);

// The key of the requested face of the same family as `base`, or the nearest one in
// `catalogue`: bold and italic, then bold, then italic, then the plain family, then `base`.
QString font_variant(const QString& base, bool bold, bool italic,
                     const FontCatalogue& catalogue = FONTS());
