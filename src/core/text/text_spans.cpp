#include "core/text/text_spans.h"

#include "core/render/pdfium_lock.h"
#include "core/text/embedded_font.h"
#include "core/text/pdfium_edit_support.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace text_edit {
namespace {

// Two renders differing by less than this (brightest − darkest grey) in a span's box mean
// nothing is drawn there.
constexpr int MIN_CONTRAST = 24;

// A gap wider than this (em) between two characters of a row is a word space.
constexpr double WORD_GAP_EM = 0.15;

struct CharFacts {
  double size = 0;
  int flags = 0;
  int weight = 0;
  QString rawfont;
  std::array<double, 3> color{0, 0, 0};
  QPointF origin;
};

CharFacts char_facts(FPDF_TEXTPAGE tp, int i) {
  CharFacts f;
  f.size = FPDFText_GetFontSize(tp, i);
  double ox = 0, oy = 0;
  if (FPDFText_GetCharOrigin(tp, i, &ox, &oy))
    f.origin = QPointF(ox, oy);
  unsigned int r = 0, g = 0, b = 0, a = 0;
  if (FPDFText_GetFillColor(tp, i, &r, &g, &b, &a))
    f.color = {r / 255.0, g / 255.0, b / 255.0};
  char name[128] = {};
  int flags = 0;
  const unsigned long need = FPDFText_GetFontInfo(tp, i, name, sizeof(name), &flags);
  // A name longer than the buffer is not written: it reads as empty.
  if (need > 0 && need <= sizeof(name))
    f.rawfont = QString::fromLatin1(name, qsizetype(strnlen(name, sizeof(name))));
  f.flags = flags;
  f.weight = std::max(0, FPDFText_GetFontWeight(tp, i));
  return f;
}

// The real font of a text object, read once per font of the page.
FontFacts object_font_facts(FPDF_PAGEOBJECT object, const CharFacts& first,
                            QHash<FPDF_FONT, FontFacts>& cache) {
  FPDF_FONT font = object ? FPDFTextObj_GetFont(object) : nullptr;
  if (font) {
    const auto it = cache.constFind(font);
    if (it != cache.constEnd())
      return it.value();
  }
  QByteArray program;
  int angle = 0;
  if (font) {
    size_t length = 0;
    if (FPDFFont_GetIsEmbedded(font) == 1 && FPDFFont_GetFontData(font, nullptr, 0, &length) &&
        length > 0) {
      program.resize(qsizetype(length));
      if (!FPDFFont_GetFontData(font, reinterpret_cast<uint8_t*>(program.data()), length, &length))
        program.clear();
    }
    FPDFFont_GetItalicAngle(font, &angle);
  }
  const FontFacts facts = font_facts(first.rawfont, first.flags, first.weight, angle, program);
  if (font)
    cache.insert(font, facts);
  return facts;
}

// Union of the plausible tight glyph boxes of `chars`, flipped to top-left space; a box made
// from the origin when no glyph box is plausible.
QRectF glyph_union(FPDF_TEXTPAGE tp, const std::vector<int>& chars, double size, QPointF origin,
                   double height) {
  bool any = false;
  double l = 0, b = 0, r = 0, t = 0;
  for (int i : chars) {
    double left = 0, right = 0, bottom = 0, top = 0;
    if (!FPDFText_GetCharBox(tp, i, &left, &right, &bottom, &top))
      continue;
    const double w = right - left, h = top - bottom;
    if (!(h > 0 && h <= size * 2.4 && w >= 0 && w <= size * 4.0))
      continue;
    if (!any) {
      l = left, b = bottom, r = right, t = top;
      any = true;
    } else {
      l = std::min(l, left), b = std::min(b, bottom), r = std::max(r, right), t = std::max(t, top);
    }
  }
  if (!any) {
    l = origin.x(), b = origin.y() - size * 0.25, r = origin.x() + size,
    t = origin.y() + size * 0.9;
  }
  return QRectF(QPointF(l, height - t), QPointF(r, height - b));
}

QString clean_row_text(QString s) {
  for (QChar& c : s) {
    if (c == QChar(0x00A0) || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char(' ');
    // PDFium reports a hyphen that ends a line as U+FFFE; the page draws a hyphen there.
    else if (c == QChar(0xFFFE))
      c = QLatin1Char('-');
  }
  return s;
}

struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

PixelBox pixel_box(const QRectF& box, const GreyImage& image) {
  // Truncation toward zero, right and bottom edges exclusive.
  return PixelBox{std::max(int(box.left()), 0), std::max(int(box.top()), 0),
                  std::min(int(box.right()) + 1, image.width),
                  std::min(int(box.bottom()) + 1, image.height)};
}

bool overlaps(const PixelBox& a, const PixelBox& b) {
  return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 2 &&
         std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 2;
}

bool boxes_unchanged(const GreyImage& before, const GreyImage& after,
                     const std::vector<PixelBox>& boxes) {
  for (const PixelBox& p : boxes)
    if (before.box_bytes(p.x0, p.y0, p.x1, p.y1) != after.box_bytes(p.x0, p.y0, p.x1, p.y1))
      return false;
  return true;
}

// Whether `clip` keeps all of the page box [0, w] × [0, h]: no clip, or clip paths that are
// each an upright rectangle around the page (PDFium gives objects without a clip of their
// own the page's box).
bool clips_nothing(FPDF_CLIPPATH clip, double w, double h) {
  const int paths = clip ? FPDFClipPath_CountPaths(clip) : 0;
  for (int k = 0; k < paths; ++k) {
    const int n = FPDFClipPath_CountPathSegments(clip, k);
    if (n < 4 || n > 5)
      return false;
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) {
      float x = 0, y = 0;
      FPDF_PATHSEGMENT seg = FPDFClipPath_GetPathSegment(clip, k, i);
      if (!seg || !FPDFPathSegment_GetPoint(seg, &x, &y) ||
          FPDFPathSegment_GetType(seg) == FPDF_SEGMENT_BEZIERTO)
        return false;
      points.emplace_back(x, y);
    }
    QRectF box(points.front(), QSizeF());
    for (const QPointF& p : points)
      box |= QRectF(p, QSizeF(1e-9, 1e-9));
    for (const QPointF& p : points)
      if ((std::abs(p.x() - box.left()) > 1e-3 && std::abs(p.x() - box.right()) > 1e-3) ||
          (std::abs(p.y() - box.top()) > 1e-3 && std::abs(p.y() - box.bottom()) > 1e-3))
        return false;
    if (box.left() > 1e-3 || box.top() > 1e-3 || box.right() < w - 1e-3 || box.bottom() < h - 1e-3)
      return false;
  }
  return true;
}

// `frame` stands for the picture the full test would draw: only its size is read.
bool surely_visible_in(FPDF_PAGE page, const QList<Span>& spans, const GreyImage& frame) {
  // The picture shows the visible box turned by the page's rotation; only an upright page
  // whose box starts at the origin puts the rows' boxes where the picture has them.
  FS_RECTF box{};
  if (FPDFPage_GetAnnotCount(page) != 0 || FPDFPage_GetRotation(page) != 0 ||
      !FPDF_GetPageBoundingBox(page, &box) || std::abs(box.left) > 1e-3 ||
      std::abs(std::min(box.bottom, box.top)) > 1e-3)
    return false;
  const int n = std::max(0, FPDFPage_CountObjects(page));
  for (int i = 0; i < n; ++i) {
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page, i);
    if (!obj || FPDFPageObj_GetType(obj) != FPDF_PAGEOBJ_TEXT)
      return false;
    // Filled (mode 0), opaque, unclipped text in a dark colour, drawn with a real font
    // program (Type 3 glyphs can be empty).
    if (FPDFTextObj_GetTextRenderMode(obj) != 0 || FPDFPageObj_HasTransparency(obj))
      return false;
    if (!clips_nothing(FPDFPageObj_GetClipPath(obj), FPDF_GetPageWidthF(page),
                       FPDF_GetPageHeightF(page)))
      return false;
    unsigned int r = 0, g = 0, b = 0, a = 0;
    if (!FPDFPageObj_GetFillColor(obj, &r, &g, &b, &a) || a != 255 ||
        (r * 299 + g * 587 + b * 114) / 1000 > 128)
      return false;
    FPDF_FONT font = FPDFTextObj_GetFont(obj);
    size_t program = 0;
    if (!font || !FPDFFont_GetFontData(font, nullptr, 0, &program) || program == 0)
      return false;
  }
  std::vector<PixelBox> boxes;
  for (const Span& s : spans) {
    // Rows of at least two letters or digits of a readable size, wholly on the page, always
    // have both ink and paper inside their box; anything less is left to the picture.
    int letters = 0;
    for (const QChar c : s.text)
      letters += c.isLetterOrNumber() ? 1 : 0;
    if (letters < 2 || s.size < 6 || s.bbox.left() < 0 || s.bbox.top() < 0 ||
        s.bbox.right() >= frame.width - 1 || s.bbox.bottom() >= frame.height - 1)
      return false;
    boxes.push_back(pixel_box(s.bbox, frame));
  }
  // Overlapping rows of different objects are what the full test looks at more closely.
  for (qsizetype i = 0; i < spans.size(); ++i)
    for (qsizetype j = i + 1; j < spans.size(); ++j)
      if (spans[i].object != spans[j].object && overlaps(boxes[size_t(i)], boxes[size_t(j)]))
        return false;
  return true;
}

