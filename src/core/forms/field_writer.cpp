#include "core/forms/field_writer.h"

#include "core/export/pdfcanvas/pdf_format.h"
#include "core/forms/field_appearance.h"
#include "core/forms/form_tree.h"
#include "core/forms/new_fields.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace forms {
namespace {

using pdfcanvas::pdf_number;
using Rgb = std::array<double, 3>;

QString key(const char* k) { return QString::fromLatin1(k); }

QPDFObjectHandle real(double v) { return QPDFObjectHandle::newReal(pdf_number(v).toStdString()); }
QPDFObjectHandle name_of(const QString& n) {
  return QPDFObjectHandle::newName("/" + n.toStdString());
}
QPDFObjectHandle text_string(const QString& s) {
  return QPDFObjectHandle::newUnicodeString(s.toStdString());
}
QPDFObjectHandle array_of(const std::vector<double>& values) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : values)
    a.appendItem(real(v));
  return a;
}

// A content-stream literal in Latin-1, "?" for what it cannot hold.
QByteArray latin1_literal(const QString& text) {
  QByteArray out = "(";
  for (QChar c : text) {
    const char b = c.unicode() < 256 && c.unicode() >= 32 ? char(c.unicode()) : '?';
    if (b == '\\' || b == '(' || b == ')')
      out += '\\';
    out += b;
  }
  return out + ')';
}

// A colour of the record: three numbers 0..1, or none when the key is absent.
std::optional<Rgb> colour(const QVariantMap& r, const char* k) {
  // An absent colour means not painted, while a malformed one throws and the record ends up as a
  // warning in add_fields. Non-finite numbers are refused before the clamp, which could not repair
  // a NaN.
  if (!r.contains(key(k)) || r.value(key(k)).isNull())
    return std::nullopt;
  const QVariantList c = r.value(key(k)).toList();
  if (c.size() != 3)
    throw MorvenaError(fill(tr("il colore '{}' deve avere tre componenti"), {key(k)}));
  Rgb out;
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const double v = c[i].toDouble(&ok);
    if (!ok || !std::isfinite(v))
      throw MorvenaError(fill(tr("il colore '{}' non è valido"), {key(k)}));
    out[size_t(i)] = std::clamp(v, 0.0, 1.0);
  }
  return out;
}

// Unlike a colour, a missing, unreadable or non-finite number silently gives the fallback.
double number(const QVariantMap& r, const char* k, double fallback) {
  bool ok = false;
  const double v = r.value(key(k)).toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

QByteArray rgb_op(const Rgb& c, const char* op) {
  return pdf_number(c[0]) + ' ' + pdf_number(c[1]) + ' ' + pdf_number(c[2]) + ' ' + op;
}

// The widget's /Rect in PDF space from the record's corners (y down from the top).
std::array<double, 4> pdf_rect(const QVariantMap& r, double page_height) {
  const QVariantList c = r.value(key("rect")).toList();
  if (c.size() != 4)
    throw MorvenaError(tr("rettangolo mancante"));
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = c[i].toDouble(&ok);
    if (!ok || !std::isfinite(v[i]))
      throw MorvenaError(tr("rettangolo non valido"));
  }
  // Corners may come in either order. On a page 792 high, the record corners (100, 50) and (200,
  // 70) become [100 722 200 742]: the larger y of the record is the lower edge in PDF space.
  const std::array<double, 4> out{std::min(v[0], v[2]), page_height - std::max(v[1], v[3]),
                                  std::max(v[0], v[2]), page_height - std::min(v[1], v[3])};
  if (!(out[2] - out[0] > 0) || !(out[3] - out[1] > 0))
    throw MorvenaError(tr("rettangolo senza area"));
  return out;
}

double page_height(QPDFObjectHandle page) {
  QPDFObjectHandle box = page.getKey("/MediaBox");
  if (box.isArray() && box.getArrayNItems() == 4 && box.getArrayItem(1).isNumber() &&
      box.getArrayItem(3).isNumber())
    return box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
  return 792;
}

// The looks of one record after checking: an empty bg or border is not painted, size 0 leaves the
// choice to the drawing code, and border_width has effect only together with a border colour.
struct Style {
  std::optional<Rgb> bg, border;
  double border_width = 1.0;
  Rgb color{0, 0, 0};
  double size = 0;
};

