// The font catalogue: the fixed table of faces and its resolution against the file system.
#include "core/fonts/font_catalogue.h"
#include "core/platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Turns a constant table of faces into the list of fonts present on this machine, and answers
// questions about them by key. resolve_fonts walks the table and hands the surviving rows to
// FontCatalogue, whose constructor builds the key list and the index that find uses. FONTS() holds
// the process-wide result, which font_file, font_flags and DEFAULT_FONT read, while
// default_font_of and font_variant work on the catalogue they are given. Style is part of the key
// text, so the table's suffixes and those in font_variant must stay the same.
struct FontRow {
  const char* key;
  const char* system_file;
  const char* system_family;
  const char* fallback_file;
  const char* fallback_family;
  bool bold;
  bool italic;
};

// The order is the order of the font selector.
constexpr FontRow FONT_ROWS[] = {
    {"Arial", "arial.ttf", "Arial", "LiberationSans-Regular.ttf", "Liberation Sans", false, false},
    {"Arial Grassetto", "arialbd.ttf", "Arial", "LiberationSans-Bold.ttf", "Liberation Sans", true,
     false},
    {"Arial Corsivo", "ariali.ttf", "Arial", "LiberationSans-Italic.ttf", "Liberation Sans", false,
     true},
    {"Arial Grassetto Corsivo", "arialbi.ttf", "Arial", "LiberationSans-BoldItalic.ttf",
     "Liberation Sans", true, true},
    {"Times New Roman", "times.ttf", "Times New Roman", "LiberationSerif-Regular.ttf",
     "Liberation Serif", false, false},
    {"Times New Roman Grassetto", "timesbd.ttf", "Times New Roman", "LiberationSerif-Bold.ttf",
     "Liberation Serif", true, false},
    {"Times New Roman Corsivo", "timesi.ttf", "Times New Roman", "LiberationSerif-Italic.ttf",
     "Liberation Serif", false, true},
    {"Courier New", "cour.ttf", "Courier New", "LiberationMono-Regular.ttf", "Liberation Mono",
     false, false},
    {"Courier New Grassetto", "courbd.ttf", "Courier New", "LiberationMono-Bold.ttf",
     "Liberation Mono", true, false},
    {"Courier New Corsivo", "couri.ttf", "Courier New", "LiberationMono-Italic.ttf",
     "Liberation Mono", false, true},
    {"Calibri", "calibri.ttf", "Calibri", "Carlito-Regular.ttf", "Carlito", false, false},
    {"Calibri Grassetto", "calibrib.ttf", "Calibri", "Carlito-Bold.ttf", "Carlito", true, false},
    {"Calibri Corsivo", "calibrii.ttf", "Calibri", "Carlito-Italic.ttf", "Carlito", false, true},
    {"Segoe UI", "segoeui.ttf", "Segoe UI", "Selawik-Regular.ttf", "Selawik", false, false},
};

bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

} // namespace

QVariantMap FontEntry::to_map() const {
  QVariantMap m{{QStringLiteral("file"), file}, {QStringLiteral("family"), family}};
  if (bundled)
    m.insert(QStringLiteral("bundled"), true);
  if (bold)
    m.insert(QStringLiteral("bold"), true);
  if (italic)
    m.insert(QStringLiteral("italic"), true);
  return m;
}

// The index stores positions, not pointers, so a copied catalogue stays consistent with its own
// rows. Keys should be unique: with a duplicate, keys_ would list both while find would return the
// later row.
FontCatalogue::FontCatalogue(std::vector<std::pair<QString, FontEntry>> rows)
    : rows_(std::move(rows)) {
  for (int i = 0; i < int(rows_.size()); ++i) {
    keys_.append(rows_[i].first);
    index_.insert(rows_[i].first, i);
  }
}

// The pointer refers into rows_, so it must not outlive the catalogue it came from.
const FontEntry* FontCatalogue::find(const QString& key) const {
  const auto it = index_.constFind(key);
  return it == index_.constEnd() ? nullptr : &rows_[*it].second;
}