QVariantList pair(QPointF p) { return {p.x(), p.y()}; }
QVariantList box_list(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }
QVariantList colour_list(const std::array<double, 3>& c) { return {c[0], c[1], c[2]}; }

void add_font_keys(QVariantMap& record, const Span& span) {
  record.insert(QStringLiteral("font_family"), span.facts.family);
  record.insert(QStringLiteral("font_style"), span.facts.style);
  record.insert(QStringLiteral("font_class"), span.facts.font_class);
  record.insert(QStringLiteral("font_bold"), span.facts.bold);
  record.insert(QStringLiteral("font_italic"), span.facts.italic);
  record.insert(QStringLiteral("font_reusable"), span.facts.program);
}

} // namespace

TextDirection text_direction(FPDF_PAGEOBJECT object) {
  TextDirection d;
  FS_MATRIX m{};
  if (!object || !FPDFPageObj_GetMatrix(object, &m))
    return d;
  const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  if (!(sx > 1e-9) || !(sy > 1e-9) || !std::isfinite(sx) || !std::isfinite(sy))
    return d;
  d.ux = m.a / sx, d.uy = m.b / sx, d.vx = m.c / sy, d.vy = m.d / sy;
  d.scale = sy;
  return d;
}

QList<Span> page_spans_all(FPDF_PAGE page, double height) {
  QList<Span> out;
  TextPageHandle tp(FPDFText_LoadPage(page));
  if (!tp)
    return out;
  const int n = std::max(0, FPDFText_CountChars(tp.get()));
  const QString text = text_page_text(tp.get());
  std::vector<FPDF_PAGEOBJECT> order;
  QHash<FPDF_PAGEOBJECT, std::vector<int>> chars;
  for (int i = 0; i < n; ++i) {
    FPDF_PAGEOBJECT obj = FPDFText_GetTextObject(tp.get(), i);
    if (!obj)
      continue;
    auto it = chars.find(obj);
    if (it == chars.end()) {
      order.push_back(obj);
      it = chars.insert(obj, {});
    }
    it->push_back(i);
  }
  QHash<FPDF_FONT, FontFacts> fonts;
  for (FPDF_PAGEOBJECT obj : order) {
    const std::vector<int>& indices = chars.value(obj);
    const CharFacts first = char_facts(tp.get(), indices.front());
    const TextDirection dir = text_direction(obj);
    const double page_size = first.size * dir.scale;
    const double size = page_size > 0 ? page_size : 10.0;
    const FontFacts facts = object_font_facts(obj, first, fonts);
    const QString font = class_font_key(facts);
    // Rows: a character whose origin lies further than 0.3 em from the row's first character,
    // across the object's own baseline (vertically for upright text), starts a new row.
    std::vector<std::vector<int>> rows;
    double row_y = 0;
    for (int i : indices) {
      double ox = 0, oy = 0;
      FPDFText_GetCharOrigin(tp.get(), i, &ox, &oy);
      const double across = ox * dir.vx + oy * dir.vy;
      if (rows.empty() || std::abs(across - row_y) > size * 0.3) {
        rows.push_back({});
        row_y = across;
      }
      rows.back().push_back(i);
    }
    for (const std::vector<int>& row : rows) {
      QString row_text;
      // A word space the producer made by moving the next word (TeX) is not always a
      // character of PDFium's: a gap of more than WORD_GAP_EM between two characters' advance
      // boxes is one too, as other readers take it.
      double previous_right = 0;
      bool has_previous = false;
      for (int i : row) {
        const QChar c = i < text.size() ? text.at(i) : QChar(u' ');
        FS_RECTF loose{};
        const bool boxed = FPDFText_GetLooseCharBox(tp.get(), i, &loose) != 0;
        const double left = std::min(loose.left, loose.right);
        if (boxed && has_previous && !c.isSpace() && !row_text.isEmpty() &&
            !row_text.back().isSpace() && left - previous_right > WORD_GAP_EM * size)
          row_text.append(QLatin1Char(' '));
        row_text.append(c);
        if (boxed && !c.isSpace()) {
          previous_right = std::max(loose.left, loose.right);
          has_previous = true;
        } else if (c.isSpace()) {
          has_previous = false;
        }
      }
      row_text = clean_row_text(row_text);
      if (row_text.trimmed().isEmpty())
        continue;
      double ox = 0, oy = 0;
      FPDFText_GetCharOrigin(tp.get(), row.front(), &ox, &oy);
      Span s;
      s.text = row_text;
      s.size = size;
      s.font = font;
      s.rawfont = first.rawfont;
      s.facts = facts;
      s.color = first.color;
      s.origin = QPointF(ox, oy);
      s.object_origin = first.origin;
      s.bbox = glyph_union(tp.get(), row, size, s.origin, height);
      s.baseline = height - oy;
      s.object = obj;
      out.append(s);
    }
  }
  return out;
}