Style style_of(const QVariantMap& r) {
  Style s;
  s.bg = colour(r, "bg");
  s.border = colour(r, "border");
  s.border_width = std::max(0.0, number(r, "border_width", 1.0));
  s.color = colour(r, "color").value_or(Rgb{0, 0, 0});
  s.size = std::max(0.0, number(r, "size", 0));
  return s;
}

// Background fill, then border stroke.
QByteArray frame(const Style& s, double w, double h) {
  QByteArray c;
  if (s.bg)
    c +=
        "q\n" + rgb_op(*s.bg, "rg") + "\n0 0 " + pdf_number(w) + ' ' + pdf_number(h) + " re f\nQ\n";
  if (s.border && s.border_width > 0) {
    const double bw = s.border_width;
    c += "q\n" + rgb_op(*s.border, "RG") + '\n' + pdf_number(bw) + " w\n" + pdf_number(bw / 2) +
         ' ' + pdf_number(bw / 2) + ' ' + pdf_number(w - bw) + ' ' + pdf_number(h - bw) +
         " re S\nQ\n";
  }
  return c;
}

// A circle of radius r around (cx, cy) as four Bezier arcs, closed.
QByteArray circle_path(double cx, double cy, double r) {
  const double k = 0.5523 * r; // the control distance of a quarter circle
  auto pt = [](double x, double y) { return pdf_number(x) + ' ' + pdf_number(y); };
  return pt(cx + r, cy) + " m\n" + pt(cx + r, cy + k) + ' ' + pt(cx + k, cy + r) + ' ' +
         pt(cx, cy + r) + " c\n" + pt(cx - k, cy + r) + ' ' + pt(cx - r, cy + k) + ' ' +
         pt(cx - r, cy) + " c\n" + pt(cx - r, cy - k) + ' ' + pt(cx - k, cy - r) + ' ' +
         pt(cx, cy - r) + " c\n" + pt(cx + k, cy - r) + ' ' + pt(cx + r, cy - k) + ' ' +
         pt(cx + r, cy) + " c\nh\n";
}

// The frame of a radio button: its background and border as a circle in the widget, the
// shape readers give a radio button of their own.
QByteArray round_frame(const Style& s, double w, double h) {
  QByteArray c;
  const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
  const double bw = s.border && s.border_width > 0 ? s.border_width : 0;
  if (s.bg)
    c += "q\n" + rgb_op(*s.bg, "rg") + '\n' + circle_path(cx, cy, std::max(r - bw / 2, 0.0)) +
         "f\nQ\n";
  if (bw > 0)
    c += "q\n" + rgb_op(*s.border, "RG") + '\n' + pdf_number(bw) + " w\n" +
         circle_path(cx, cy, std::max(r - bw / 2, 0.0)) + "S\nQ\n";
  return c;
}

QByteArray frame_of(const QString& ft, const Style& s, double w, double h) {
  return ft == QLatin1String("radio") ? round_frame(s, w, h) : frame(s, w, h);
}

// The on state of a check box or radio button, drawn as a path rather than as the glyph of
// ZapfDingbats that /MK /CA names: a reader without a ZapfDingbats font of its own (poppler
// on many systems) would draw the glyph as nothing, a path is drawn alike everywhere. The
// shapes keep the glyphs' sizes: the check mark fills 0.79 × 0.7 of the glyph size, centred;
// a radio button's dot is 0.79 of it across (half the button when the size is automatic).
QByteArray mark_content(const QString& ft, const Style& s, double w, double h) {
  auto pt = [](double x, double y) { return pdf_number(x) + ' ' + pdf_number(y); };
  const QByteArray colour = rgb_op(s.color, "rg") + '\n' + rgb_op(s.color, "RG") + '\n';
  if (ft == QLatin1String("radio")) {
    const double bw = s.border && s.border_width > 0 ? s.border_width : 0;
    double d = s.size > 0 ? 0.79 * s.size : std::min(w, h) * 0.5;
    d = std::clamp(d, 0.0, std::max(std::min(w, h) - 2 * bw, 0.0));
    return round_frame(s, w, h) + "q\n" + colour + circle_path(w / 2, h / 2, d / 2) + "f\nQ\n";
  }
  const double size = s.size > 0 ? s.size : std::min(w, h) * 0.8;
  const double bw = 0.79 * size, bh = 0.7 * size;
  const double x0 = (w - bw) / 2, y0 = (h - bh) / 2;
  // The mark's corners as fractions of its box, from the top-left as the stamps draw it.
  auto at = [&](double fx, double fy) { return pt(x0 + fx * bw, y0 + (1 - fy) * bh); };
  return frame(s, w, h) + "q\n" + colour + pdf_number(0.12 * size) + " w\n1 J\n1 j\n" +
         at(0.08, 0.55) + " m\n" + at(0.38, 0.86) + " l\n" + at(0.92, 0.14) + " l\nS\nQ\n";
}

