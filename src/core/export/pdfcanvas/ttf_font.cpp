/*
 * Loads a TrueType file through HarfBuzz, answers questions about its glyphs and widths, and cuts
 * subsets from it. load rejects files without glyphs or TrueType outlines, reads the metrics
 * directly from the tables through the bounded Table reader, and settles on a name. The finished
 * object is handed out as const: lookups go through an immutable HarfBuzz font, while subset works
 * on the shared face under a mutex. Metrics are in font units, except where advance_1000 scales
 * them.
 */
#include "core/export/pdfcanvas/ttf_font.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFile>
#include <QFileInfo>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace pdfcanvas {
namespace {

// Big-endian readers over one table; out-of-range reads give 0 so that a short table
// cannot read past its end.
class Table {
public:
  // HarfBuzz gives an empty blob for a table the font does not have, so size() is then 0 and every
  // read gives 0.
  Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
    unsigned int len = 0;
    data_ = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob_, &len));
    size_ = len;
  }
  ~Table() { hb_blob_destroy(blob_); }
  // Each object holds one blob reference and releases it once; a copy would release it twice.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  size_t size() const { return size_; }
  // Both bytes must lie inside the table: with a size of 5, a read at 4 gives 0. Bytes 01 F4 give
  // 500.
  uint16_t u16(size_t at) const {
    return at + 2 <= size_ ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]) : 0;
  }
  int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(size_t at) const { return uint32_t(u16(at)) << 16 | u16(at + 2); }

private:
  hb_blob_t* blob_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Keeps visible ASCII without PDF delimiters, the comment sign % and the name escape #. "Serif
// (Bold)" becomes "SerifBold"; the result may be empty, which load handles.
QByteArray pdf_safe_name(const QByteArray& raw) {
  QByteArray out;
  for (char c : raw) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 32 && u < 127 && !QByteArray("()<>[]{}/%#").contains(c))
      out += c;
  }
  return out;
}

QByteArray read_postscript_name(hb_face_t* face) {
  char buf[128];
  // len goes in as the buffer's capacity and comes back as the bytes written without the
  // terminator, so a longer name is cut to 127 bytes. The returned full length only tells whether
  // a name exists.
  unsigned int len = sizeof buf;
  const unsigned int full =
      hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf);
  if (full == 0)
    return {};
  return pdf_safe_name(QByteArray(buf, static_cast<int>(len)));
}