namespace {
// The size of the picture render_grey(page, 1.0) draws, without pixels; nullopt when it would
// draw none.
std::optional<GreyImage> picture_frame(FPDF_PAGE page) {
  const double wf = std::ceil(FPDF_GetPageWidthF(page) - 1e-6);
  const double hf = std::ceil(FPDF_GetPageHeightF(page) - 1e-6);
  if (!(wf >= 1 && hf >= 1) || wf > (1 << 15) || hf > (1 << 15))
    return std::nullopt;
  GreyImage frame;
  frame.width = int(wf);
  frame.height = int(hf);
  return frame;
}
} // namespace

bool spans_surely_visible(FPDF_PAGE page, const QList<Span>& spans) {
  const std::optional<GreyImage> frame = picture_frame(page);
  return frame && surely_visible_in(page, spans, *frame);
}

QList<Span> drop_invisible(FPDF_PAGE page, double height, const QList<Span>& spans,
                           std::optional<GreyImage>* picture, bool shortcut) {
  if (picture)
    picture->reset();
  if (spans.isEmpty())
    return spans;
  if (shortcut && spans_surely_visible(page, spans)) {
    // The order the full test gives: the rows too small to test first.
    const GreyImage frame = *picture_frame(page);
    QList<Span> small, tested;
    for (const Span& s : spans) {
      const PixelBox p = pixel_box(s.bbox, frame);
      (p.width() < 2 || p.height() < 2 ? small : tested).append(s);
    }
    return small + tested;
  }
  std::optional<GreyImage> reference = render_grey(page, 1.0);
  if (!reference)
    return spans;
  // An object put back goes on top of the others, and a colour that could not be read is
  // not put back as it was: either may change the picture.
  bool redrawn = false;
  QList<Span> untested;
  QList<Span> candidates;
  std::vector<PixelBox> boxes;
  for (const Span& s : spans) {
    const PixelBox p = pixel_box(s.bbox, *reference);
    if (p.width() < 2 || p.height() < 2) {
      untested.append(s);
    } else if (reference->contrast(p.x0, p.y0, p.x1, p.y1) >= MIN_CONTRAST) {
      candidates.append(s);
      boxes.push_back(p);
    }
  }
  // A copy hidden under (or clipped away beside) the real text passes the contrast test on
  // the real text's ink. Such overlapping candidates of different objects are tested by
  // taking their object out and seeing whether the picture changes. Objects are told apart by
  // their handles, not only by their origins: a hidden copy and the text written over it by
  // an earlier edit start at the same point.
  auto same_object = [](const Span& a, const Span& b) {
    if (a.object && b.object)
      return a.object == b.object;
    return a.object_origin == b.object_origin;
  };
  std::vector<qsizetype> group_heads; // first ambiguous candidate of each object
  QHash<qsizetype, bool> ambiguous;
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    for (qsizetype j = 0; j < candidates.size(); ++j) {
      if (i != j && !same_object(candidates[i], candidates[j]) &&
          overlaps(boxes[size_t(i)], boxes[size_t(j)])) {
        ambiguous.insert(i, true);
        if (std::none_of(group_heads.begin(), group_heads.end(),
                         [&](qsizetype h) { return same_object(candidates[h], candidates[i]); }))
          group_heads.push_back(i);
        break;
      }
    }
  }
  for (const qsizetype head : group_heads) {
    std::vector<qsizetype> members;
    std::vector<PixelBox> member_boxes;
    for (qsizetype i = 0; i < candidates.size(); ++i)
      if (ambiguous.contains(i) && same_object(candidates[i], candidates[head])) {
        members.push_back(i);
        member_boxes.push_back(boxes[size_t(i)]);
      }
    FPDF_PAGEOBJECT obj = candidates[members.front()].object;
    if (!obj)
      continue;
    bool ghost = false;
    if (FPDFPage_RemoveObject(page, obj)) {
      PageObjectHandle removed(obj);
      std::optional<GreyImage> without = render_grey(page, 1.0);
      if (without && boxes_unchanged(*reference, *without, member_boxes)) {
        ghost = true;
        reference = std::move(without); // the ghost stays out; `removed` destroys it
      } else if (FPDFPage_InsertObject(page, obj)) {
        removed.release(); // back on the page, which owns it again
        redrawn = true;
      }
    } else {
      // Not an object of the page itself (inside a Form XObject): paint it loudly instead.
      unsigned int r = 0, g = 0, b = 0, a = 255;
      const bool read = FPDFPageObj_GetFillColor(obj, &r, &g, &b, &a);
      if (FPDFPageObj_SetFillColor(obj, 255, 0, 255, 255)) {
        std::optional<GreyImage> painted = render_grey(page, 1.0);
        ghost = painted && boxes_unchanged(*reference, *painted, member_boxes);
        if (read)
          FPDFPageObj_SetFillColor(obj, r, g, b, a);
        else
          FPDFPageObj_SetFillColor(obj, 0, 0, 0, 255);
        redrawn = redrawn || !read;
      }
    }
    if (ghost)
      for (qsizetype i : members)
        candidates[i].ghost = true;
  }
  QList<Span> out = untested;
  for (const Span& s : candidates)
    if (!s.ghost)
      out.append(s);
  if (picture && !redrawn)
    *picture = std::move(reference);
  return out;
}