double button_text_size(const Style& s, const QVariantMap& r, double h) {
  return s.size > 0                           ? s.size
         : r.value(key("multiline")).toBool() ? 10.0
                                              : std::clamp(h * 0.62, 4.0, 12.0);
}

QByteArray button_content(const Style& s, const QVariantMap& r, double w, double h) {
  QByteArray c = frame(s, w, h);
  const QString caption = r.value(key("caption")).toString();
  if (caption.isEmpty())
    return c;
  const double size = button_text_size(s, r, h);
  const double x = std::max((w - caption.size() * size * 0.5) / 2, 1.0);
  const double y = std::max((h - size) / 2 + 0.22 * size, 1.0);
  return c + "q\nBT\n/Helv " + pdf_number(size) + " Tf\n" + rgb_op(s.color, "rg") + '\n' +
         pdf_number(x) + ' ' + pdf_number(y) + " Td\n" + latin1_literal(caption) + " Tj\nET\nQ\n";
}

// A caption Helvetica cannot hold is shaped and embedded as field values are, centred by its
// shaped width.
QPDFObjectHandle shaped_button(QPDF& pdf, FormFonts& fonts, const Style& s, const QVariantMap& r,
                               double w, double h) {
  const QString caption = r.value(key("caption")).toString();
  const double size = button_text_size(s, r, h);
  const double x = std::max((w - shaped_width(caption) * size) / 2, 1.0);
  const double y = std::max((h - size) / 2 + 0.22 * size, 1.0);
  return shaped_line_xobject(pdf, fonts, frame(s, w, h), caption, x, y, size, s.color, w, h);
}

// Text and choice widgets are drawn from this very string: refresh_appearance parses it again
// through style_of_widget, so its operators must stay among those that read_default_appearance
// knows. Size 0 is written as it is and keeps its automatic meaning.
QString default_appearance(const QString& ft, const Style& s) {
  const bool dingbats = ft == QLatin1String("check") || ft == QLatin1String("radio");
  return QString::fromLatin1((dingbats ? QByteArray("/ZaDb ") : QByteArray("/Helv ")) +
                             pdf_number(s.size) + " Tf " + rgb_op(s.color, "rg"));
}

// The record's turn (`rotation`, counter-clockwise as /MK /R): 0, 90, 180 or 270.
int turn_of(const QVariantMap& r) {
  bool ok = false;
  const double v = r.value(key("rotation")).toDouble(&ok);
  if (!ok || !std::isfinite(v))
    return 0;
  const int turn = ((int(std::lround(v)) % 360) + 360) % 360;
  return turn % 90 == 0 ? turn : 0;
}

std::optional<QPDFObjectHandle> appearance_characteristics(const QString& ft, const Style& s,
                                                           const QVariantMap& r) {
  QPDFObjectHandle mk = QPDFObjectHandle::newDictionary();
  bool any = false;
  if (s.border) {
    mk.replaceKey("/BC", array_of({(*s.border)[0], (*s.border)[1], (*s.border)[2]}));
    any = true;
  }
  if (s.bg) {
    mk.replaceKey("/BG", array_of({(*s.bg)[0], (*s.bg)[1], (*s.bg)[2]}));
    any = true;
  }
  QString ca;
  if (ft == QLatin1String("check"))
    ca = QString(QLatin1Char(CHECK_GLYPH));
  else if (ft == QLatin1String("radio"))
    ca = QString(QLatin1Char(DOT_GLYPH));
  else if (ft == QLatin1String("button"))
    ca = r.value(key("caption")).toString();
  if (!ca.isEmpty()) {
    mk.replaceKey("/CA", text_string(ca));
    any = true;
  }
  if (const int turn = turn_of(r)) {
    mk.replaceKey("/R", QPDFObjectHandle::newInteger(turn));
    any = true;
  }
  if (!any)
    return std::nullopt;
  return mk;
}

