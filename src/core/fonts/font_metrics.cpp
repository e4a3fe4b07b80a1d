// Text metrics read from the font file's own tables through HarfBuzz, and their cache.
#include "core/fonts/font_metrics.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/text_shaping.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFile>
#include <QHash>
#include <hb-ot.h>
#include <hb.h>

// Measures text from the tables of a font file and keeps the parsed fonts for reuse. A catalogue
// key goes through metrics() to a bounded cache, whose loader finds the file with font_file and
// parses it with Metrics::from_file; metrics_for_file keeps a separate map by path that is never
// trimmed. Widths are sums of single glyph advances, without shaping, scaled from font units to
// the requested size. comb_layout builds on them to centre characters in equal cells, and its key
// overload turns to shape_line for characters the font lacks.
struct Metrics::Hb {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  // Also runs on a half-built object: from_bytes may throw before font is set.
  ~Hb() {
    if (font)
      hb_font_destroy(font);
    if (face)
      hb_face_destroy(face);
    if (blob)
      hb_blob_destroy(blob);
  }
};

namespace {

// A table of the face as a blob; owned by the caller.
class TableBlob {
public:
  // HarfBuzz returns an empty blob for a table the face lacks, so length() is then 0. The blob is
  // one owned reference, and a copy of this object would release it twice.
  explicit TableBlob(hb_face_t* face, const char* tag)
      : blob_(hb_face_reference_table(face, hb_tag_from_string(tag, 4))) {}
  ~TableBlob() { hb_blob_destroy(blob_); }
  TableBlob(const TableBlob&) = delete;
  TableBlob& operator=(const TableBlob&) = delete;
  unsigned length() const { return hb_blob_get_length(blob_); }
  const unsigned char* data() const {
    unsigned n = 0;
    return reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob_, &n));
  }

private:
  hb_blob_t* blob_;
};

// Going through uint16_t and then int16_t keeps the sign: bytes FF 38 make 65336, which becomes
// -200.
int16_t be_int16(const unsigned char* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

} // namespace

Metrics::~Metrics() = default;

std::shared_ptr<const Metrics> Metrics::from_file(const QString& path) {
  if (path.isEmpty())
    throw MorvenaError(tr("nessun carattere disponibile"));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw MorvenaError(
        fill(tr("impossibile leggere il carattere {}: {}"), {path, f.errorString()}));
  return from_bytes(f.readAll(), path);
}

std::shared_ptr<const Metrics> Metrics::from_bytes(const QByteArray& bytes, const QString& label) {
  std::shared_ptr<Metrics> m(new Metrics());
  m->bytes_ = bytes;
  m->hb_ = std::make_unique<Hb>();
  // The blob borrows the bytes, which the object keeps alive and never changes.
  m->hb_->blob = hb_blob_create(m->bytes_.constData(), unsigned(m->bytes_.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  m->hb_->face = hb_face_create(m->hb_->blob, 0);
  const auto fail = [&](const char* what) {
    return MorvenaError(
        fill(tr("carattere non leggibile ({}): {}"), {QString::fromUtf8(what), label}));
  };
  const TableBlob head(m->hb_->face, "head");
  const TableBlob hhea(m->hb_->face, "hhea");
  const TableBlob hmtx(m->hb_->face, "hmtx");
  const TableBlob cmap(m->hb_->face, "cmap");
  // hb_face_create does not report bad data, so these length checks are what turns a file that is
  // not a font into an error. They must also come before the reads from hhea below.
  if (head.length() < 54)
    throw fail("head");
  if (hhea.length() < 36)
    throw fail("hhea");
  if (hmtx.length() < 4)
    throw fail("hmtx");
  if (cmap.length() < 4)
    throw fail("cmap");
  m->upem_ = int(hb_face_get_upem(m->hb_->face));
  if (m->upem_ <= 0)
    throw fail("unitsPerEm");
  // hhea: version (4 bytes), then ascender and descender as FWORDs.
  m->ascender_ = double(be_int16(hhea.data() + 4)) / m->upem_;
  // Stored as a fraction of the em with its sign: -434 units at 2048 per em give about -0.212.
  m->descender_ = double(be_int16(hhea.data() + 6)) / m->upem_;

  m->hb_->font = hb_font_create(m->hb_->face);
  hb_ot_font_set_funcs(m->hb_->font);
  // Scale = upem: advances come back in font units.
  hb_font_set_scale(m->hb_->font, m->upem_, m->upem_);
  // Must follow the setters above, since HarfBuzz ignores changes to an immutable font.
  hb_font_make_immutable(m->hb_->font);
  return m;
}

unsigned Metrics::glyph(char32_t code_point) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(hb_->font, code_point, &g))
    return 0;
  return g;
}

// Uses the lookup's result, because glyph() returns 0 for a missing character and that is also a
// glyph id with a width of its own.
bool Metrics::has_glyph(char32_t code_point) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(hb_->font, code_point, &g);
}