QList<Span> page_spans(FPDF_PAGE page, double height) {
  QList<Span> out = drop_invisible(page, height, page_spans_all(page, height));
  for (Span& s : out) {
    s.object = nullptr;
    s.ghost = false;
  }
  return out;
}

std::optional<Span> span_at(FPDF_PAGE page, double height, double x, double y) {
  std::optional<QSet<FPDF_PAGEOBJECT>> visible;
  std::optional<GreyImage> picture;
  // When every row surely shows, so does every whole object: no picture is needed at all.
  bool certain = false;
  {
    const QList<Span> all = page_spans_all(page, height);
    certain = spans_surely_visible(page, all);
    QSet<FPDF_PAGEOBJECT> kept;
    for (const Span& s : certain ? all : drop_invisible(page, height, all, &picture, false))
      kept.insert(s.object);
    visible = kept;
  }
  TextPageHandle tp(FPDFText_LoadPage(page));
  if (!tp)
    return std::nullopt;
  const int n = std::max(0, FPDFText_CountChars(tp.get()));
  const double px = x, py = height - y;
  std::vector<FPDF_PAGEOBJECT> candidates;
  for (int i = 0; i < n; ++i) {
    FS_RECTF r{};
    if (!FPDFText_GetLooseCharBox(tp.get(), i, &r))
      continue;
    const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const double b = std::min(r.bottom, r.top), t = std::max(r.bottom, r.top);
    if (px < l || px > rt || py < b || py > t)
      continue;
    FPDF_PAGEOBJECT obj = FPDFText_GetTextObject(tp.get(), i);
    if (obj && std::find(candidates.begin(), candidates.end(), obj) == candidates.end())
      candidates.push_back(obj);
  }
  if (candidates.empty())
    return std::nullopt;
  if (!picture && !certain)
    picture = render_grey(page, 1.0);
  const QString text = text_page_text(tp.get());
  for (FPDF_PAGEOBJECT obj : candidates) {
    if (visible && !visible->contains(obj))
      continue;
    std::vector<int> chars;
    for (int i = 0; i < n; ++i)
      if (FPDFText_GetTextObject(tp.get(), i) == obj)
        chars.push_back(i);
    if (chars.empty())
      continue;
    const CharFacts first = char_facts(tp.get(), chars.front());
    Span s;
    s.text = text.mid(chars.front(), qsizetype(chars.size()));
    s.size = first.size * text_direction(obj).scale;
    s.rawfont = first.rawfont;
    QHash<FPDF_FONT, FontFacts> fonts;
    s.facts = object_font_facts(obj, first, fonts);
    s.font = class_font_key(s.facts);
    s.color = first.color;
    s.origin = first.origin;
    s.object_origin = first.origin;
    s.bbox = glyph_union(tp.get(), chars, s.size > 0 ? s.size : 10.0, first.origin, height);
    s.baseline = height - first.origin.y();
    s.object = obj;
    if (picture) {
      const PixelBox p = pixel_box(s.bbox, *picture);
      if (p.width() >= 2 && p.height() >= 2 &&
          picture->contrast(p.x0, p.y0, p.x1, p.y1) < MIN_CONTRAST)
        continue;
    }
    return s;
  }
  return std::nullopt;
}

