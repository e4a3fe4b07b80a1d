/*
 * Turns drawing calls into PDF content-stream operators, appended to one buffer as the calls come,
 * and gathers the fonts, images and opacity states those operators name. Two flags, one for an
 * open text object and one for a path under construction, decide which calls are accepted; they
 * are never set together, because starting either is refused while the other is open. A small
 * record of font, size and text scaling is saved and restored along with q and Q, so it matches
 * what a reader of the stream has in force. Building closes a copy of the buffer and adds the
 * gathered resources under the names already written.
 */
#include "core/export/pdfcanvas/canvas.h"

#include "core/export/pdfcanvas/font_embed.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/export/pdfcanvas/image_embed.h"
#include "core/export/pdfcanvas/pdf_format.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QCryptographicHash>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace pdfcanvas {

// Held through unique_ptr in fonts_, so its address survives growth of the vector and a move of
// the canvas; state_ and the entries of saved_ keep raw pointers to it.
struct Canvas::FontUse {
  std::shared_ptr<const TrueTypeFont> font;
  QByteArray name;   // resource name without the slash
  bool used = false; // some text was drawn with it
};

struct Canvas::ImageUse {
  // Null when the shared book already held the key at drawing time; build_into then relies on the
  // book having the image, since its callback dereferences this pointer.
  std::shared_ptr<PreparedImage> image;
  QByteArray key;
  QByteArray name;
};

namespace {

QByteArray n(double v) { return pdf_number(v); }

// Returns its argument so it can wrap a value inside an expression. It serves numbers that are
// stored or calculated with, or that must be checked before the first operator of a call goes out.
double finite(double v) {
  if (!std::isfinite(v))
    throw ArgumentError(tr("numero non valido nel disegno PDF"));
  return v;
}

} // namespace

// shared_book_ is computed from book_, not from the moved-from parameter; this works because book_
// is declared first in the class and so is initialised first.
Canvas::Canvas(double width, double height, std::shared_ptr<FontBook> book)
    : width_(width), height_(height), book_(std::move(book)), shared_book_(book_ != nullptr) {
  // The isfinite tests are needed for NaN, which would pass the <= 0 comparisons.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
    throw ArgumentError(tr("dimensioni della pagina non valide"));
  // A canvas without a shared book still needs one to get its character codes from. shared_book_
  // stays false, which makes build_into embed the fonts itself.
  if (!book_)
    book_ = std::make_shared<FontBook>();
}

// Defined here, where FontUse and ImageUse are complete types, as the unique_ptr members require.
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

void Canvas::op(const QByteArray& line) {
  content_ += line;
  content_ += '\n';
}

// Callers run this before writing, so a refused call leaves the stream as it was. Calls that PDF
// allows inside a text object (colour, opacity, text state) make the check only while a path is
// open.
void Canvas::require_page_level(const char* what) const {
  if (in_text_)
    throw ArgumentError(::fill(tr("{} non ammesso dentro un blocco di testo"), {what}));
  if (has_path_)
    throw ArgumentError(::fill(tr("{} non ammesso durante la costruzione di un percorso"), {what}));
}

// --- graphics state ---------------------------------------------------------------------

void Canvas::save_state() {
  require_page_level("q");
  // The copy includes the emitted font and size, not just the selected ones.
  saved_.push_back(state_);
  op("q");
}

void Canvas::restore_state() {
  require_page_level("Q");
  if (saved_.empty())
    throw ArgumentError(tr("ripristino dello stato grafico senza salvataggio"));
  // Q also brings back the reader's earlier font, so the emitted font must go back with it. With A
  // emitted, then q, B emitted and Q, the next text in A needs no new Tf; without this step the
  // record would still say B.
  state_ = saved_.back();
  saved_.pop_back();
  op("Q");
}

void Canvas::concat(double a, double b, double c, double d, double e, double f) {
  require_page_level("cm");
  op(n(a) + ' ' + n(b) + ' ' + n(c) + ' ' + n(d) + ' ' + n(e) + ' ' + n(f) + " cm");
}

void Canvas::translate(double tx, double ty) { concat(1, 0, 0, 1, tx, ty); }

// Each cm acts inside the coordinates set by the ones before it. After translate(100, 50) and
// rotate(90), the point (10, 0) turns to (0, 10) and lands at (100, 60).
void Canvas::rotate(double degrees) {
  const double r = finite(degrees) * std::numbers::pi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  concat(c, s, -s, c, 0, 0);
}

void Canvas::scale(double sx, double sy) { concat(sx, 0, 0, sy, 0, 0); }

