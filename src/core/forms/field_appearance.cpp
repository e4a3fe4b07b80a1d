#include "core/forms/field_appearance.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/export/pdfcanvas/pdf_format.h"
#include "core/export/shaped_text.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/text_shaping.h"
#include "core/forms/form_font.h"
#include "core/forms/form_tree.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace forms {
namespace {

using pdfcanvas::pdf_number;

// WinAnsiEncoding codes 0x80..0x9F; 0 where the code is unused.
constexpr char16_t WINANSI_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The WinAnsi code of a character, or -1.
int winansi_code(QChar c) {
  const char16_t u = c.unicode();
  if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
    return u;
  // Zero entries are unused codes and must not match, or U+0000 would be given one. The euro sign,
  // 0x20AC at index 0, becomes 0x80; the bullet, 0x2022 at index 21, becomes 0x95.
  for (int i = 0; i < 32; ++i)
    if (WINANSI_HIGH[i] && WINANSI_HIGH[i] == u)
      return 0x80 + i;
  return -1;
}

// A PDF literal string of the text in WinAnsi ("?" for what it cannot hold).
QByteArray literal(const QString& text) {
  QByteArray out = "(";
  for (QChar c : text) {
    const int code = winansi_code(c);
    const char b = code < 0 ? '?' : char(code);
    if (b == '\\' || b == '(' || b == ')')
      out += '\\';
    out += b;
  }
  return out + ')';
}

QString normalized_breaks(QString text) {
  // CRLF is folded first; otherwise its CR would turn into a second line feed and each Windows
  // line break would add an empty line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// Left edge of a line of width tw in a widget of width w with inset p. For w 100, p 1, avail 98
// and tw 40, centring gives 1 + 58 / 2 = 30 and right alignment 100 - 1 - 40 = 59. The max makes
// an overlong line start at the inset, so its beginning shows and its end is clipped.
double x_for(int quadding, double p, double w, double avail, double tw) {
  if (quadding == 1)
    return std::max(p, p + (avail - tw) / 2);
  if (quadding == 2)
    return std::max(p, w - p - tw);
  return p;
}

// Widths at a size of 1 point of single characters, asked of `width_of` once per
// character: lines are then measured by sums, so wrapping a long value costs one pass.
class CharWidths {
public:
  explicit CharWidths(const std::function<double(const QString&)>& width_of)
      : width_of_(width_of) {}
  double of(char32_t cp) {
    auto it = cache_.constFind(cp);
    if (it != cache_.constEnd())
      return it.value();
    const double w = width_of_(QString::fromUcs4(&cp, 1));
    cache_.insert(cp, w);
    return w;
  }

private:
  const std::function<double(const QString&)>& width_of_;
  QHash<char32_t, double> cache_;
};

// Greedy word wrap of one paragraph into lines no wider than `avail` (at size s), appended
// to `lines` until it holds `limit` lines. A word wider than the line is broken between
// characters (never inside a surrogate pair). Every line is a piece of the paragraph, so the
// widths come from running sums: linear in the length of the paragraph.
void wrap_paragraph(const QString& para, double avail, double s, CharWidths& widths,
                    QStringList& lines, qsizetype limit) {
  const qsizetype n = para.size();
  // sum[k]: the width of para.left(k); a low surrogate adds nothing to its pair.
  std::vector<double> sum(size_t(n) + 1, 0.0);
  for (qsizetype k = 0; k < n; ++k) {
    const QChar c = para.at(k);
    double w = 0;
    if (c.isHighSurrogate() && k + 1 < n && para.at(k + 1).isLowSurrogate())
      w = widths.of(QChar::surrogateToUcs4(c, para.at(k + 1)));
    else if (!c.isLowSurrogate() || k == 0 || !para.at(k - 1).isHighSurrogate())
      w = widths.of(c.unicode());
    sum[size_t(k) + 1] = sum[size_t(k)] + w;
  }
  auto fits = [&](qsizetype from, qsizetype to) {
    return (sum[size_t(to)] - sum[size_t(from)]) * s <= avail + 1e-6;
  };
  auto step = [&](qsizetype k) { // one character forward from k
    return para.at(k).isHighSurrogate() && k + 1 < n && para.at(k + 1).isLowSurrogate() ? k + 2
                                                                                        : k + 1;
  };
  auto push_line = [&](qsizetype from, qsizetype to) {
    lines << para.mid(from, to - from);
    return lines.size() >= limit;
  };
  // The line being built is para[line_from, line_to); the first word's line starts at 0, a
  // later one at the space before its word.
  qsizetype line_from = 0, line_to = 0;
  bool first = true;
  qsizetype word_from = 0;
  while (word_from <= n) {
    qsizetype word_to = para.indexOf(QLatin1Char(' '), word_from);
    if (word_to < 0)
      word_to = n;
    const bool line_empty = line_to == line_from;
    const qsizetype cand_from = line_empty && first ? word_from : line_from;
    if (fits(cand_from, word_to) || (line_empty && first && word_to == word_from)) {
      line_from = cand_from;
      line_to = word_to;
    } else {
      if (!line_empty || !first)
        if (push_line(line_from, line_to))
          return;
      // The word alone on its line, broken while it does not fit.
      qsizetype from = word_from;
      while (from < word_to && !fits(from, word_to)) {
        qsizetype end = step(from);
        while (end < word_to && fits(from, step(end)))
          end = step(end);
        if (push_line(from, end))
          return;
        from = end;
      }
      line_from = from;
      line_to = word_to;
    }
    first = false;
    word_from = word_to + 1;
  }
  push_line(line_from, line_to);
}

// A colour of /MK as RGB. Grey and CMYK colours are converted (a border given as [0] is
// common in real forms, and the value must still show); any other count of components
// throws MorvenaError.
std::optional<std::array<double, 3>> mk_colour(QPDFObjectHandle mk, const char* key) {
  // A missing /MK, a missing key or an empty array gives no colour and the painters skip that
  // part; only an array with bad contents throws.
  if (!mk.isInitialized() || !mk.isDictionary())
    return std::nullopt;
  QPDFObjectHandle c = mk.getKey(key);
  if (!c.isArray() || c.getArrayNItems() == 0)
    return std::nullopt;
  const int n = c.getArrayNItems();
  if (n != 1 && n != 3 && n != 4)
    throw MorvenaError(tr("colore /MK illeggibile"));
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle item = c.getArrayItem(i);
    if (!item.isNumber() || !std::isfinite(item.getNumericValue()))
      throw MorvenaError(tr("colore /MK illeggibile"));
    v.push_back(std::clamp(item.getNumericValue(), 0.0, 1.0));
  }
  if (n == 1)
    return std::array<double, 3>{v[0], v[0], v[0]};
  // Each ink is combined with black: CMYK 0 1 1 0.5 gives 1 * 0.5, 0 * 0.5 and 0 * 0.5, that is
  // RGB 0.5 0 0.
  if (n == 4)
    return std::array<double, 3>{(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]),
                                 (1 - v[2]) * (1 - v[3])};
  return std::array<double, 3>{v[0], v[1], v[2]};
}

} // namespace

