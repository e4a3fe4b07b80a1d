/*
 * Rewrites PDF content streams so that glyphs and painted paths under the marked rectangles are
 * taken out, images there are replaced by painted copies, and content of hidden optional content
 * groups is dropped. redact_page feeds the page's bytes to redact_content, which follows the
 * graphics and text state, gives each instruction a fate and writes the stream out in a second
 * pass. A Do of a form goes through redact_form, which calls redact_content one level deeper. Each
 * level returns new XObjects and unused names, which resources_with merges into copied resources.
 * The levels share the page number, form stack, font cache and name counter.
 */
#include "core/redaction/content_redactor.h"

#include "core/content/content_instructions.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/redaction/glyph_metrics.h"
#include "core/redaction/image_redactor.h"

#include <QString>
#include <cmath>
#include <sstream>

namespace redaction {
namespace {

using content::Instruction;

// Deeper nesting of forms than this is not drawn by any reader we know of either.
constexpr int MAX_FORM_DEPTH = 12;

// Text parameters belong to the graphics state, so q and Q save and restore them. horizontal_scale
// is a factor and not the operand of Tz: 80 Tz is stored as 0.8.
struct TextState {
  double char_spacing = 0;
  double word_spacing = 0;
  double horizontal_scale = 1;
  double leading = 0;
  double rise = 0;
  double size = 0;
  std::shared_ptr<const GlyphMetrics> font;
};

// Copied whole when a q is met. The text matrices are left out because q and Q do not save them in
// PDF; redact_content holds them in tm and tlm.
struct GraphicsState {
  QTransform ctm;
  TextState text;
  double line_width = 1;
};

// A missing number, an infinity or a NaN becomes 0, so that no such value reaches a matrix or a
// comparison of boxes, where it would spread to all that follows.
double num(QPDFObjectHandle o) {
  return o.isNumber() && std::isfinite(o.getNumericValue()) ? o.getNumericValue() : 0.0;
}

// Demands exactly `n` operands, all numeric. Matrix, move and path operators test this first,
// because reading a malformed operand as 0 would misplace everything after it.
bool numbers(std::vector<QPDFObjectHandle> v, size_t n) {
  if (v.size() != n)
    return false;
  for (QPDFObjectHandle o : v)
    if (!o.isNumber())
      return false;
  return true;
}

// Fixed notation, because PDF syntax has no exponents. Four decimals are written and the trailing
// zeros trimmed: 12.5 gives "12.5000" and then "12.5", while 100 gives "100.0000" and then "100",
// its own zeros kept because the loop stops once the point is gone.
std::string number_text(double v) {
  if (std::fabs(v) < 5e-7)
    return "0";
  QString s = QString::number(v, 'f', 4);
  while (s.contains(QLatin1Char('.')) &&
         (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  return s.toStdString();
}

// The hexadecimal form carries any byte of a character code, so parentheses, backslashes and
// control bytes need no escaping.
std::string string_text(const std::string& bytes) {
  return QPDFObjectHandle::newString(bytes).unparseBinary();
}

// Whether a mark covers enough of a glyph's box to take the glyph: a fifth of the box's width
// and half of its height, or all the mark's own width or height where the mark is a bar
// narrower than the box. Boxes of neighbouring lines often overlap a little: a glyph of the
// next line is not taken for a mark over this one, nor one whose edge the mark only touches.
bool covers(const QRectF& mark, const QRectF& glyph) {
  // Overlap lengths, negative when the boxes lie apart. For a glyph 10 wide and 12 high, an
  // overlap of 3 by 7 takes it (at least 2 and 6 are needed). An overlap only 1 wide leaves it,
  // unless the mark's whole width lies inside the glyph's box.
  const double ix = std::min(mark.right(), glyph.right()) - std::max(mark.left(), glyph.left());
  const double iy = std::min(mark.bottom(), glyph.bottom()) - std::max(mark.top(), glyph.top());
  const bool bar_across = mark.top() >= glyph.top() && mark.bottom() <= glyph.bottom();
  const bool bar_down = mark.left() >= glyph.left() && mark.right() <= glyph.right();
  if (iy <= 0 || (iy < 0.5 * glyph.height() && !bar_across))
    return false;
  // A glyph without width has no fifth to measure, so reaching its position is enough.
  if (glyph.width() <= 1e-9)
    return ix >= 0;
  return ix > 0 && (ix >= 0.2 * glyph.width() || bar_down);
}

// Maps all four corners and takes the upright rectangle around them, so a rotated or mirrored box
// still gives a normalised result. The corners may come in any order.
QRectF bounds(const QTransform& m, double x0, double y0, double x1, double y1) {
  return m.map(QPolygonF(QRectF(QPointF(x0, y0), QPointF(x1, y1)))).boundingRect();
}

// The box that strictly inside means "wholly inside" for a painted area.
bool inside(const QRectF& mark, const QRectF& box) {
  return box.left() >= mark.left() && box.right() <= mark.right() && box.top() >= mark.top() &&
         box.bottom() <= mark.bottom();
}

// An empty string stands for "not a name", so callers can compare the result without testing the
// type first.
std::string name_of(QPDFObjectHandle o) { return o.isName() ? o.getName() : std::string(); }

// Answers null for a missing dictionary as well as for a missing key, which lets lookups be
// chained without checks in between.
QPDFObjectHandle dict_key(QPDFObjectHandle dict, const std::string& key) {
  return dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
}

// One subpath of the path under construction: its instructions and its box on the page.
struct Subpath {
  // Inclusive range of instruction indices, so that a subpath can be dropped without touching its
  // neighbours in the same path.
  size_t first = 0;
  size_t last = 0;
  bool has_box = false;
  void add(const QPointF& p) {
    // The first point sets the box outright; growing it from the initial zeros would stretch it to
    // the page origin. Points arrive already mapped to page space.
    if (!has_box) {
      x0 = x1 = p.x();
      y0 = y1 = p.y();
      has_box = true;
    }
    x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
  }
  QRectF box() const { return QRectF(QPointF(x0, y0), QPointF(x1, y1)); }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// "n" paints nothing but is listed because it ends the path too, and the path state must be
// cleared after it.
bool is_painting(const std::string& op) {
  static const std::set<std::string> ops = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
  return ops.count(op) > 0;
}

bool strokes(const std::string& op) {
  return op == "S" || op == "s" || op == "B" || op == "B*" || op == "b" || op == "b*";
}

// Inline image abbreviations, as their full names.
std::string full_inline_key(const std::string& key) {
  static const std::map<std::string, std::string> keys = {{"/BPC", "/BitsPerComponent"},
                                                          {"/CS", "/ColorSpace"},
                                                          {"/D", "/Decode"},
                                                          {"/DP", "/DecodeParms"},
                                                          {"/F", "/Filter"},
                                                          {"/H", "/Height"},
                                                          {"/IM", "/ImageMask"},
                                                          {"/I", "/Interpolate"},
                                                          {"/W", "/Width"},
                                                          {"/L", "/Length"}};
  auto it = keys.find(key);
  return it != keys.end() ? it->second : key;
}

// Expands abbreviated names in a value, item by item in an array: [/I /RGB 255 ...] becomes
// [/Indexed /DeviceRGB 255 ...]. Here /I means Indexed, whereas as a key it means Interpolate,
// hence the two separate tables.
QPDFObjectHandle full_inline_value(const std::string& key, QPDFObjectHandle value,
                                   QPDFObjectHandle resources) {
  static const std::map<std::string, std::string> names = {
      {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"},
      {"/I", "/Indexed"},          {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},
      {"/LZW", "/LZWDecode"},      {"/Fl", "/FlateDecode"},     {"/RL", "/RunLengthDecode"},
      {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  auto expand = [&](QPDFObjectHandle v) {
    if (!v.isName())
      return v;
    auto it = names.find(v.getName());
    if (it != names.end())
      return QPDFObjectHandle::newName(it->second);
    // An inline image may name a colour space from the resources of the content it sits in. An
    // image XObject has no resources to look the name up in, so the colour space object itself is
    // put in its place.
    if (key == "/ColorSpace") {
      QPDFObjectHandle named = dict_key(dict_key(resources, "/ColorSpace"), v.getName());
      if (!named.isNull())
        return named;
    }
    return v;
  };
  if (value.isArray()) {
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    for (int i = 0; i < value.getArrayNItems(); ++i)
      out.appendItem(expand(value.getArrayItem(i)));
    return out;
  }
  return expand(value);
}

} // namespace

// Copies both the resources and their /XObject dictionary before changing them, since other pages
// or forms may share the originals. Names are dropped before the new ones go in, so a name present
// in both sets ends up with its new object.
QPDFObjectHandle resources_with(QPDFObjectHandle resources,
                                const std::map<std::string, QPDFObjectHandle>& added,
                                const std::set<std::string>& dropped) {
  QPDFObjectHandle out =
      resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
  QPDFObjectHandle xobjects = out.getKey("/XObject");
  xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
  for (const std::string& name : dropped)
    xobjects.removeKey(name);
  for (const auto& [name, object] : added)
    xobjects.replaceKey(name, object);
  out.replaceKey("/XObject", xobjects);
  return out;
}

// Marks are compared with boxes computed from an identity matrix at page level, so they have to be
// normalised rectangles in the page's default user space, with y growing upwards.
ContentRedactor::ContentRedactor(QPDF& pdf, std::vector<QRectF> marks, RgbColor fill,
                                 std::set<QPDFObjGen> hidden_groups)
    : pdf_(pdf), marks_(std::move(marks)), fill_(fill), hidden_groups_(std::move(hidden_groups)) {}

ContentRedactor::~ContentRedactor() = default;

// Caches by object number, so a font used again by later text or another page is read once. A
// direct font object has no number of its own; caching it would make all such fonts share one
// entry, so it is read anew.
std::shared_ptr<const GlyphMetrics> ContentRedactor::metrics_of(QPDFObjectHandle font) {
  if (!font.isIndirect())
    return GlyphMetrics::read(font);
  auto it = fonts_.find(font.getObjGen());
  if (it != fonts_.end())
    return it->second;
  return fonts_[font.getObjGen()] = GlyphMetrics::read(font);
}

bool ContentRedactor::hidden(QPDFObjectHandle oc) const {
  if (hidden_groups_.empty() || !oc.isDictionary())
    return false;
  // Groups are recognised by object number, so a group written directly in place never matches
  // here.
  if (oc.isIndirect() && hidden_groups_.count(oc.getObjGen()))
    return true;
  if (name_of(oc.getKey("/Type")) != "/OCMD")
    return false;
  // A membership dictionary: visible by its policy over its groups (AnyOn by default).
  QPDFObjectHandle groups = oc.getKey("/OCGs");
  std::vector<QPDFObjectHandle> list;
  if (groups.isArray())
    list = groups.getArrayAsVector();
  else if (groups.isDictionary())
    list = {groups};
  int off = 0, total = 0;
  // Null or otherwise unusable entries do not count towards the policy. When none is left, the
  // membership dictionary hides nothing.
  for (QPDFObjectHandle g : list) {
    if (!g.isDictionary())
      continue;
    ++total;
    if (g.isIndirect() && hidden_groups_.count(g.getObjGen()))
      ++off;
  }
  if (total == 0)
    return false;
  // Each test answers "hidden", the opposite of the policy's wording. With two groups, one of them
  // off: AllOn hides (off is 1), AnyOff shows (off is not 0), AllOff hides (1 is less than 2) and
  // the default AnyOn shows (1 is not 2).
  const std::string policy = name_of(oc.getKey("/P"));
  if (policy == "/AllOn")
    return off > 0;
  if (policy == "/AnyOff")
    return off == 0;
  if (policy == "/AllOff")
    return off < total;
  return off == total;
}

// QRectF::intersects answers false for a rectangle without width, so such a box is tested by its
// corner instead.
bool ContentRedactor::touches(const QRectF& box) const {
  for (const QRectF& m : marks_)
    if (m.intersects(box) || (box.width() <= 0 && m.contains(box.topLeft())))
      return true;
  return false;
}

// Returns false, leaving the page's dictionary as it was, when nothing had to change. Otherwise
// one new stream replaces /Contents, even where that was an array of streams. The page number is
// stored first because error messages and new XObject names use it.
bool ContentRedactor::redact_page(QPDFPageObjectHelper& page, int page_number, PageCounts& counts) {
  page_number_ = page_number;
  QPDFObjectHandle dict = page.getObjectHandle();
  const std::string content = content::page_content_bytes(page);
  QPDFObjectHandle resources = dict.getKey("/Resources");
  Result r = redact_content(content, resources, QTransform(), 0, counts);
  if (!r.content)
    return false;
  dict.replaceKey("/Resources", resources_with(resources, r.xobjects, r.dropped));
  dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf_, *r.content));
  return true;
}

// Answers a rewritten copy, or nothing when the form is to stay as it is. The original stream is
// not edited: the same form may be drawn elsewhere under another matrix, where the marks fall on
// different parts of it.
std::optional<QPDFObjectHandle> ContentRedactor::redact_form(QPDFObjectHandle form,
                                                             QPDFObjectHandle resources,
                                                             const QTransform& ctm, int depth,
                                                             PageCounts& counts) {
  QPDFObjectHandle dict = form.getDict();
  if (depth >= MAX_FORM_DEPTH)
    return std::nullopt;
  for (const QPDFObjGen& og : form_stack_)
    if (og == form.getObjGen())
      return std::nullopt; // a form that draws itself: readers stop there too
  QTransform matrix;
  QPDFObjectHandle m = dict.getKey("/Matrix");
  if (m.isArray() && m.getArrayNItems() == 6)
    matrix = QTransform(num(m.getArrayItem(0)), num(m.getArrayItem(1)), num(m.getArrayItem(2)),
                        num(m.getArrayItem(3)), num(m.getArrayItem(4)), num(m.getArrayItem(5)));
  // Qt multiplies row vectors, so the left factor applies first: form space to the space of the
  // caller, then on to the page.
  const QTransform form_ctm = matrix * ctm;
  // A form drawn wholly away from every mark keeps what it draws (hidden content aside).
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  // This shortcut holds because a form is clipped to its /BBox. It is not taken when any group is
  // hidden, since hidden content has to go wherever it lies.
  if (hidden_groups_.empty() && bbox.isArray() && bbox.getArrayNItems() == 4) {
    const QRectF box = bounds(form_ctm, num(bbox.getArrayItem(0)), num(bbox.getArrayItem(1)),
                              num(bbox.getArrayItem(2)), num(bbox.getArrayItem(3)));
    if (!touches(box))
      return std::nullopt;
  }
  // A form without resources of its own resolves names in those of the content that draws it. The
  // copy made below then receives them explicitly.
  QPDFObjectHandle own = dict.getKey("/Resources");
  QPDFObjectHandle used = own.isDictionary() ? own : resources;
  const std::shared_ptr<Buffer> data = form.getStreamData(qpdf_dl_generalized);
  const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  // The form stays on the stack while its content is walked, so that a Do inside it that leads
  // back to it is caught by the check above.
  form_stack_.push_back(form.getObjGen());
  Result r = redact_content(content, used, form_ctm, depth + 1, counts);
  form_stack_.pop_back();
  if (!r.content)
    return std::nullopt;
  // The new stream holds plain bytes, so the old length and filters must not be copied. /Matrix
  // and /BBox do carry over: the page matrix served only to compare with the marks, and the
  // content keeps its own coordinates.
  QPDFObjectHandle copy = QPDFObjectHandle::newStream(&pdf_, *r.content);
  QPDFObjectHandle copy_dict = copy.getDict();
  for (const std::string& key : dict.getKeys())
    if (key != "/Length" && key != "/Filter" && key != "/DecodeParms" && key != "/Resources")
      copy_dict.replaceKey(key, dict.getKey(key));
  copy_dict.replaceKey("/Resources", resources_with(used, r.xobjects, r.dropped));
  return copy;
}

// `base_ctm` maps this content's space to the page, so forms at any depth meet the same marks.
// Result.content stays empty when every instruction is kept, which tells the caller to go on using
// the original stream.
ContentRedactor::Result ContentRedactor::redact_content(const std::string& content,
                                                        QPDFObjectHandle resources,
                                                        const QTransform& base_ctm, int depth,
                                                        PageCounts& counts) {
  bool complete = true;
  const std::vector<Instruction> ins = content::parse_instructions(pdf_, content, &complete);
  const QString page = QString::number(page_number_);
  if (!complete)
    throw MorvenaError(fill(
        tr("Pagina {}: il contenuto non si legge per intero, la redazione non è sicura."), {page}));

  // What becomes of each instruction: kept as written, dropped, or written anew.
  enum class Fate { Keep, Drop, Replace };
  // Indexed like `ins`. Later instructions can change the fate of earlier ones: an EMC rewrites
  // its BDC, and a painting operator drops the path built before it. That is why nothing is
  // written until the whole walk is done.
  std::vector<Fate> fate(ins.size(), Fate::Keep);
  std::vector<std::string> replacement(ins.size());
  Result result;
  // One name may be drawn several times with different outcomes. It can leave the resources only
  // if no remaining Do uses it, so both sets are collected and compared at the end.
  std::set<std::string> kept_names, replaced_names;

  std::vector<GraphicsState> stack;
  GraphicsState gs;
  gs.ctm = base_ctm;
  QTransform tm, tlm;
  QPDFObjectHandle fonts = dict_key(resources, "/Font");
  QPDFObjectHandle xobjects = dict_key(resources, "/XObject");
  QPDFObjectHandle properties = dict_key(resources, "/Properties");

  // Open marked-content sections: the instruction that opened each, whether it is hidden.
  struct Section {
    size_t at = 0;
    bool hidden = false;
    bool touched = false;
  };
  std::vector<Section> sections;
  int hidden_depth = 0;

  std::vector<Subpath> subpaths;
  bool clipping = false;
  size_t path_start = 0;
  bool in_path = false;
  QPointF current;

  // Marks all open sections and not just the innermost, because an outer section's replacement
  // text may spell out the same words.
  auto remove_glyph_text = [&] {
    for (Section& s : sections)
      s.touched = true;
  };

  auto refuse = [&](const QString& why) {
    throw MorvenaError(
        fill(tr("Pagina {}: il testo sotto una zona da oscurare non si può togliere ({})."),
             {page, why}));
  };

  // Shows `items` (strings and numbers, as a TJ array) in the current state, advancing the
  // text matrix; fills `out` with the array to write when any glyph goes. Returns the number
  // of glyphs removed.
  auto show = [&](const std::vector<QPDFObjectHandle>& items, std::string& out) -> int {
    const TextState& ts = gs.text;
    if (!ts.font)
      return 0;
    const bool vertical = ts.font->vertical();
    int removed = 0;
    // Builds the new TJ array from runs of kept bytes and merged adjustments. At most one of `run`
    // and `pending` holds anything: a kept glyph flushes the number first, while a number or a
    // removed glyph flushes the run first. Breaking that order would shift the remaining text.
    std::ostringstream arr;
    std::string run;
    double pending = 0;
    bool pending_any = false;
    auto flush_run = [&] {
      if (!run.empty()) {
        arr << string_text(run);
        run.clear();
      }
    };
    auto flush_number = [&] {
      if (pending_any && std::fabs(pending) > 1e-9)
        arr << ' ' << number_text(pending) << ' ';
      pending = 0;
      pending_any = false;
    };
    for (QPDFObjectHandle item : items) {
      if (item.isNumber()) {
        // TJ numbers are thousandths of the font size and are subtracted: -250 at size 12 moves 3
        // units to the right. Horizontal scaling applies to horizontal writing only.
        const double n = num(item);
        if (vertical)
          tm = QTransform::fromTranslate(0, -n / 1000.0 * ts.size) * tm;
        else
          tm = QTransform::fromTranslate(-n / 1000.0 * ts.size * ts.horizontal_scale, 0) * tm;
        flush_run();
        pending += n;
        pending_any = true;
        continue;
      }
      if (!item.isString())
        continue;
      for (const Glyph& g : ts.font->glyphs(item.getStringValue())) {
        // Word spacing applies to the single-byte code 32 only, as PDF defines it; a two-byte code
        // of value 32 gets none.
        const double spacing =
            ts.char_spacing + (g.code_bytes.size() == 1 && g.code == 32 ? ts.word_spacing : 0);
        // From glyph space (1 unit is the font size) to the page: size, scaling and rise first,
        // then the text matrix, then the CTM. The box uses the font's ascent and descent and not
        // the drawn outline, so low letters get the full height too.
        const QTransform trm =
            QTransform(ts.size * ts.horizontal_scale, 0, 0, ts.size, 0, ts.rise) * tm * gs.ctm;
        QRectF box;
        if (vertical)
          box = bounds(trm, (-g.vx) / 1000.0, (ts.font->descent() - g.vy) / 1000.0,
                       (g.w0 - g.vx) / 1000.0, (ts.font->ascent() - g.vy) / 1000.0);
        else
          box = bounds(trm, 0, ts.font->descent() / 1000.0, g.w0 / 1000.0,
                       ts.font->ascent() / 1000.0);
        bool take = false;
        for (const QRectF& m : marks_)
          if (covers(m, box)) {
            take = true;
            break;
          }
        const double advance = vertical ? g.w1 : g.w0;
        if (take) {
          // A problem with the font's metrics matters only once one of its glyphs has to go; text
          // away from the marks passes through unchanged. The size check protects the division
          // just below.
          if (!ts.font->problem().isEmpty())
            refuse(ts.font->problem());
          if (!(std::fabs(ts.size) > 1e-9))
            refuse(tr("testo di corpo zero"));
          flush_run();
          // Leaves a gap exactly as wide as the glyph, so the text after it does not move. With
          // width 500, size 10 and character spacing 1, the number is -(500 + 100) = -600, which
          // TJ turns into 6 units, the same as 500 / 1000 * 10 + 1.
          pending += -(advance + spacing * 1000.0 / ts.size);
          pending_any = true;
          ++removed;
        } else {
          flush_number();
          run += g.code_bytes;
        }
        // The matrix advances for removed glyphs as well; otherwise the boxes of all later glyphs
        // would be wrong.
        if (vertical)
          tm = QTransform::fromTranslate(0, advance / 1000.0 * ts.size + spacing) * tm;
        else
          tm = QTransform::fromTranslate((g.w0 / 1000.0 * ts.size + spacing) * ts.horizontal_scale,
                                         0) *
               tm;
      }
    }
    flush_run();
    flush_number();
    if (removed > 0)
      out = "[" + arr.str() + "] TJ";
    return removed;
  };

  auto next_line = [&] {
    tlm = QTransform::fromTranslate(0, -gs.text.leading) * tlm;
    tm = tlm;
  };

  for (size_t i = 0; i < ins.size(); ++i) {
    const Instruction& in = ins[i];
    const std::string& op = in.op;
    std::vector<QPDFObjectHandle> a = in.operands;

    // Inside hidden optional content everything goes, to the EMC that closes it.
    if (hidden_depth > 0) {
      fate[i] = Fate::Drop;
      if (op == "BDC" || op == "BMC") {
        sections.push_back({i, true, false});
      } else if (op == "EMC" && !sections.empty()) {
        if (sections.back().hidden)
          --hidden_depth;
        sections.pop_back();
      } else if (op == "q") {
        stack.push_back(gs);
      } else if (op == "Q" && !stack.empty()) {
        gs = stack.back();
        stack.pop_back();
      }
      continue;
    }

    if (op == "q") {
      stack.push_back(gs);
    } else if (op == "Q") {
      if (stack.empty()) {
        fate[i] = Fate::Drop; // a restore without its save: readers ignore it, we drop it
      } else {
        gs = stack.back();
        stack.pop_back();
      }
    } else if (op == "cm" && numbers(a, 6)) {
      gs.ctm =
          QTransform(num(a[0]), num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5])) * gs.ctm;
    } else if (op == "w" && a.size() == 1) {
      gs.line_width = num(a[0]);
    } else if (op == "BT") {
      tm = tlm = QTransform();
    } else if (op == "Tf" && a.size() == 2) {
      gs.text.size = num(a[1]);
      QPDFObjectHandle font = dict_key(fonts, name_of(a[0]));
      gs.text.font = metrics_of(font);
    } else if (op == "Tc" && a.size() == 1) {
      gs.text.char_spacing = num(a[0]);
    } else if (op == "Tw" && a.size() == 1) {
      gs.text.word_spacing = num(a[0]);
    } else if (op == "Tz" && a.size() == 1) {
      gs.text.horizontal_scale = num(a[0]) / 100.0;
    } else if (op == "TL" && a.size() == 1) {
      gs.text.leading = num(a[0]);
    } else if (op == "Ts" && a.size() == 1) {
      gs.text.rise = num(a[0]);
    } else if ((op == "Td" || op == "TD") && numbers(a, 2)) {
      // TD also sets the leading, with the sign turned: 0 -14 TD gives a leading of 14, which T*
      // and the quote operators then use.
      if (op == "TD")
        gs.text.leading = -num(a[1]);
      // Moves from the start of the line (tlm) and not from where the last string ended.
      tlm = QTransform::fromTranslate(num(a[0]), num(a[1])) * tlm;
      tm = tlm;
    } else if (op == "Tm" && numbers(a, 6)) {
      tlm = tm = QTransform(num(a[0]), num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5]));
    } else if (op == "T*") {
      next_line();
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      std::vector<QPDFObjectHandle> items;
      std::string prefix;
      if (op == "TJ" && a.size() == 1 && a[0].isArray()) {
        items = a[0].getArrayAsVector();
      } else if (op == "Tj" && a.size() == 1) {
        items = {a[0]};
      } else if (op == "'" && a.size() == 1) {
        next_line();
        items = {a[0]};
        prefix = "T* ";
      } else if (op == "\"" && a.size() == 3) {
        // These spacings stay in force after the string. The TJ written in its place does not set
        // them or move to the next line, so the prefix spells out Tw, Tc and T*.
        gs.text.word_spacing = num(a[0]);
        gs.text.char_spacing = num(a[1]);
        next_line();
        items = {a[2]};
        prefix = number_text(num(a[0])) + " Tw " + number_text(num(a[1])) + " Tc T* ";
      }
      std::string rewritten;
      const int removed = show(items, rewritten);
      if (removed > 0) {
        counts.glyphs += removed;
        fate[i] = Fate::Replace;
        replacement[i] = prefix + rewritten;
        remove_glyph_text();
      }
    } else if (op == "BDC" || op == "BMC") {
      Section s{i, false, false};
      if (op == "BDC" && a.size() == 2 && name_of(a[0]) == "/OC") {
        // The properties of a BDC are either a name to look up in /Properties or a dictionary
        // written in place.
        QPDFObjectHandle group = a[1].isName() ? dict_key(properties, a[1].getName()) : a[1];
        if (hidden(group)) {
          s.hidden = true;
          ++hidden_depth;
          ++counts.hidden;
          fate[i] = Fate::Drop;
        }
      }
      sections.push_back(s);
    } else if (op == "EMC") {
      if (!sections.empty()) {
        const Section s = sections.back();
        sections.pop_back();
        // A section whose words went loses the properties that spell them out.
        std::vector<QPDFObjectHandle> opened = ins[s.at].operands;
        if (s.touched && ins[s.at].op == "BDC" && opened.size() == 2 && opened[1].isDictionary()) {
          // Works on a copy and replaces only the opening BDC. The tag and the remaining
          // properties, such as /MCID, stay, and the section still pairs with its EMC.
          QPDFObjectHandle props = opened[1].shallowCopy();
          bool changed = false;
          for (const char* key : {"/ActualText", "/Alt", "/E"})
            if (props.hasKey(key)) {
              props.removeKey(key);
              changed = true;
            }
          if (changed) {
            fate[s.at] = Fate::Replace;
            replacement[s.at] = opened[0].unparse() + " " + props.unparse() + " BDC";
          }
        }
      }
    } else if (op == "m" && numbers(a, 2)) {
      if (!in_path) {
        in_path = true;
        path_start = i;
        clipping = false;
      }
      current = gs.ctm.map(QPointF(num(a[0]), num(a[1])));
      Subpath s;
      s.first = s.last = i;
      s.add(current);
      subpaths.push_back(s);
    } else if (op == "re" && numbers(a, 4)) {
      if (!in_path) {
        in_path = true;
        path_start = i;
        clipping = false;
      }
      Subpath s;
      s.first = s.last = i;
      const double x = num(a[0]), y = num(a[1]), w = num(a[2]), h = num(a[3]);
      // All four corners are mapped, since under a rotation any of them can be the outermost.
      // Negative widths and heights work too.
      for (const QPointF& p :
           {QPointF(x, y), QPointF(x + w, y), QPointF(x, y + h), QPointF(x + w, y + h)})
        s.add(gs.ctm.map(p));
      current = gs.ctm.map(QPointF(x, y));
      subpaths.push_back(s);
    } else if (op == "l" || op == "c" || op == "v" || op == "y" || op == "h") {
      if (!in_path) {
        in_path = true;
        path_start = i;
        clipping = false;
      }
      if (subpaths.empty()) {
        Subpath s;
        s.first = i;
        s.add(current);
        subpaths.push_back(s);
      }
      Subpath& s = subpaths.back();
      s.last = i;
      // Takes the operands in pairs, control points of curves included. A Bézier curve stays
      // within the hull of its points, so the box may be too large but not too small. An h has no
      // operands and only extends the range.
      for (size_t k = 0; k + 1 < a.size(); k += 2) {
        current = gs.ctm.map(QPointF(num(a[k]), num(a[k + 1])));
        s.add(current);
      }
    } else if (op == "W" || op == "W*") {
      clipping = true;
    } else if (is_painting(op)) {
      // A path that also sets the clip is left whole, because dropping it would let what follows
      // be drawn unclipped. One ended by n paints nothing that could be removed.
      if (in_path && !clipping && op != "n" && !marks_.empty()) {
        const double scale = std::sqrt(std::fabs(gs.ctm.determinant()));
        // Widens the box by more than the half line width a stroke reaches. Line width 1 under a
        // scale of 2 gives max(2, 1) * 2 + 0.5 = 4.5 on each side, so a mark must extend that far
        // past the line before the stroke counts as inside.
        const double pad = strokes(op) ? std::max(gs.line_width * scale, 1.0) * 2.0 + 0.5 : 0.0;
        size_t gone = 0;
        for (const Subpath& s : subpaths) {
          const QRectF box = s.box().adjusted(-pad, -pad, pad, pad);
          bool within = false;
          for (const QRectF& m : marks_)
            within = within || (s.has_box && inside(m, box));
          if (within) {
            for (size_t k = s.first; k <= s.last; ++k)
              fate[k] = Fate::Drop;
            ++gone;
          }
        }
        counts.paths += int(gone);
        // With no subpath left the painting operator goes as well. If some remain, it stays to
        // paint them.
        if (gone == subpaths.size() && gone > 0) {
          for (size_t k = path_start; k <= i; ++k)
            fate[k] = Fate::Drop;
        }
      }
      subpaths.clear();
      in_path = false;
      clipping = false;
    } else if (op == "Do" && a.size() == 1 && a[0].isName()) {
      const std::string name = a[0].getName();
      QPDFObjectHandle x = dict_key(xobjects, name);
      if (!x.isStream()) {
        kept_names.insert(name);
        continue;
      }
      QPDFObjectHandle xd = x.getDict();
      if (hidden(xd.getKey("/OC"))) {
        fate[i] = Fate::Drop;
        ++counts.hidden;
        replaced_names.insert(name);
        continue;
      }
      const std::string subtype = name_of(xd.getKey("/Subtype"));
      std::optional<QPDFObjectHandle> changed;
      if (subtype == "/Image") {
        // An image fills the unit square of the current space, so the CTM alone gives its place on
        // the page.
        if (!marks_.empty() && touches(bounds(gs.ctm, 0, 0, 1, 1)))
          changed = redact_image(pdf_, x, gs.ctm, marks_, fill_, page_number_);
        if (changed)
          ++counts.images;
      } else if (subtype == "/Form") {
        changed = redact_form(x, resources, gs.ctm, depth, counts);
      }
      if (changed) {
        // The counter grows with each replacement, so one image drawn twice under marks gets two
        // copies, each painted for its own position. The third replacement, made at the top level
        // of page 2, is named /Rd3n2d0.
        const std::string fresh = "/Rd" + std::to_string(++next_name_) + "n" +
                                  std::to_string(page_number_) + "d" + std::to_string(depth);
        result.xobjects[fresh] = *changed;
        replaced_names.insert(name);
        fate[i] = Fate::Replace;
        replacement[i] = fresh + " Do";
      } else {
        kept_names.insert(name);
      }
    } else if (op == "EI" && a.size() == 1 && a[0].isInlineImage() && !marks_.empty() &&
               touches(bounds(gs.ctm, 0, 0, 1, 1)) && i > 0 && ins[i - 1].op == "ID") {
      // An inline image under a mark becomes an image XObject with its pixels painted.
      std::vector<QPDFObjectHandle> entries = ins[i - 1].operands;
      QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf_, a[0].getInlineImageValue());
      QPDFObjectHandle d = image.getDict();
      d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      // The operands of ID are the image's dictionary, keys and values alternating. /Length is
      // left out because the new stream determines its own. The data is still encoded, so the
      // filters must come along under their full names.
      for (size_t k = 0; k + 1 < entries.size(); k += 2)
        if (entries[k].isName()) {
          const std::string key = full_inline_key(entries[k].getName());
          if (key != "/Length")
            d.replaceKey(key, full_inline_value(key, entries[k + 1], resources));
        }
      std::optional<QPDFObjectHandle> changed =
          redact_image(pdf_, image, gs.ctm, marks_, fill_, page_number_);
      if (changed) {
        ++counts.images;
        const std::string fresh = "/Rd" + std::to_string(++next_name_) + "n" +
                                  std::to_string(page_number_) + "i" + std::to_string(depth);
        result.xobjects[fresh] = *changed;
        fate[i] = Fate::Replace;
        replacement[i] = fresh + " Do";
        // The BI and ID before it lie inside its range already.
        for (size_t k = i; k-- > 0 && (ins[k].op == "ID" || ins[k].op == "BI");)
          fate[k] = Fate::Drop;
      }
    }
  }

  bool changed = false;
  for (Fate f : fate)
    changed = changed || f != Fate::Keep;
  if (!changed)
    return result;
  std::string out;
  out.reserve(content.size());
  for (size_t i = 0; i < ins.size(); ++i) {
    if (fate[i] == Fate::Drop)
      continue;
    // Kept instructions are copied byte for byte from the source, so their numbers and strings are
    // not reformatted. The newline keeps neighbouring instructions apart.
    if (fate[i] == Fate::Replace)
      out += replacement[i];
    else if (ins[i].op == "ID" || ins[i].op == "BI")
      continue; // written with the EI whose range holds them
    else
      out.append(content, ins[i].begin, ins[i].end - ins[i].begin);
    out.push_back('\n');
  }
  result.content = std::move(out);
  // A name still used by a kept Do stays in the resources, even if another use of it was replaced
  // or hidden.
  for (const std::string& name : replaced_names)
    if (!kept_names.count(name))
      result.dropped.insert(name);
  return result;
}

} // namespace redaction