// Colours are not kept in State, so the operator is written at each call, even for an unchanged
// colour.
void Canvas::set_fill_rgb(double r, double g, double b) {
  if (has_path_)
    require_page_level("rg");
  op(n(unit_clamp(r)) + ' ' + n(unit_clamp(g)) + ' ' + n(unit_clamp(b)) + " rg");
}

void Canvas::set_stroke_rgb(double r, double g, double b) {
  if (has_path_)
    require_page_level("RG");
  op(n(unit_clamp(r)) + ' ' + n(unit_clamp(g)) + ' ' + n(unit_clamp(b)) + " RG");
}

// The key is the kind, a space and the formatted number, for example "f 0.5"; build_into takes it
// apart again by position, so both must change together. Clamping comes first, so 1 and 1.7 share
// one state. Entries are not removed, which keeps the size-based names unique.
QByteArray Canvas::opacity_state(char kind, double alpha) {
  const QByteArray key = QByteArray(1, kind) + ' ' + n(unit_clamp(alpha));
  auto it = gstates_.find(key);
  if (it == gstates_.end())
    it = gstates_.emplace(key, "GS" + QByteArray::number(qulonglong(gstates_.size() + 1))).first;
  return it->second;
}

void Canvas::set_fill_opacity(double alpha) {
  if (has_path_)
    require_page_level("gs");
  op('/' + opacity_state('f', alpha) + " gs");
}

void Canvas::set_stroke_opacity(double alpha) {
  if (has_path_)
    require_page_level("gs");
  op('/' + opacity_state('s', alpha) + " gs");
}

void Canvas::set_line_width(double w) {
  require_page_level("w");
  // A negative width becomes 0, which PDF draws as the thinnest line the device can show, not as
  // no line.
  op(n(std::max(0.0, finite(w))) + " w");
}

void Canvas::set_line_cap(LineCap cap) {
  require_page_level("J");
  // The enumerator's number is itself the PDF operand, so renumbering LineCap would change the
  // output; the same holds for LineJoin and TextRenderMode.
  op(QByteArray::number(static_cast<int>(cap)) + " J");
}

void Canvas::set_line_join(LineJoin join) {
  require_page_level("j");
  op(QByteArray::number(static_cast<int>(join)) + " j");
}

// Lengths {3, 2} with phase 1 give "[3 2] 1 d"; {0, 0} and an empty list both give "[] 0 d", with
// the phase dropped. A negative length throws before anything is written.
void Canvas::set_dash(const std::vector<double>& lengths, double phase) {
  require_page_level("d");
  QByteArray arr = "[";
  bool any = false;
  for (double l : lengths) {
    if (finite(l) < 0)
      throw ArgumentError(tr("tratteggio non valido"));
    any = any || l > 0;
    arr += (arr.size() > 1 ? " " : "") + n(l);
  }
  // All-zero dash arrays are an error for readers; they mean a solid line here.
  if (!any)
    arr = "[";
  op(arr + "] " + n(any ? phase : 0) + " d");
}

// --- paths ------------------------------------------------------------------------------

void Canvas::point_op(double x, double y, const char* opname) {
  if (in_text_)
    throw ArgumentError(tr("percorso non ammesso dentro un blocco di testo"));
  op(n(x) + ' ' + n(y) + ' ' + opname);
  has_path_ = true;
}

void Canvas::move_to(double x, double y) { point_op(x, y, "m"); }
void Canvas::line_to(double x, double y) { point_op(x, y, "l"); }

void Canvas::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (in_text_)
    throw ArgumentError(tr("percorso non ammesso dentro un blocco di testo"));
  op(n(x1) + ' ' + n(y1) + ' ' + n(x2) + ' ' + n(y2) + ' ' + n(x3) + ' ' + n(y3) + " c");
  has_path_ = true;
}

// Without a path this does nothing. The path stays open for painting after "h", so has_path_ is
// kept.
void Canvas::close_path() {
  if (!has_path_)
    return;
  op("h");
}

void Canvas::rect(double x, double y, double w, double h) {
  if (in_text_)
    throw ArgumentError(tr("percorso non ammesso dentro un blocco di testo"));
  op(n(x) + ' ' + n(y) + ' ' + n(w) + ' ' + n(h) + " re");
  // The rectangle is a complete subpath added to the current path, so several shapes can be
  // collected and painted by one call.
  has_path_ = true;
}