void prepare_form_fonts(QPDF& pdf, FormFonts& fonts) {
  if (fonts.looked_up)
    return;
  fonts.looked_up = true;
  QPDFObjectHandle dr_fonts;
  if (QPDFObjectHandle form = acroform_of(pdf); form.isInitialized()) {
    QPDFObjectHandle dr = form.getKey("/DR");
    if (dr.isDictionary() && dr.getKey("/Font").isDictionary())
      dr_fonts = dr.getKey("/Font");
  }
  auto base14 = [&](const char* name, bool winansi) {
    QPDFObjectHandle f = QPDFObjectHandle::newDictionary();
    f.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    f.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
    f.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    if (winansi)
      f.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
    return pdf.makeIndirectObject(f);
  };
  fonts.helv = dr_fonts.isInitialized() && dr_fonts.getKey("/Helv").isDictionary()
                   ? dr_fonts.getKey("/Helv")
                   : base14("/Helvetica", true);
  fonts.zadb = dr_fonts.isInitialized() && dr_fonts.getKey("/ZaDb").isDictionary()
                   ? dr_fonts.getKey("/ZaDb")
                   : base14("/ZapfDingbats", false);
  if (!fonts.book)
    fonts.book = std::make_shared<pdfcanvas::FontBook>();
  try {
    const QString file = font_file(DEFAULT_FONT());
    if (!file.isEmpty())
      fonts.text_font = pdfcanvas::font_for_file(file);
  } catch (const MorvenaError&) {
    fonts.text_font.reset(); // measured by an average width and drawn in Helvetica
  }
}