// Only reset and print, in any letter case, give an action; other values leave the button without
// /A. /ResetForm carries no /Fields list here and so applies to the whole form.
std::optional<QPDFObjectHandle> button_action(QPDF& pdf, const QVariantMap& r) {
  const QString a = r.value(key("action")).toString().toLower();
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  if (a == QLatin1String("reset")) {
    d.replaceKey("/S", QPDFObjectHandle::newName("/ResetForm"));
  } else if (a == QLatin1String("print")) {
    d.replaceKey("/S", QPDFObjectHandle::newName("/Named"));
    d.replaceKey("/N", QPDFObjectHandle::newName("/Print"));
  } else {
    return std::nullopt;
  }
  return pdf.makeIndirectObject(d);
}

QString on_state_of(const QVariantMap& r) {
  const QString on = r.value(key("export")).toString().trimmed();
  return on.isEmpty() ? key("Yes") : on;
}

// A check box carries a boolean. A radio button starts on when its value names its own state: with
// value B, the record exporting B is selected and the one exporting A is not.
bool starts_selected(const QString& ft, const QVariantMap& r) {
  if (ft == QLatin1String("check"))
    return r.value(key("value")).toBool();
  return r.value(key("value")).toString() == on_state_of(r);
}

// The widget of one record, made indirect; for text and choice also the field keys that
// their appearance is drawn from.
QPDFObjectHandle make_widget(QPDF& pdf, FormFonts& fonts, const QVariantMap& r,
                             const QString& final_name, QPDFObjectHandle page, int flags) {
  const QString ft = r.value(key("ft")).toString();
  const std::array<double, 4> rect = pdf_rect(r, page_height(page));
  const Style s = style_of(r);
  // A turned field is drawn along its turn (w × h swapped for a quarter) and turned into
  // the widget by the appearance's /Matrix; text and choice fields get the same from the
  // appearance writer, which reads /MK /R.
  const int turn = turn_of(r);
  const bool quarter = turn == 90 || turn == 270;
  const double rw = rect[2] - rect[0], rh = rect[3] - rect[1];
  const double w = quarter ? rh : rw, h = quarter ? rw : rh;
  auto appearance = [&](const QByteArray& content) {
    QPDFObjectHandle xo = appearance_xobject(pdf, fonts, content, w, h);
    if (turn)
      xo.getDict().replaceKey("/Matrix", rotation_matrix(turn, rw, rh));
    return xo;
  };

  QPDFObjectHandle wd = QPDFObjectHandle::newDictionary();
  wd.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  wd.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
  wd.replaceKey("/Rect", array_of({rect[0], rect[1], rect[2], rect[3]}));
  wd.replaceKey("/F", QPDFObjectHandle::newInteger(4));
  if (auto mk = appearance_characteristics(ft, s, r))
    wd.replaceKey("/MK", *mk);
  QPDFObjectHandle bs = QPDFObjectHandle::newDictionary();
  bs.replaceKey("/W", real(s.border ? s.border_width : 0));
  bs.replaceKey("/S", QPDFObjectHandle::newName("/S"));
  wd.replaceKey("/BS", bs);
  wd.replaceKey("/DA", text_string(default_appearance(ft, s)));
  const QString tooltip = r.value(key("tooltip")).toString();
  if (!tooltip.isEmpty())
    wd.replaceKey("/TU", text_string(tooltip));
  wd = pdf.makeIndirectObject(wd);
  wd.replaceKey("/P", page);

  if (ft == QLatin1String("text") || ft == QLatin1String("choice")) {
    const QString align = r.value(key("align")).toString();
    if (align == QLatin1String("center") || align == QLatin1String("right"))
      wd.replaceKey("/Q", QPDFObjectHandle::newInteger(align == QLatin1String("center") ? 1 : 2));
    // The appearance writer reads what a field of the document's own form would carry.
    wd.replaceKey("/T", text_string(final_name));
    wd.replaceKey("/FT", QPDFObjectHandle::newName(ft == QLatin1String("text") ? "/Tx" : "/Ch"));
    if (flags)
      wd.replaceKey("/Ff", QPDFObjectHandle::newInteger(flags));
    wd.replaceKey("/V", text_string(r.value(key("value")).toString()));
    if (ft == QLatin1String("text")) {
      const int max_len = r.value(key("maxlen")).toInt();
      if (max_len > 0)
        wd.replaceKey("/MaxLen", QPDFObjectHandle::newInteger(max_len));
    } else {
      QPDFObjectHandle opt = QPDFObjectHandle::newArray();
      for (const QVariant& o : r.value(key("options")).toList())
        opt.appendItem(text_string(o.toString()));
      wd.replaceKey("/Opt", opt);
    }
    refresh_appearance(pdf, wd, fonts);
    if (!wd.getKey("/AP").isDictionary())
      throw MorvenaError(tr("aspetto non disegnato"));
  } else if (ft == QLatin1String("check") || ft == QLatin1String("radio")) {
    const QString on = on_state_of(r);
    QPDFObjectHandle normal = QPDFObjectHandle::newDictionary();
    normal.replaceKey("/" + on.toStdString(), appearance(mark_content(ft, s, w, h)));
    normal.replaceKey("/Off", appearance(frame_of(ft, s, w, h)));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", normal);
    wd.replaceKey("/AP", ap);
    wd.replaceKey("/AS", name_of(starts_selected(ft, r) ? on : key("Off")));
  } else {
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    const QString caption = r.value(key("caption")).toString();
    if (winansi_encodable(caption)) {
      ap.replaceKey("/N", appearance(button_content(s, r, w, h)));
    } else {
      QPDFObjectHandle xo = shaped_button(pdf, fonts, s, r, w, h);
      if (turn)
        xo.getDict().replaceKey("/Matrix", rotation_matrix(turn, rw, rh));
      ap.replaceKey("/N", xo);
    }
    wd.replaceKey("/AP", ap);
    if (auto action = button_action(pdf, r))
      wd.replaceKey("/A", *action);
  }
  return wd;
}