void Canvas::ellipse(double cx, double cy, double rx, double ry) {
  // Control points at 4/3 (sqrt 2 - 1) of the radius give the usual quarter-circle arcs.
  constexpr double k = 0.5522847498307936;
  // Starts at the rightmost point and, with positive radii, runs counter-clockwise. Two nested
  // ellipses in one path therefore wind the same way: fill() covers both, while fill_even_odd()
  // leaves a ring.
  move_to(cx + rx, cy);
  curve_to(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  curve_to(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  curve_to(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  curve_to(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  close_path();
}

void Canvas::circle(double cx, double cy, double r) { ellipse(cx, cy, r, r); }

// Every operator that ends a path goes through here, which is what clears has_path_ and allows
// page-level calls again. Without a path nothing is written, so clip() then leaves the clip
// unchanged.
void Canvas::paint(const char* opname) {
  if (!has_path_)
    return; // nothing to paint
  op(opname);
  has_path_ = false;
  // The QByteArray wrappers make this compare the characters; two const char* would compare
  // addresses. Clipping and discarding leave no visible mark.
  if (QByteArray(opname) != "n" && QByteArray(opname) != "W n")
    marks_ = true;
}

void Canvas::stroke() { paint("S"); }
void Canvas::fill() { paint("f"); }
void Canvas::fill_even_odd() { paint("f*"); }
void Canvas::fill_and_stroke() { paint("B"); }
void Canvas::clip() { paint("W n"); }
void Canvas::end_path() { paint("n"); }

// --- text -------------------------------------------------------------------------------

Canvas::FontUse& Canvas::use_font(const std::shared_ptr<const TrueTypeFont>& font) {
  // Fonts are matched by object identity, so one parsed font keeps one resource name on this
  // canvas.
  for (auto& f : fonts_)
    if (f->font == font)
      return *f;
  auto use = std::make_unique<FontUse>();
  use->font = font;
  use->name = "F" + QByteArray::number(qulonglong(fonts_.size() + 1));
  fonts_.push_back(std::move(use));
  return *fonts_.back();
}

void Canvas::set_font(std::shared_ptr<const TrueTypeFont> font, double size) {
  if (!font)
    throw ArgumentError(tr("font mancante"));
  if (finite(size) <= 0)
    throw ArgumentError(tr("dimensione del font non valida"));
  // Both checks come before this, so a refused call keeps the previous font. No Tf is written yet:
  // emit_font does that when text is drawn, and a font selected but not drawn with stays out of
  // the resources.
  state_.font = &use_font(font);
  state_.size = size;
}

void Canvas::set_font(const QString& registered_name, double size) {
  set_font(registered_font(registered_name), size);
}

void Canvas::set_horizontal_scaling(double percent) {
  if (has_path_)
    require_page_level("Tz");
  op(n(finite(percent)) + " Tz");
  // Kept besides being written, because text_width and draw_glyphs need it to work out advances.
  state_.h_scale = percent;
}

void Canvas::set_text_render_mode(TextRenderMode mode) {
  if (has_path_)
    require_page_level("Tr");
  op(QByteArray::number(static_cast<int>(mode)) + " Tr");
}

// The font outlives ET in PDF, so the comparison also holds from one text object to the next and
// repeated text in one font writes a single Tf.
void Canvas::emit_font() {
  if (state_.emitted_font == state_.font && state_.emitted_size == state_.size)
    return;
  op('/' + state_.font->name + ' ' + n(state_.size) + " Tf");
  state_.emitted_font = state_.font;
  state_.emitted_size = state_.size;
}

void Canvas::begin_text() {
  // This also refuses a nested BT, since an open text object fails the same check.
  require_page_level("BT");
  op("BT");
  in_text_ = true;
}

void Canvas::end_text() {
  if (!in_text_)
    throw ArgumentError(tr("fine di un blocco di testo non aperto"));
  op("ET");
  in_text_ = false;
}

void Canvas::draw_text(double x, double y, const QString& text) {
  if (!state_.font)
    throw ArgumentError(tr("testo senza font"));
  if (has_path_)
    require_page_level("testo");
  // Checked before BT can be written; a failure later would leave a text object open.
  finite(x);
  finite(y);
  // Works on code points, so a surrogate pair gives one code, not two.
  const QList<uint> code_points = text.toUcs4();
  if (code_points.isEmpty())
    return;
  FontUse& use = *state_.font;
  QByteArray hex;
  hex.reserve(code_points.size() * 4 + 2);
  hex += '<';
  for (uint cp : code_points) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(book_->code_for(use.font, cp)));
    hex += buf;
  }
  use.used = true;
  hex += '>';
  const bool own_object = !in_text_;
  if (own_object)
    begin_text();
  emit_font();
  // Tm replaces the text matrix instead of adding to it, so (x, y) is absolute even when several
  // texts share one object.
  op("1 0 0 1 " + n(x) + ' ' + n(y) + " Tm " + hex + " Tj");
  if (own_object)
    end_text();
  marks_ = true;
}

void Canvas::draw_glyphs(const std::vector<PlacedGlyph>& glyphs) {
  if (!state_.font)
    throw ArgumentError(tr("testo senza font"));
  if (has_path_)
    require_page_level("testo");
  // The whole list is checked first, so a bad last glyph does not leave the earlier ones half
  // written.
  for (const PlacedGlyph& g : glyphs) {
    finite(g.x);
    finite(g.y);
  }
  if (glyphs.empty())
    return;
  FontUse& use = *state_.font;
  const TrueTypeFont& font = *use.font;
  const bool own_object = !in_text_;
  if (own_object)
    begin_text();
  emit_font();
  // Turns an advance in thousandths of the font size into points: at size 12 and scaling 100, an
  // advance of 500 is 6 points; at scaling 50 it is 3.
  const double to_points = state_.size / 1000.0 * state_.h_scale / 100.0;
  QByteArray hex;
  double pen_x = 0, pen_y = 0;
  const auto flush = [&] {
    if (!hex.isEmpty())
      op('<' + hex + "> Tj");
    hex.clear();
  };
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const PlacedGlyph& g = glyphs[i];
    // A new text matrix only where the shaper moved the glyph off the font's own advance.
    if (i == 0 || std::abs(g.x - pen_x) > 1e-3 || std::abs(g.y - pen_y) > 1e-3) {
      // The waiting codes belong to the old matrix and must be written before the new one. On the
      // first glyph there are none, and flush writes nothing.
      flush();
      op("1 0 0 1 " + n(g.x) + ' ' + n(g.y) + " Tm");
    }
    // Four upper-case hexadecimal digits, as "%04X" prints a two-byte code.
    static constexpr char digits[] = "0123456789ABCDEF";
    // The mask keeps the code within four digits, so code >> 12 cannot index past the table.
    const unsigned code = unsigned(book_->code_for_glyph(use.font, g.glyph, g.text)) & 0xffffu;
    const char four[4] = {digits[code >> 12], digits[(code >> 8) & 15], digits[(code >> 4) & 15],
                          digits[code & 15]};
    hex.append(four, 4);
    // Where the reader's pen stands after this glyph. With a glyph at x = 100 and an advance of 6
    // points, a next one at 106 joins the run, while one at 105.2 gets its own Tm.
    pen_x = g.x + font.advance_1000(g.glyph) * to_points;
    pen_y = g.y;
  }
  // The last run is still waiting when the loop ends.
  flush();
  use.used = true;
  if (own_object)
    end_text();
  marks_ = true;
}

// Sums the plain advances, without kerning or shaping: two glyphs of 500 at size 10 and scaling
// 100 measure 10 points. Nothing is written and no font is marked as used.
double Canvas::text_width(const QString& text) const {
  if (!state_.font)
    throw ArgumentError(tr("testo senza font"));
  double units = 0;
  const TrueTypeFont& font = *state_.font->font;
  for (uint cp : text.toUcs4())
    units += font.advance_1000(font.glyph_for(cp));
  return units / 1000.0 * state_.size * state_.h_scale / 100.0;
}

// --- images -----------------------------------------------------------------------------

void Canvas::place_image(std::shared_ptr<PreparedImage> image, const QByteArray& key, double x,
                         double y, double w, double h) {
  require_page_level("immagine");
  // A key seen before on this canvas reuses its entry and name, and the image passed in is then
  // ignored.
  ImageUse* use = nullptr;
  for (auto& i : images_)
    if (i->key == key)
      use = i.get();
  // Build the drawing operators before storing anything, so a bad number leaves no trace.
  const QByteArray placement = n(w) + " 0 0 " + n(h) + ' ' + n(x) + ' ' + n(y) + " cm";
  if (!use) {
    auto fresh = std::make_unique<ImageUse>();
    fresh->image = std::move(image);
    fresh->key = key;
    fresh->name = "Im" + QByteArray::number(qulonglong(images_.size() + 1));
    images_.push_back(std::move(fresh));
    use = images_.back().get();
  }
  // An image fills the unit square, which the cm stretches: w = 200, h = 100, x = 50, y = 20 puts
  // its upper right corner at (250, 120). The q and Q pair keeps that matrix from later drawing
  // and balances itself, so saved_ is not involved.
  op("q");
  op(placement);
  op('/' + use->name + " Do");
  op("Q");
  marks_ = true;
}

void Canvas::draw_image(const QByteArray& bytes, double x, double y, double w, double h) {
  // place_image checks this too, but here a refused call is stopped before hashing and decoding.
  require_page_level("immagine");
  // The "b" prefix keeps content hashes apart from the "q" keys made from QImage cache keys.
  const QByteArray key = "b" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  for (auto& i : images_)
    if (i->key == key)
      return place_image(i->image, key, x, y, w, h);
  // Already stored in the document by an earlier page: nothing to prepare again.
  if (shared_book_ && book_->has_image(key))
    return place_image(nullptr, key, x, y, w, h);
  place_image(std::make_shared<PreparedImage>(prepare_image(bytes)), key, x, y, w, h);
}

void Canvas::draw_image(const QImage& image, double x, double y, double w, double h) {
  require_page_level("immagine");
  // The cache key follows the QImage's shared data, not its pixels: copies of one image share an
  // entry, but an equal image built separately is stored again.
  const QByteArray key = "q" + QByteArray::number(image.cacheKey());
  for (auto& i : images_)
    if (i->key == key)
      return place_image(i->image, key, x, y, w, h);
  if (shared_book_ && book_->has_image(key))
    return place_image(nullptr, key, x, y, w, h);
  place_image(std::make_shared<PreparedImage>(prepare_image(image)), key, x, y, w, h);
}

// --- output -----------------------------------------------------------------------------

QByteArray Canvas::content() const {
  // Works on a copy, so drawing can go on afterwards. An open path or text object must end before
  // the Q operators, which are not allowed inside either; two open saves add two of them.
  QByteArray out = content_;
  if (has_path_)
    out += "n\n";
  if (in_text_)
    out += "ET\n";
  for (size_t i = 0; i < saved_.size(); ++i)
    out += "Q\n";
  return out;
}

PageParts Canvas::build_into(QPDF& pdf) const {
  PageParts parts;
  parts.resources = QPDFObjectHandle::newDictionary();
  auto font_dict = QPDFObjectHandle::newDictionary();
  for (const auto& f : fonts_) {
    if (!f->used)
      continue;
    font_dict.replaceKey("/" + f->name.toStdString(),
                         shared_book_ ? book_->font_object(pdf, f->font)
                                      : embed_type0_font(pdf, *f->font, book_->usage(f->font)));
  }
  // A resource category with no entries is left out of the dictionary.
  if (!font_dict.getKeys().empty())
    parts.resources.replaceKey("/Font", font_dict);

  if (!images_.empty()) {
    auto xobjects = QPDFObjectHandle::newDictionary();
    for (const auto& i : images_)
      xobjects.replaceKey(
          "/" + i->name.toStdString(),
          shared_book_
              ? book_->image_object(pdf, i->key, [&] { return embed_image(pdf, *i->image); })
              : embed_image(pdf, *i->image));
    parts.resources.replaceKey("/XObject", xobjects);
  }

  if (!gstates_.empty()) {
    auto states = QPDFObjectHandle::newDictionary();
    for (const auto& [key, name] : gstates_) {
      auto gs = QPDFObjectHandle::newDictionary();
      gs.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
      // Reads the key made by opacity_state: for "f 0.5", the first character selects /ca and the
      // text from position 2 is the value.
      gs.replaceKey(key.startsWith('f') ? "/ca" : "/CA",
                    QPDFObjectHandle::newReal(key.mid(2).toStdString()));
      states.replaceKey("/" + name.toStdString(), pdf.makeIndirectObject(gs));
    }
    parts.resources.replaceKey("/ExtGState", states);
  }
  parts.contents =
      pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content().toStdString()));
  return parts;
}

QPDFObjectHandle Canvas::form_xobject(QPDF& pdf) const {
  PageParts parts = build_into(pdf);
  // The handle refers to the stream's own dictionary, so the keys set below turn the page's
  // content stream itself into the form.
  auto dict = parts.contents.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  auto bbox = QPDFObjectHandle::newArray();
  // Readers clip a form to its /BBox, so drawing outside the canvas's page area does not show.
  for (double v : {0.0, 0.0, width_, height_})
    bbox.appendItem(QPDFObjectHandle::newReal(n(v).toStdString()));
  dict.replaceKey("/BBox", bbox);
  // The form carries its own resources, so names such as F1 or Im1 cannot clash with those of the
  // page it is drawn on.
  dict.replaceKey("/Resources", parts.resources);
  return parts.contents;
}

} // namespace pdfcanvas