namespace {

// The line shaped at `size`: the shape at 1 point (kept from measuring it) scaled, since
// glyph positions grow with the size; only tab stops, fixed in points, need the size itself.
ShapedLine shaped_at(const QString& text, double size, bool rtl, const QString& key) {
  if (text.contains(QLatin1Char('\t')))
    return shape_line(text, key, size, rtl);
  ShapedLine line = shape_line(text, key, 1.0, rtl);
  line.width *= size;
  for (ShapedRun& run : line.runs) {
    run.x *= size;
    run.width *= size;
    for (ShapedGlyph& g : run.glyphs)
      g.x *= size, g.y *= size;
  }
  return line;
}

// Widths of the shaped text at 1 point, as it is drawn (fallback fonts, joined Arabic).
std::function<double(const QString&)> measurer(const FormFonts& fonts, const QString& key) {
  if (!fonts.text_font)
    return [](const QString& t) { return 0.5 * t.size(); };
  return [key](const QString& t) { return shape_line(t, key, 1.0, paragraph_is_rtl(t)).width; };
}

// The font key an appearance of this style is drawn with.
QString key_of(const AppearanceStyle& st) {
  return st.font_key.isEmpty() ? DEFAULT_FONT() : st.font_key;
}

QPDFObjectHandle bbox(double w, double h) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : {0.0, 0.0, w, h})
    a.appendItem(QPDFObjectHandle::newReal(pdf_number(v).toStdString()));
  return a;
}

// The canvas's drawing as a form XObject of `pdf` of w × h points whose content is `content`
// (the canvas's own content with what the caller puts around it), with the canvas's resources.
QPDFObjectHandle canvas_form(QPDF& pdf, pdfcanvas::Canvas& canvas, const QByteArray& content,
                             double w, double h) {
  pdfcanvas::PageParts parts = canvas.build_into(pdf);
  parts.contents.replaceStreamData(content.toStdString(), QPDFObjectHandle::newNull(),
                                   QPDFObjectHandle::newNull());
  QPDFObjectHandle dict = parts.contents.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", bbox(w, h));
  dict.replaceKey("/Resources", parts.resources);
  return parts.contents;
}

double inset_of(const AppearanceStyle& st) {
  const double bw = st.border ? st.border_width : 0;
  return std::max(1.0, bw + 1);
}