int Metrics::advance(unsigned glyph) const {
  return int(hb_font_get_glyph_h_advance(hb_->font, glyph));
}

double Metrics::text_length(const QString& text, double size) const {
  if (text.isEmpty())
    return 0.0;
  // Summed as integers and scaled once, so no rounding builds up along the text. Two advances of
  // 1139 at 2048 units per em and size 12 give 2278 / 2048 * 12, about 13.35.
  long long units = 0;
  for (char32_t cp : text.toUcs4())
    units += advance(glyph(cp));
  return double(units) / upem_ * size;
}

hb_font_t* Metrics::harfbuzz_font() const { return hb_->font; }

bool Metrics::covers(const QString& text) const {
  for (char32_t cp : text.toUcs4())
    if (!QChar::isSpace(cp) && !has_glyph(cp))
      return false;
  return true;
}

// ---- cache -----------------------------------------------------------------------------

MetricsCache::MetricsCache(std::size_t capacity, Loader load)
    : capacity_(capacity), load_(std::move(load)) {}

// The list runs from most to least recently used. Loading happens under the lock, so a key is not
// loaded twice at once, but the loader must not call back into this cache. If it throws, the
// entries stay unchanged.
std::shared_ptr<const Metrics> MetricsCache::get(const QString& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().second;
    }
  }
  std::shared_ptr<const Metrics> m = load_(key);
  entries_.emplace_front(key, m);
  // With capacity 2 and entries B, A, asking for C gives C, B, A and drops A. Holders of a dropped
  // font keep it alive through their shared pointer.
  while (entries_.size() > capacity_)
    entries_.pop_back();
  return m;
}

QStringList MetricsCache::keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QStringList out;
  for (const auto& e : entries_)
    out.append(e.first);
  return out;
}

void MetricsCache::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

MetricsCache& metrics_cache() {
  static MetricsCache cache(METRICS_CACHE_SIZE,
                            [](const QString& key) { return Metrics::from_file(font_file(key)); });
  return cache;
}

std::shared_ptr<const Metrics> metrics(const QString& key) {
  // Unknown keys share the default font's entry instead of parsing its file again.
  return metrics_cache().get(FONTS().contains(key) ? key : DEFAULT_FONT());
}

std::shared_ptr<const Metrics> metrics_for_file(const QString& path) {
  static std::mutex mutex;
  static QHash<QString, std::shared_ptr<const Metrics>> by_path;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = by_path.constFind(path); it != by_path.constEnd())
      return *it;
  }
  // Parsed outside the lock: two threads racing on one new file both parse it, one is kept.
  std::shared_ptr<const Metrics> m = Metrics::from_file(path);
  std::lock_guard<std::mutex> lock(mutex);
  // Insert replaces an existing value, so the last thread to finish a race decides which copy is
  // kept.
  return *by_path.insert(path, m);
}

double text_length(const QString& text, const QString& key, double size) {
  // Returns before any font is looked up, so empty text cannot fail for lack of a font.
  if (text.isEmpty())
    return 0.0;
  return metrics(key)->text_length(text, size);
}

double font_ascender(const QString& key) { return metrics(key)->ascender(); }
double font_descender(const QString& key) { return metrics(key)->descender(); }

CombLayout comb_layout(const QString& text, double pitch, const Metrics& m, double size,
                       double cell_height) {
  CombLayout out;
  int i = 0;
  for (char32_t cp : text.toUcs4()) {
    const double w = m.text_length(QString::fromUcs4(&cp, 1), size);
    // With pitch 20 and width 8, the third character starts at 2 * 20 + 6 = 46. A glyph wider than
    // its cell gets a negative margin and sticks out equally on both sides.
    out.cells.push_back({i * pitch + (pitch - w) / 2.0, w});
    ++i;
  }
  out.baseline = comb_baseline(m.ascender(), m.descender(), size, cell_height);
  return out;
}

CombLayout comb_layout(const QString& text, double pitch, const QString& key, double size,
                       double cell_height) {
  const std::shared_ptr<const Metrics> m = metrics(key);
  CombLayout out = comb_layout(text, pitch, *m, size, cell_height);
  // A character the font lacks is drawn by a fallback font (text_shaping.h), and centred by
  // the width of the glyph that draws it.
  size_t i = 0;
  for (char32_t cp : text.toUcs4()) {
    if (!QChar::isSpace(cp) && !m->has_glyph(cp)) {
      const double w = shape_line(QString::fromUcs4(&cp, 1), key, size, false).width;
      out.cells[i] = {double(i) * pitch + (pitch - w) / 2.0, w};
    }
    // Advances for spaces and covered characters too, keeping i in step with the cells, of which
    // there is one per code point.
    ++i;
  }
  return out;
}