// /Root/AcroForm with /Fields, /DR /Font (/Helv, /ZaDb) and /DA.
QPDFObjectHandle prepare_form_root(QPDF& pdf, FormFonts& fonts) {
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (!form.isDictionary()) {
    form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/Fields", QPDFObjectHandle::newArray());
    root.replaceKey("/AcroForm", form);
  }
  if (!form.getKey("/Fields").isArray())
    form.replaceKey("/Fields", QPDFObjectHandle::newArray());
  // Runs once /AcroForm is in place and before /DR is completed: it takes over the form's own
  // fonts or makes new ones, and the code below enters only those that are missing. The font names
  // in /DA resolve through this dictionary.
  prepare_form_fonts(pdf, fonts);
  QPDFObjectHandle dr = form.getKey("/DR");
  if (!dr.isDictionary()) {
    dr = QPDFObjectHandle::newDictionary();
    form.replaceKey("/DR", dr);
    dr = form.getKey("/DR");
  }
  QPDFObjectHandle font_dict = dr.getKey("/Font");
  if (!font_dict.isDictionary()) {
    dr.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    font_dict = dr.getKey("/Font");
  }
  if (!font_dict.getKey("/Helv").isDictionary())
    font_dict.replaceKey("/Helv", fonts.helv);
  if (!font_dict.getKey("/ZaDb").isDictionary())
    font_dict.replaceKey("/ZaDb", fonts.zadb);
  if (!form.getKey("/DA").isString())
    form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
  return form;
}

// A radio group's first widget is the field itself: it becomes a widget of its own, so
// that the field is a terminal field whose kids are all widgets without /T.
void split_radio_group(QPDFObjectHandle field) {
  // add_fields leaves a new group with the field as its own first kid, and that is the sign looked
  // for here; a field without it is left untouched.
  QPDFObjectHandle kids = field.getKey("/Kids");
  if (!kids.isArray() || kids.getArrayNItems() == 0 ||
      kids.getArrayItem(0).getObjGen() != field.getObjGen())
    return;
  QPDF& pdf = *field.getOwningQPDF();
  QPDFObjectHandle wd = QPDFObjectHandle::newDictionary();
  wd.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  wd.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
  // These keys describe the visible widget and are copied to the new object, while /T, /FT, /Ff,
  // /V and /Kids stay with the field.
  for (const char* k : {"/Rect", "/AP", "/AS", "/DA", "/P", "/MK", "/BS"})
    if (field.hasKey(k))
      wd.replaceKey(k, field.getKey(k));
  wd.replaceKey("/F", field.getKey("/F").isInteger() ? field.getKey("/F")
                                                     : QPDFObjectHandle::newInteger(4));
  wd = pdf.makeIndirectObject(wd);
  wd.replaceKey("/Parent", field);
  kids.setArrayItem(0, wd);
  // The page listed the field itself as an annotation. Its entry is exchanged in place, which
  // keeps the order of the annotations; otherwise the page would point to an object that is no
  // longer a widget.
  QPDFObjectHandle annots = field.getKey("/P").getKey("/Annots");
  if (annots.isArray())
    for (int i = 0; i < annots.getArrayNItems(); ++i)
      if (annots.getArrayItem(i).getObjGen() == field.getObjGen())
        annots.setArrayItem(i, wd);
  for (const char* k : {"/Rect", "/AP", "/AS", "/MK", "/BS", "/Subtype", "/Type", "/F"})
    field.removeKey(k);
}

} // namespace

