// The appearance writer of text and choice fields: the normal appearance (/AP /N) of each
// widget drawn again from the field's value, so that viewers that do not regenerate
// appearances (PDFium among them) show what was typed.
//
// The appearance honours the field's alignment (/Q), comb fields (/MaxLen cells), an
// automatic size (shrinks a single line to fit its width, down to 4 points) and wraps
// multi-line text at word boundaries. Text that Helvetica's WinAnsi encoding can hold, in a
// field set in Helvetica, is drawn with the form's /Helv font (never embedded); any other
// text is shaped as text boxes are (text_shaping.h: ICU's bidirectional runs, the field's
// catalogue font — the default one, or the Courier or Times face its /DA names — else the
// installed fallback that has the character in fontconfig's order, HarfBuzz's glyphs) and
// drawn in embedded subsets shared by every appearance of the document, so that "Łódź",
// "Ελλάδα", "中文", "עברית", Arabic and Korean show as typed in every reader. Widths are
// those of the shaped text (the catalogue fonts are metric-compatible with the base 14).
// A value with a character no installed font draws is refused (undrawable_characters).
//
// Any thread; the QPDF must be used by one thread at a time.
#pragma once

#include "core/export/pdfcanvas/font_book.h"
#include "core/export/pdfcanvas/ttf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace forms {

// The inputs of the appearance writer.
struct AppearanceStyle {
  double size = 0; // font size; 0 = automatic
  std::array<double, 3> color{0, 0, 0};
  bool multiline = false;
  std::optional<std::array<double, 3>> bg;
  std::optional<std::array<double, 3>> border;
  double border_width = 1.0;
  int quadding = 0;      // 0 left, 1 centre, 2 right
  int comb_cells = 0;    // > 0: one character per cell (single-line comb field with /MaxLen)
  QString font_resource; // the /DA font's resource name ("Cour"), empty when none is named
  // The catalogue font the text is drawn in (form_font.h); empty for the form's Helvetica.
  QString font_key;
};

// Font size and colour read from a /DA string: the number before the last valid "Tf" (and
// the font resource named before it), the three numbers before the last "rg" or the one
// before "g". Garbage tokens are skipped.
void read_default_appearance(const QString& da, AppearanceStyle& style);

// The style of one widget of a field: /DA, /Ff, /Q, /MaxLen inherited, the /DA font looked
// up in /AcroForm /DR for its catalogue font; /MK /BC and /BG; /BS /W. Grey and CMYK colours of /MK
// are converted to RGB; throws MorvenaError when a colour of /MK has another number of components
// or one that is not a number.
AppearanceStyle style_of_widget(QPDFObjectHandle widget);

// One placed run of text: baseline start (x, y) in the appearance's own space.
struct PlacedText {
  double x = 0, y = 0;
  QString text;
  bool rtl_paragraph = false; // the run's paragraph starts right-to-left (shaping order)
};
struct TextLayout {
  double font_size = 0;
  std::vector<PlacedText> runs;
};
// Lays the text out in a widget of w x h points. `width_of` gives the width of a text at a
// font size of 1 point.
TextLayout layout_text(const QString& text, const AppearanceStyle& style, double w, double h,
                       const std::function<double(const QString&)>& width_of);

// The widget's turn, 0, 90, 180 or 270 (counter-clockwise): that of the /Matrix of the
// appearance it shows when that turns by one of them, otherwise /MK /R (0 when absent or
// not a multiple of 90).
int widget_rotation(QPDFObjectHandle widget);
// The /Matrix of an appearance turned by `turn` (as widget_rotation) into a widget of w × h
// points: its /BBox is [0 0 h w] for a quarter turn, [0 0 w h] otherwise.
QPDFObjectHandle rotation_matrix(int turn, double w, double h);

// True when every character has a code in WinAnsiEncoding (line feeds count as encodable).
bool winansi_encodable(const QString& text);