int first_showing(FPDF_PAGE page, const std::vector<FPDF_PAGEOBJECT>& objects, const QRectF& box) {
  const std::optional<GreyImage> reference = render_grey(page, 1.0);
  if (!reference)
    return 0;
  const PixelBox p = pixel_box(box, *reference);
  for (size_t k = 0; k < objects.size(); ++k) {
    unsigned int r = 0, g = 0, b = 0, a = 255;
    FPDFPageObj_GetFillColor(objects[k], &r, &g, &b, &a);
    // Black for light text, white for dark: whichever differs most from what it draws.
    const unsigned int paint = (r * 299 + g * 587 + b * 114) / 1000 > 127 ? 0 : 255;
    if (!FPDFPageObj_SetFillColor(objects[k], paint, paint, paint, 255))
      continue;
    const std::optional<GreyImage> painted = render_grey(page, 1.0);
    if (painted && !boxes_unchanged(*reference, *painted, {p}))
      return int(k);
  }
  return 0;
}

QVariantMap span_record(const Span& span) {
  QVariantMap record{
      {QStringLiteral("text"), span.text},
      {QStringLiteral("size"), span.size},
      {QStringLiteral("font"), span.font},
      {QStringLiteral("rawfont"), span.rawfont},
      {QStringLiteral("color"), colour_list(span.color)},
      {QStringLiteral("origin"), pair(span.origin)},
      {QStringLiteral("baseline"), QVariantList{span.origin.x(), span.baseline}},
      {QStringLiteral("bbox"), box_list(span.bbox)},
  };
  add_font_keys(record, span);
  return record;
}