// True when the character map has a Microsoft symbol subtable and no Unicode one.
bool symbol_only_cmap(hb_face_t* face) {
  Table cmap(face, HB_TAG('c', 'm', 'a', 'p'));
  // The subtable count is at byte 2 and eight-byte records start at byte 4, so record 1 has its
  // platform at 12 and its encoding at 14.
  const int n = cmap.u16(2);
  bool symbol = false, unicode = false;
  for (int i = 0; i < n; ++i) {
    const int platform = cmap.u16(4 + 8 * i), encoding = cmap.u16(6 + 8 * i);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
      unicode = true;
    if (platform == 3 && encoding == 0)
      symbol = true;
  }
  return symbol && !unicode;
}

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(tr("font non leggibile: {}"), {path}));
  // The blob refers to these bytes without copying them, so they must live on the heap for as long
  // as it does. Until the blob exists, the empty-file path has to delete them itself.
  auto* bytes = new QByteArray(file.readAll());
  if (bytes->isEmpty()) {
    delete bytes;
    throw MorvenaError(fill(tr("font vuoto: {}"), {path}));
  }
  std::shared_ptr<TrueTypeFont> font(new TrueTypeFont);
  font->path_ = QFileInfo(path).absoluteFilePath();
  // The blob owns the bytes; HarfBuzz frees them through the callback.
  font->blob_ = hb_blob_create(bytes->constData(), static_cast<unsigned int>(bytes->size()),
                               HB_MEMORY_MODE_READONLY, bytes,
                               [](void* p) { delete static_cast<QByteArray*>(p); });
  // Index 0 selects the first font of a collection. HarfBuzz returns a face even for bytes that
  // are not a font, so the glyph count is what detects them.
  font->face_ = hb_face_create(font->blob_, 0);
  if (hb_face_get_glyph_count(font->face_) == 0)
    throw MorvenaError(fill(tr("file non riconosciuto come font: {}"), {path}));
  {
    // Fonts with CFF outlines lack this table, and the PDF side embeds the data as FontFile2,
    // which is for TrueType outlines.
    Table glyf(font->face_, HB_TAG('g', 'l', 'y', 'f'));
    if (glyf.size() == 0)
      throw MorvenaError(fill(tr("font senza contorni TrueType: {}"), {path}));
  }
  font->font_ = hb_font_create(font->face_);
  hb_font_make_immutable(font->font_);

  FontFacts& f = font->facts_;
  {
    Table head(font->face_, HB_TAG('h', 'e', 'a', 'd'));
    // Zero, which a missing table also gives, becomes 1000 because later scaling divides by this
    // value.
    f.units_per_em = head.u16(18) ? head.u16(18) : 1000;
    f.x_min = head.i16(36);
    f.y_min = head.i16(38);
    f.x_max = head.i16(40);
    f.y_max = head.i16(42);
    f.italic = (head.u16(44) & 2) != 0;
  }
  {
    Table hhea(font->face_, HB_TAG('h', 'h', 'e', 'a'));
    f.ascender = hhea.i16(4);
    f.descender = hhea.i16(6);
  }
  {
    Table post(font->face_, HB_TAG('p', 'o', 's', 't'));
    // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by 65536
    // gives -12 degrees.
    f.italic_angle = static_cast<int32_t>(post.u32(4)) / 65536.0;
    f.fixed_pitch = post.u32(12) != 0;
  }
  {
    Table os2(font->face_, HB_TAG('O', 'S', '/', '2'));
    // The last field read without a further check ends at byte 64. A shorter table leaves the
    // weight, serif and cap height facts at their initial values.
    if (os2.size() >= 64) {
      f.weight = os2.u16(4) ? os2.u16(4) : 400;
      // The class is the high byte: 0x0801 gives 8, sans serif, which is outside the range. Class
      // 6 is reserved and so does not count as serif.
      const int family_class = os2.i16(30) >> 8;
      f.serif = family_class >= 1 && family_class <= 7 && family_class != 6;
      f.italic = f.italic || (os2.u16(62) & 1) != 0;
      // The cap height field exists from table version 2 on and fills bytes 88 and 89.
      if (os2.u16(0) >= 2 && os2.size() >= 90)
        f.cap_height = os2.i16(88);
    }
  }
  f.italic = f.italic || f.italic_angle != 0;
  // Without a usable table value, the top of the letter H serves as cap height; failing that, 70%
  // of the ascender, so 1900 gives 1330.
  if (f.cap_height <= 0) {
    hb_glyph_extents_t ext{};
    hb_codepoint_t h = 0;
    if (hb_font_get_nominal_glyph(font->font_, 'H', &h) &&
        hb_font_get_glyph_extents(font->font_, h, &ext) && ext.y_bearing > 0)
      f.cap_height = ext.y_bearing;
    else
      f.cap_height = static_cast<int>(std::lround(f.ascender * 0.7));
  }
  f.symbolic = symbol_only_cmap(font->face_);

  font->ps_name_ = read_postscript_name(font->face_);
  // The file's base name and then a fixed word stand in, so the name is not empty when a subset
  // tag is put before it.
  if (font->ps_name_.isEmpty())
    font->ps_name_ = pdf_safe_name(QFileInfo(path).completeBaseName().toLatin1());
  if (font->ps_name_.isEmpty())
    font->ps_name_ = "Font";
  return font;
}

TrueTypeFont::~TrueTypeFont() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
  hb_blob_destroy(blob_);
}