FontCatalogue resolve_fonts(const QString& system_dir, const QString& fallback_dir) {
  std::vector<std::pair<QString, FontEntry>> rows;
  const QDir sys(system_dir);
  const QDir fb(fallback_dir);
  for (const FontRow& row : FONT_ROWS) {
    FontEntry e;
    const QString sys_path = sys.absoluteFilePath(QString::fromUtf8(row.system_file));
    const QString fb_path = fb.absoluteFilePath(QString::fromUtf8(row.fallback_file));
    // The emptiness test matters because QDir takes an empty path as the working directory, where
    // a file of the same name could otherwise be picked up.
    if (!system_dir.isEmpty() && is_file(sys_path)) {
      e.file = sys_path;
      // File and family come from the same source, so that the family shown belongs to the file
      // measured.
      e.family = QString::fromUtf8(row.system_family);
    } else if (!fallback_dir.isEmpty() && is_file(fb_path)) {
      e.file = fb_path;
      e.family = QString::fromUtf8(row.fallback_family);
      e.bundled = true;
    } else {
      continue;
    }
    e.bold = row.bold;
    e.italic = row.italic;
    rows.emplace_back(QString::fromUtf8(row.key), e);
  }
  return FontCatalogue(std::move(rows));
}

QString system_fonts_dir() {
  QString windir = qEnvironmentVariable("WINDIR");
  if (windir.isEmpty())
    windir = QStringLiteral("C:\\Windows");
  // On Windows this gives C:/Windows/Fonts; on other platforms the backslash is left as it is.
  return QDir::fromNativeSeparators(windir) + QStringLiteral("/Fonts");
}

QString fallback_fonts_dir() { return asset_path(QStringLiteral("fonts")); }

const FontCatalogue& FONTS() {
  // A function-local static: resolved once, thread-safe, and only after main() has made the
  // application object, so that asset_path sees the real executable folder.
  static const FontCatalogue catalogue = resolve_fonts(system_fonts_dir(), fallback_fonts_dir());
  return catalogue;
}

QString default_font_of(const FontCatalogue& catalogue) {
  const QString arial = QStringLiteral("Arial");
  if (catalogue.contains(arial))
    return arial;
  // If neither file of plain Arial exists but one for its bold face does, this gives "Arial
  // Grassetto", the next row of the table.
  if (!catalogue.empty())
    return catalogue.keys().first();
  return QStringLiteral("helv");
}

QString DEFAULT_FONT() { return default_font_of(FONTS()); }

QString font_file(const QString& key) {
  const FontCatalogue& cat = FONTS();
  if (const FontEntry* e = cat.find(key))
    return e->file;
  // With an empty catalogue the default is "helv", which has no entry either, so the lookup fails
  // again and the empty path is returned.
  if (const FontEntry* e = cat.find(default_font_of(cat)))
    return e->file;
  return QString();
}

// Unlike font_file, an unknown key does not take on the default font's entry here.
std::pair<bool, bool> font_flags(const QString& key) {
  if (const FontEntry* e = FONTS().find(key))
    return {e->bold, e->italic};
  return {false, false};
}

QString font_variant(const QString& base, bool bold, bool italic, const FontCatalogue& catalogue) {
  const QString B = QStringLiteral(" Grassetto");
  const QString I = QStringLiteral(" Corsivo");
  QString family = base;
  family.remove(B);
  family.remove(I);
  // The bold suffix comes before the italic one, as in the table. For "Times New Roman Corsivo"
  // with both styles, the first candidate, "Times New Roman Grassetto Corsivo", is not in the
  // table, so "Times New Roman Grassetto" is taken if it was resolved.
  const QString candidates[] = {
      family + (bold ? B : QString()) + (italic ? I : QString()),
      family + (bold ? B : QString()),
      family + (italic ? I : QString()),
      family,
      base,
  };
  for (const QString& c : candidates)
    if (catalogue.contains(c))
      return c;
  return base;
}