// Rewrites /AP of every widget of the terminal field from its current /V. Only text (/Tx)
// and choice (/Ch) fields are touched; a password field draws an asterisk per character. A
// widget turned by /MK /R gets its text laid out along the turn and a /Matrix that turns it
// into the widget (so flattening, which places the appearance by its /Matrix, burns in the
// same picture). Widgets without a readable /Rect are left alone; when a widget's style
// cannot be read the other widgets are still drawn and then MorvenaError is thrown. The
// subsets it draws with are embedded before it returns. Throws QpdfError for qpdf failures.
void refresh_appearance(QPDF& pdf, QPDFObjectHandle field);

// The fonts that the appearances of one document share: the form's /Helv and /ZaDb (taken
// from /AcroForm /DR /Font or made once) and the font that measures and draws the text.
// Filled on first use; belongs to one QPDF.
struct FormFonts {
  QPDFObjectHandle helv, zadb;
  std::shared_ptr<const pdfcanvas::TrueTypeFont> text_font; // null: none available
  // The embedded fonts of shaped appearances: one subset per font file for the document
  // (a book set before prepare_form_fonts is kept, to share the subsets of other text).
  std::shared_ptr<pdfcanvas::FontBook> book;
  bool looked_up = false;
};
// Fills `fonts` once: /Helv and /ZaDb from /AcroForm /DR /Font when the form has them,
// otherwise new indirect base-14 fonts (not entered in /DR: that is the caller's choice).
void prepare_form_fonts(QPDF& pdf, FormFonts& fonts);
// Writes the subsets of what the appearances drew with `fonts` into their document; due
// once after the last appearance and before the document is written (the font objects
// are empty placeholders until then). Throws MorvenaError when a subset cannot be made.
void embed_form_fonts(FormFonts& fonts);

// The message that refuses a value for the characters no installed font draws
// ("nessun font installato disegna U+10FFFD"); empty when every character is drawn.
// Thread-safe; never throws (a font that cannot be read counts as drawing nothing).
QString undrawable_value_message(const QString& value);
// refresh_appearance with fonts shared over many fields of the same document; the caller
// runs embed_form_fonts before writing. Throws MorvenaError (undrawable_value_message) and
// draws nothing when the value has a character no installed font draws.
void refresh_appearance(QPDF& pdf, QPDFObjectHandle field, FormFonts& fonts);
// A new indirect Form XObject of `w` × `h` points drawing `content`, with /Helv and /ZaDb of
// `fonts` as its font resources: the shape of every appearance stream a field gets.
QPDFObjectHandle appearance_xobject(QPDF& pdf, const FormFonts& fonts, const QByteArray& content,
                                    double w, double h);

// A new indirect Form XObject of `w` × `h` points drawing `before` (content operators, a
// frame say) and then `text` shaped on one line (text_shaping.h) with its baseline's left
// end at (x, y), at `size` points in `color`, in embedded subsets of `fonts.book` (the caller
// runs embed_form_fonts). For text WinAnsi cannot hold; throws MorvenaError
// (undrawable_value_message) when a character has no installed font.
QPDFObjectHandle shaped_line_xobject(QPDF& pdf, FormFonts& fonts, const QByteArray& before,
                                     const QString& text, double x, double y, double size,
                                     const std::array<double, 3>& color, double w, double h);
// The advance of `text` shaped on one line at a size of 1 point, as the appearances draw it.
double shaped_width(const QString& text);

// qpdf's writer compresses an empty stream into a /FlateDecode stream of no bytes, which is
// no zlib data at all (mupdf: "premature end of data in flate filter"). These mark an empty
// stream to be written as it is, without a filter (an empty one that already carries a
// filter loses it): one stream, and every appearance stream of a widget (/AP /N, /D, /R,
// each a stream or a dictionary of states). The mark lasts until the QPDF is written.
void write_unfiltered_if_empty(QPDFObjectHandle stream);
void keep_empty_appearances_unfiltered(QPDFObjectHandle widget);

} // namespace forms