QStringList add_fields(QPDF& pdf, const QMap<int, QVariantList>& fields_per_page,
                       std::shared_ptr<pdfcanvas::FontBook> book) {
  QVariantList all;
  for (auto it = fields_per_page.constBegin(); it != fields_per_page.constEnd(); ++it)
    all += it.value();
  if (all.isEmpty())
    return {};
  for (const QVariant& v : all) {
    const QString ft = v.toMap().value(key("ft")).toString();
    if (!FIELD_TYPES().contains(ft))
      throw MorvenaError(fill(tr("tipo di campo sconosciuto: '{}'"), {ft}));
  }
  // The document's own fields keep their names: a new one that would share a name with
  // one of them is renamed, or the two could never be filled apart.
  QStringList renamed;
  const QStringList names = unique_field_names(all, &renamed, document_field_names(pdf));
  for (const QString& line : renamed)
    warn(line);

  QStringList warnings = renamed;
  FormFonts fonts;
  const bool own_book = !book;
  fonts.book = std::move(book); // prepare_form_fonts makes one when none is given
  QPDFObjectHandle form = prepare_form_root(pdf, fonts);
  QPDFObjectHandle fields = form.getKey("/Fields");
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  std::map<QString, QPDFObjectHandle> groups; // radio groups declared: final name -> field
  qsizetype next_name = 0;
  for (auto it = fields_per_page.constBegin(); it != fields_per_page.constEnd(); ++it) {
    const int index = it.key();
    const QVariantList& records = it.value();
    if (index < 0 || size_t(index) >= pages.size()) {
      warnings << QStringLiteral("Pagina %1: inesistente, campi saltati").arg(index + 1);
      next_name += records.size();
      continue;
    }
    QPDFObjectHandle page = pages[size_t(index)].getObjectHandle();
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) {
      page.replaceKey("/Annots", pdf.makeIndirectObject(QPDFObjectHandle::newArray()));
      annots = page.getKey("/Annots");
    }
    for (const QVariant& v : records) {
      const QVariantMap r = v.toMap();
      const QString name = names.at(next_name++);
      const QString ft = r.value(key("ft")).toString();
      try {
        const int flags = field_flags(r);
        QPDFObjectHandle wd = make_widget(pdf, fonts, r, name, page, flags);
        if (ft == QLatin1String("radio")) {
          if (auto g = groups.find(name); g != groups.end()) {
            wd.replaceKey("/Parent", g->second);
            g->second.getKey("/Kids").appendItem(wd);
            annots.appendItem(wd);
            continue;
          }
        }
        if (ft != QLatin1String("text") && ft != QLatin1String("choice")) {
          wd.replaceKey("/T", text_string(name));
          wd.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
          if (flags)
            wd.replaceKey("/Ff", QPDFObjectHandle::newInteger(flags));
        }
        if (ft == QLatin1String("check")) {
          wd.replaceKey("/V", name_of(starts_selected(ft, r) ? on_state_of(r) : key("Off")));
        } else if (ft == QLatin1String("radio")) {
          QPDFObjectHandle kids = QPDFObjectHandle::newArray();
          kids.appendItem(wd);
          wd.replaceKey("/Kids", kids);
          const QString value = r.value(key("value")).toString().trimmed();
          wd.replaceKey("/V", name_of(value.isEmpty() ? key("Off") : value));
          groups[name] = wd;
        }
        fields.appendItem(wd);
        annots.appendItem(wd);
      } catch (const std::exception& e) {
        warnings << fill(tr("Pagina {}: campo '{}' non creato ({})"),
                         {QString::number(index + 1), name, QString::fromUtf8(e.what())});
      }
    }
    page.replaceKey("/Tabs", QPDFObjectHandle::newName("/S"));
  }
  for (auto& [name, field] : groups)
    split_radio_group(field);
  if (own_book)
    embed_form_fonts(fonts);
  // Every new field has its appearances: readers are not asked to make their own (they
  // would throw these away); the document's own request, if any, stays as it was.
  return warnings;
}

} // namespace forms