// The appearance in the form's own Helvetica, written as the content stream directly.
QPDFObjectHandle helv_appearance(QPDF& pdf, const FormFonts& fonts, const AppearanceStyle& st,
                                 const TextLayout& layout, double w, double h) {
  QByteArray c;
  auto line = [&](const QByteArray& l) { c += l + '\n'; };
  auto num = [](double v) { return pdf_number(v); };
  const double bw = st.border ? st.border_width : 0;
  const double p = inset_of(st);
  if (st.bg) {
    line("q");
    line(num((*st.bg)[0]) + ' ' + num((*st.bg)[1]) + ' ' + num((*st.bg)[2]) + " rg");
    line("0 0 " + num(w) + ' ' + num(h) + " re f");
    line("Q");
  }
  if (st.border && st.border_width > 0) {
    line("q");
    line(num((*st.border)[0]) + ' ' + num((*st.border)[1]) + ' ' + num((*st.border)[2]) + " RG");
    line(num(bw) + " w");
    // A stroke straddles its path, so the rectangle is moved in by half the line width. In a
    // widget 100 wide with a border of 2 it runs from 1 to 99, and the ink covers just the outer 2
    // points.
    line(num(bw / 2) + ' ' + num(bw / 2) + ' ' + num(w - bw) + ' ' + num(h - bw) + " re S");
    line("Q");
  }
  // The /Tx marked content tells a viewer which part holds the field's text and may be replaced on
  // a new value; background and border stay outside it.
  line("/Tx BMC");
  line("q");
  line(num(p) + ' ' + num(p) + ' ' + num(std::max(w - 2 * p, 0.0)) + ' ' +
       num(std::max(h - 2 * p, 0.0)) + " re W n");
  if (!layout.runs.empty()) {
    line("BT");
    line("/Helv " + num(layout.font_size) + " Tf");
    line(num(st.color[0]) + ' ' + num(st.color[1]) + ' ' + num(st.color[2]) + " rg");
    double px = 0, py = 0;
    for (const PlacedText& run : layout.runs) {
      // Td moves relative to the start of the previous line, so the last position is subtracted.
      // Runs at (2, 38) and (2, 26.4) are written as 2 38 Td and 0 -11.6 Td.
      line(num(run.x - px) + ' ' + num(run.y - py) + " Td");
      line(literal(run.text) + " Tj");
      px = run.x;
      py = run.y;
    }
    line("ET");
  }
  line("Q");
  line("EMC");
  return appearance_xobject(pdf, fonts, c, w, h);
}

// The appearance drawn with the canvas in an embedded subset of the text font, for text
// that WinAnsi cannot hold.
QPDFObjectHandle canvas_appearance(QPDF& pdf, const FormFonts& fonts, const AppearanceStyle& st,
                                   const TextLayout& layout, double w, double h) {
  pdfcanvas::Canvas canvas(w, h, fonts.book);
  const double bw = st.border ? st.border_width : 0;
  const double p = inset_of(st);
  if (st.bg) {
    canvas.save_state();
    canvas.set_fill_rgb((*st.bg)[0], (*st.bg)[1], (*st.bg)[2]);
    canvas.rect(0, 0, w, h);
    canvas.fill();
    canvas.restore_state();
  }
  if (st.border && st.border_width > 0) {
    canvas.save_state();
    canvas.set_stroke_rgb((*st.border)[0], (*st.border)[1], (*st.border)[2]);
    canvas.set_line_width(bw);
    canvas.rect(bw / 2, bw / 2, w - bw, h - bw);
    canvas.stroke();
    canvas.restore_state();
  }
  canvas.save_state();
  canvas.rect(p, p, std::max(w - 2 * p, 0.0), std::max(h - 2 * p, 0.0));
  canvas.clip();
  if (!layout.runs.empty()) {
    canvas.set_fill_rgb(st.color[0], st.color[1], st.color[2]);
    for (const PlacedText& run : layout.runs)
      pdfcanvas::draw_shaped_line(
          canvas, shaped_at(run.text, layout.font_size, run.rtl_paragraph, key_of(st)), run.x,
          run.y, layout.font_size);
  }
  canvas.restore_state();
  return canvas_form(pdf, canvas, "/Tx BMC\n" + canvas.content() + "EMC\n", w, h);
}

} // namespace

namespace {

// The quarter or half turn of an appearance's /Matrix, 0 when it turns by none of them.
int matrix_turn(QPDFObjectHandle appearance) {
  if (!appearance.isInitialized() || !appearance.isStream())
    return 0;
  QPDFObjectHandle m = appearance.getDict().getKey("/Matrix");
  if (!m.isArray() || m.getArrayNItems() != 6)
    return 0;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!m.getArrayItem(i).isNumber())
      return 0;
    v[i] = m.getArrayItem(i).getNumericValue();
  }
  const double eps = 1e-6;
  if (std::abs(v[0]) < eps && std::abs(v[3]) < eps) {
    if (v[1] > eps && v[2] < -eps)
      return 90;
    if (v[1] < -eps && v[2] > eps)
      return 270;
  } else if (std::abs(v[1]) < eps && std::abs(v[2]) < eps && v[0] < -eps && v[3] < -eps) {
    return 180;
  }
  return 0;
}

} // namespace