QVariantMap page_span_record(const Span& span) {
  QVariantMap record{
      {QStringLiteral("text"), span.text},
      {QStringLiteral("size"), span.size},
      {QStringLiteral("font"), span.font},
      {QStringLiteral("rawfont"), span.rawfont},
      {QStringLiteral("color"), colour_list(span.color)},
      {QStringLiteral("origin"), pair(span.origin)},
      {QStringLiteral("obj_origin"), pair(span.object_origin)},
      {QStringLiteral("baseline"), span.baseline},
      {QStringLiteral("bbox"), box_list(span.bbox)},
  };
  add_font_keys(record, span);
  return record;
}

Span span_from_record(const QVariantMap& record) {
  auto numbers = [&](const char* key) {
    std::vector<double> out;
    for (const QVariant& v : record.value(QLatin1String(key)).toList())
      out.push_back(v.toDouble());
    return out;
  };
  Span s;
  s.text = record.value(QStringLiteral("text")).toString();
  s.size = record.value(QStringLiteral("size")).toDouble();
  s.font = record.value(QStringLiteral("font")).toString();
  s.rawfont = record.value(QStringLiteral("rawfont")).toString();
  s.facts.family = record.value(QStringLiteral("font_family")).toString();
  s.facts.style = record.value(QStringLiteral("font_style")).toString();
  s.facts.font_class = record.value(QStringLiteral("font_class")).toString();
  s.facts.bold = record.value(QStringLiteral("font_bold")).toBool();
  s.facts.italic = record.value(QStringLiteral("font_italic")).toBool();
  s.facts.program = record.value(QStringLiteral("font_reusable")).toBool();
  const std::vector<double> c = numbers("color");
  if (c.size() >= 3)
    s.color = {c[0], c[1], c[2]};
  const std::vector<double> o = numbers("origin");
  if (o.size() >= 2)
    s.origin = s.object_origin = QPointF(o[0], o[1]);
  const std::vector<double> b = numbers("bbox");
  if (b.size() >= 4)
    s.bbox = QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3]));
  return s;
}

} // namespace text_edit