// Returns 0, the missing-glyph id, for a character the font lacks; subset tests for that value.
uint32_t TrueTypeFont::glyph_for(char32_t code_point) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_, code_point, &glyph))
    return 0;
  return glyph;
}

int TrueTypeFont::advance(uint32_t glyph) const {
  // The font's scale is its units per em, so advances come back in font units.
  return hb_font_get_glyph_h_advance(font_, glyph);
}

// Keeps the fraction: 1139 units at 2048 per em give about 556.15.
double TrueTypeFont::advance_1000(uint32_t glyph) const {
  return advance(glyph) * 1000.0 / facts_.units_per_em;
}

// Collects glyphs and characters in an input, lets HarfBuzz plan the new numbering, then executes
// the plan. new_gids follows the order of glyphs, so callers can match the two by position.
FontSubset TrueTypeFont::subset(const std::vector<uint32_t>& glyphs,
                                const std::vector<char32_t>& code_points,
                                bool keep_glyph_ids) const {
  std::lock_guard lock(subset_mutex_);
  std::unique_ptr<hb_subset_input_t, void (*)(hb_subset_input_t*)> input(
      hb_subset_input_create_or_fail(), hb_subset_input_destroy);
  if (!input)
    throw MorvenaError(fill(tr("sottoinsieme del font non riuscito: {}"), {path_}));
  hb_set_t* glyph_set = hb_subset_input_glyph_set(input.get());
  // Glyph 0 is always kept, since 0 is the fallback id here and in the callers' maps.
  hb_set_add(glyph_set, 0);
  for (uint32_t g : glyphs)
    hb_set_add(glyph_set, g);
  hb_set_t* unicode_set = hb_subset_input_unicode_set(input.get());
  for (char32_t cp : code_points)
    if (glyph_for(cp) != 0)
      hb_set_add(unicode_set, cp);
  // Without shaping the layout tables are dead weight, and their closure would pull in
  // ligatures and alternates nobody draws.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F')})
    hb_set_add(drop, tag);
  // Hinting is dropped either way. Without keep_glyph_ids the kept glyphs are renumbered without
  // gaps: if only 0, 36 and 70 remain, they become 0, 1 and 2.
  hb_subset_input_set_flags(input.get(), keep_glyph_ids ? HB_SUBSET_FLAGS_NO_HINTING |
                                                              HB_SUBSET_FLAGS_RETAIN_GIDS
                                                        : HB_SUBSET_FLAGS_NO_HINTING);

  std::unique_ptr<hb_subset_plan_t, void (*)(hb_subset_plan_t*)> plan(
      hb_subset_plan_create_or_fail(face_, input.get()), hb_subset_plan_destroy);
  if (!plan)
    throw MorvenaError(fill(tr("sottoinsieme del font non riuscito: {}"), {path_}));
  FontSubset out;
  // The map belongs to the plan, so it is read while the plan is alive. A glyph the plan did not
  // keep is reported as 0.
  const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  out.new_gids.reserve(glyphs.size());
  for (uint32_t g : glyphs) {
    const hb_codepoint_t n = hb_map_get(old_to_new, g);
    out.new_gids.push_back(n == HB_MAP_VALUE_INVALID ? 0 : n);
  }
  hb_face_t* result = hb_subset_plan_execute_or_fail(plan.get());
  if (!result)
    throw MorvenaError(fill(tr("sottoinsieme del font non riuscito: {}"), {path_}));
  hb_blob_t* blob = hb_face_reference_blob(result);
  unsigned int len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  // Copies the bytes, because the blob that holds them is released on the next line. Both handles
  // are freed before the emptiness check, so its throw leaks neither.
  out.data = QByteArray(data, static_cast<int>(len));
  hb_blob_destroy(blob);
  hb_face_destroy(result);
  if (out.data.isEmpty())
    throw MorvenaError(fill(tr("sottoinsieme del font vuoto: {}"), {path_}));
  return out;
}

} // namespace pdfcanvas