int widget_rotation(QPDFObjectHandle widget) {
  // The appearance the widget shows says best how it is turned: some producers turn it by
  // its /Matrix alone, and a page turned by normalization turns that matrix with it.
  QPDFObjectHandle ap = widget.getKey("/AP");
  if (ap.isDictionary())
    if (const int turn = matrix_turn(ap.getKey("/N")))
      return turn;
  QPDFObjectHandle mk = widget.getKey("/MK");
  if (!mk.isDictionary() || !mk.getKey("/R").isNumber())
    return 0;
  const double r = mk.getKey("/R").getNumericValue();
  if (!std::isfinite(r))
    return 0;
  const int turn = ((int(std::lround(r)) % 360) + 360) % 360;
  return turn % 90 == 0 ? turn : 0;
}

QPDFObjectHandle rotation_matrix(int turn, double w, double h) {
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  if (turn == 90)
    m = {0, 1, -1, 0, w, 0};
  else if (turn == 180)
    m = {-1, 0, 0, -1, w, h};
  else if (turn == 270)
    m = {0, -1, 1, 0, 0, h};
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : m)
    a.appendItem(QPDFObjectHandle::newReal(pdf_number(v).toStdString()));
  return a;
}

bool winansi_encodable(const QString& text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c == QLatin1Char('\n') || winansi_code(c) >= 0; });
}

void read_default_appearance(const QString& da, AppearanceStyle& style) {
  QString spaced = da;
  spaced.replace(QLatin1Char('/'), QLatin1String(" /"));
  const QStringList tokens =
      spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  auto number = [&](int i, double& out) {
    bool ok = false;
    out = tokens[i].toDouble(&ok);
    return ok && std::isfinite(out);
  };
  for (int i = 0; i < tokens.size(); ++i) {
    const QString& t = tokens[i];
    double a, b, c;
    if (t == QLatin1String("Tf") && i >= 1 && number(i - 1, a) && a >= 0) {
      style.size = a;
      style.font_resource =
          i >= 2 && tokens[i - 2].startsWith(QLatin1Char('/')) ? tokens[i - 2].mid(1) : QString();
    } else if (t == QLatin1String("rg") && i >= 3 && number(i - 3, a) && number(i - 2, b) &&
               number(i - 1, c)) {
      style.color = {std::clamp(a, 0.0, 1.0), std::clamp(b, 0.0, 1.0), std::clamp(c, 0.0, 1.0)};
    } else if (t == QLatin1String("g") && i >= 1 && number(i - 1, a)) {
      const double g = std::clamp(a, 0.0, 1.0);
      style.color = {g, g, g};
    }
  }
}

AppearanceStyle style_of_widget(QPDFObjectHandle widget) {
  AppearanceStyle st;
  QPDFObjectHandle da = inherited(widget, "/DA");
  if (da.isInitialized() && da.isString())
    read_default_appearance(QString::fromStdString(da.getUTF8Value()), st);
  const int flags = inherited_flags(widget);
  st.multiline = flags & FLAG_MULTILINE;
  QPDFObjectHandle q = inherited(widget, "/Q");
  if (!q.isInitialized())
    if (QPDFObjectHandle form = acroform_of(*widget.getOwningQPDF()); form.isInitialized())
      q = form.getKey("/Q");
  if (q.isInitialized() && q.isInteger())
    st.quadding = std::clamp(int(q.getIntValue()), 0, 2);
  QPDFObjectHandle max_len = inherited(widget, "/MaxLen");
  if ((flags & FLAG_COMB) && !st.multiline && max_len.isInitialized() && max_len.isInteger() &&
      max_len.getIntValue() > 0 && max_len.getIntValue() <= 1000)
    st.comb_cells = int(max_len.getIntValue());
  if (!st.font_resource.isEmpty()) {
    QString base_font;
    if (QPDFObjectHandle form = acroform_of(*widget.getOwningQPDF()); form.isInitialized()) {
      QPDFObjectHandle dr = form.getKey("/DR");
      QPDFObjectHandle font = dr.isDictionary() && dr.getKey("/Font").isDictionary()
                                  ? dr.getKey("/Font").getKey("/" + st.font_resource.toStdString())
                                  : QPDFObjectHandle();
      if (font.isInitialized() && font.isDictionary() && font.getKey("/BaseFont").isName())
        base_font = QString::fromStdString(font.getKey("/BaseFont").getName()).mid(1);
    }
    st.font_key = catalogue_key_of_form_font(st.font_resource, base_font);
  }
  QPDFObjectHandle mk = widget.getKey("/MK");
  st.border = mk_colour(mk, "/BC");
  st.bg = mk_colour(mk, "/BG");
  QPDFObjectHandle bs = widget.getKey("/BS");
  if (bs.isDictionary() && bs.getKey("/W").isNumber()) {
    const double bw = bs.getKey("/W").getNumericValue();
    st.border_width = std::isfinite(bw) && bw >= 0 ? bw : 1.0;
  }
  return st;
}

TextLayout layout_text(const QString& raw, const AppearanceStyle& st, double w, double h,
                       const std::function<double(const QString&)>& width_of) {
  TextLayout out;
  const double p = inset_of(st);
  const double avail = std::max(w - 2 * p, 0.0);
  double s = st.size > 0 ? st.size : st.multiline ? 10.0 : std::clamp(h * 0.62, 4.0, 12.0);
  const QString text = normalized_breaks(raw);
  if (text.isEmpty()) {
    out.font_size = s;
    return out;
  }
  if (st.multiline) {
    const double y0 = h - p - s;
    // Lines below the widget's clip are never seen: wrapping stops at the last line that
    // still shows in part (its top above the bottom of the clip). The value itself is kept
    // whole in /V.
    const double pitch = 1.16 * s;
    const qsizetype limit =
        std::max<qsizetype>(1, qsizetype(std::ceil(std::max(h - 2 * p, 0.0) / pitch - 1e-9)));
    CharWidths widths(width_of);
    QStringList lines;
    std::vector<bool> rtl; // per line: its paragraph's direction
    for (qsizetype from = 0; from <= text.size() && lines.size() < limit;) {
      qsizetype to = text.indexOf(QLatin1Char('\n'), from);
      if (to < 0)
        to = text.size();
      const QString para = text.mid(from, to - from);
      wrap_paragraph(para, avail, s, widths, lines, limit);
      rtl.resize(size_t(lines.size()), paragraph_is_rtl(para));
      from = to + 1;
    }
    int index = 0;
    for (const QString& l : lines) {
      const double tw = width_of(l) * s;
      out.runs.push_back(
          {x_for(st.quadding, p, w, avail, tw), y0 - index * pitch, l, rtl[size_t(index)]});
      ++index;
    }
    out.font_size = s;
    return out;
  }
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (st.comb_cells > 0) {
    const double cell = w / st.comb_cells;
    QList<uint> cps = line.toUcs4();
    if (cps.size() > st.comb_cells)
      cps.resize(st.comb_cells);
    QStringList chars;
    double widest = 0;
    for (uint cp : cps) {
      const char32_t c = cp;
      chars << QString::fromUcs4(&c, 1);
      widest = std::max(widest, width_of(chars.back()));
    }
    if (st.size <= 0 && widest * s > cell)
      s = std::max(4.0, cell / widest);
    const double y = std::max((h - s) / 2 + 0.22 * s, p);
    for (int i = 0; i < chars.size(); ++i)
      out.runs.push_back({i * cell + (cell - width_of(chars[i]) * s) / 2, y, chars[i], false});
    out.font_size = s;
    return out;
  }
  // A line far longer than the widget shows only its beginning: the rest, clipped anyway, is
  // neither shaped nor written (a 200 000-character value costs what its first hundred do).
  // Measured by its characters' widths, at the smallest automatic size.
  constexpr qsizetype LONG_LINE = 2000;
  if (line.size() > LONG_LINE) {
    CharWidths widths(width_of);
    const double size = st.size > 0 ? st.size : 4.0;
    const double room = (avail + 4 * size) / size; // a few characters past the clip
    double sum = 0;
    qsizetype end = 0;
    while (end < line.size() && sum <= room) {
      const QChar c = line.at(end);
      const bool pair =
          c.isHighSurrogate() && end + 1 < line.size() && line.at(end + 1).isLowSurrogate();
      sum += widths.of(pair ? QChar::surrogateToUcs4(c, line.at(end + 1)) : c.unicode());
      end += pair ? 2 : 1;
    }
    if (end < line.size()) {
      if (st.size <= 0)
        s = 4.0; // the whole value is wider than the widget at any automatic size
      line.truncate(end);
      const double y = std::max((h - s) / 2 + 0.22 * s, p);
      out.runs.push_back({p, y, line, paragraph_is_rtl(line)});
      out.font_size = s;
      return out;
    }
  }
  const double unit = width_of(line);
  if (st.size <= 0 && unit * s > avail && unit > 0)
    s = std::max(4.0, avail / unit);
  const double y = std::max((h - s) / 2 + 0.22 * s, p);
  out.runs.push_back({x_for(st.quadding, p, w, avail, unit * s), y, line, paragraph_is_rtl(line)});
  out.font_size = s;
  return out;
}

void refresh_appearance(QPDF& pdf, QPDFObjectHandle field) {
  FormFonts fonts;
  refresh_appearance(pdf, field, fonts);
  embed_form_fonts(fonts);
}

void embed_form_fonts(FormFonts& fonts) {
  if (fonts.book)
    fonts.book->embed_all();
}

QString undrawable_value_message(const QString& value) {
  if (winansi_encodable(value))
    return {}; // Helvetica draws it, in every reader
  std::vector<char32_t> missing;
  try {
    missing = undrawable_characters(value, DEFAULT_FONT());
  } catch (const MorvenaError&) {
    for (uint cp : value.toUcs4())
      if (!QChar::isSpace(cp))
        missing.push_back(cp);
  }
  if (missing.empty())
    return {};
  QStringList codes;
  for (char32_t cp : missing)
    codes << QStringLiteral("U+") +
                 QString::number(uint(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return fill(tr("nessun font installato disegna {}"), {codes.join(QStringLiteral(", "))});
}

void refresh_appearance(QPDF& pdf, QPDFObjectHandle field, FormFonts& fonts) {
  const QString type = field_type(field);
  if (type != QLatin1String("Tx") && type != QLatin1String("Ch"))
    return;
  prepare_form_fonts(pdf, fonts);
  QString text = value_text(inherited(field, "/V"));
  // A password field shows one asterisk per character: its value is never drawn in clear.
  if (type == QLatin1String("Tx") && (inherited_flags(field) & FLAG_PASSWORD))
    text = QString(text.toUcs4().size(), QLatin1Char('*'));
  if (const QString refused = undrawable_value_message(text); !refused.isEmpty())
    throw MorvenaError(refused);
  std::optional<MorvenaError> failure;
  for (QPDFObjectHandle widget : widgets_of(field)) {
    double r[4];
    if (!read_rect(widget, r))
      continue;
    const double w = std::abs(r[2] - r[0]), h = std::abs(r[3] - r[1]);
    AppearanceStyle st;
    try {
      st = style_of_widget(widget);
    } catch (const MorvenaError& e) {
      if (!failure)
        failure = e;
      continue;
    }
    if (type == QLatin1String("Ch"))
      st.multiline = false, st.comb_cells = 0;
    // A turned widget (/MK /R) is laid out along its turn: the text runs the long way of a
    // field turned a quarter, and /Matrix turns the drawing into the widget.
    const int turn = widget_rotation(widget);
    const bool quarter = turn == 90 || turn == 270;
    const double lw = quarter ? h : w, lh = quarter ? w : h;
    // Text Helvetica holds, in a field set in Helvetica, is drawn with the form's own /Helv;
    // anything else in embedded subsets of the field's catalogue font and its fallbacks.
    const TextLayout layout = layout_text(text, st, lw, lh, measurer(fonts, key_of(st)));
    const bool unicode =
        (!winansi_encodable(text) || !st.font_key.isEmpty()) && fonts.text_font && w > 0 && h > 0;
    QPDFObjectHandle normal = unicode ? canvas_appearance(pdf, fonts, st, layout, lw, lh)
                                      : helv_appearance(pdf, fonts, st, layout, lw, lh);
    if (turn != 0)
      normal.getDict().replaceKey("/Matrix", rotation_matrix(turn, w, h));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", normal);
    widget.replaceKey("/AP", ap);
  }
  if (failure)
    throw *failure;
}

QPDFObjectHandle shaped_line_xobject(QPDF& pdf, FormFonts& fonts, const QByteArray& before,
                                     const QString& text, double x, double y, double size,
                                     const std::array<double, 3>& color, double w, double h) {
  if (const QString refused = undrawable_value_message(text); !refused.isEmpty())
    throw MorvenaError(refused);
  prepare_form_fonts(pdf, fonts);
  pdfcanvas::Canvas canvas(w, h, fonts.book);
  canvas.save_state();
  canvas.set_fill_rgb(color[0], color[1], color[2]);
  pdfcanvas::draw_shaped_line(canvas, shaped_at(text, size, paragraph_is_rtl(text), DEFAULT_FONT()),
                              x, y, size);
  canvas.restore_state();
  return canvas_form(pdf, canvas, before + canvas.content(), w, h);
}

double shaped_width(const QString& text) {
  return shape_line(text, DEFAULT_FONT(), 1.0, paragraph_is_rtl(text)).width;
}

void write_unfiltered_if_empty(QPDFObjectHandle stream) {
  if (!stream.isInitialized() || !stream.isStream())
    return;
  // Streams read from a file carry their /Length; only short ones are read to be sure.
  QPDFObjectHandle length = stream.getDict().getKey("/Length");
  if (length.isInteger() && length.getIntValue() > 0 && !stream.isDataModified())
    return;
  if (stream.getRawStreamData()->getSize() != 0)
    return;
  stream.getDict().removeKey("/Filter");
  stream.getDict().removeKey("/DecodeParms");
  stream.setFilterOnWrite(false);
}

void keep_empty_appearances_unfiltered(QPDFObjectHandle widget) {
  QPDFObjectHandle ap = widget.getKey("/AP");
  if (!ap.isDictionary())
    return;
  for (const char* key : {"/N", "/D", "/R"}) {
    QPDFObjectHandle entry = ap.getKey(key);
    if (entry.isStream())
      write_unfiltered_if_empty(entry);
    else if (entry.isDictionary())
      for (auto& [state, stream] : entry.ditems())
        write_unfiltered_if_empty(stream);
  }
}

QPDFObjectHandle appearance_xobject(QPDF& pdf, const FormFonts& fonts, const QByteArray& content,
                                    double w, double h) {
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content.toStdString());
  if (content.isEmpty())
    stream.setFilterOnWrite(false); // see write_unfiltered_if_empty
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", bbox(w, h));
  QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
  font_dict.replaceKey("/Helv", fonts.helv);
  font_dict.replaceKey("/ZaDb", fonts.zadb);
  QPDFObjectHandle procset = QPDFObjectHandle::newArray();
  procset.appendItem(QPDFObjectHandle::newName("/PDF"));
  procset.appendItem(QPDFObjectHandle::newName("/Text"));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", font_dict);
  resources.replaceKey("/ProcSet", procset);
  dict.replaceKey("/Resources", resources);
  return pdf.makeIndirectObject(stream);
}

} // namespace forms
