// A one-page PDF canvas: text in embedded TrueType subsets, paths, images and opacity,
// written as a small PDF page or straight into another qpdf document.
//
// Coordinates are PDF points with the origin at the bottom-left of the page and y up (the
// callers that think top-down flip y themselves). Every drawing call appends to the page's
// content stream at once; fonts, images and opacity states are collected as resources and
// written when the page is built, so one canvas can be built several times.
//
// A canvas belongs to one thread at a time; the fonts it uses are shared (font_registry.h).
// Calls that make no sense in the current state (a path operator inside a text object, a
// restore without a save, text without a font) and non-finite numbers throw ArgumentError;
// fonts and images that cannot be used throw MorvenaError. After a throw the canvas is still
// usable and holds what was drawn before the failed call.
#pragma once

#include "core/export/pdfcanvas/font_book.h"
#include "core/export/pdfcanvas/ttf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace pdfcanvas {

enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };
enum class TextRenderMode { Fill = 0, Stroke = 1, FillStroke = 2, Invisible = 3 };

struct PreparedImage;

// One glyph placed by a shaper: its id in the font, its origin (page coordinates) and the
// characters it stands for ("" for the second and later glyphs of one character).
struct PlacedGlyph {
  uint32_t glyph = 0;
  double x = 0;
  double y = 0;
  QString text;
};

// The page of a canvas as parts of some qpdf document.
struct PageParts {
  QPDFObjectHandle contents;  // indirect stream, unfiltered (QPDFWriter compresses it)
  QPDFObjectHandle resources; // direct dictionary: /Font, /XObject, /ExtGState as used
};

class Canvas {
public:
  // A page of width x height points. Throws ArgumentError unless both are finite and > 0.
  // With a `book`, the fonts are those of the document the book serves: build_into names
  // the book's shared font objects, and the book's embed_all must run before that document
  // is written. Without one, build_into embeds a subset of what this canvas drew.
  explicit Canvas(double width, double height, std::shared_ptr<FontBook> book = nullptr);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;

  double width() const { return width_; }
  double height() const { return height_; }
  // True once something visible (or invisible text) has been painted: a stroke, a fill,
  // text or an image. State changes alone do not count.
  bool has_marks() const { return marks_; }

  // --- graphics state -----------------------------------------------------------------
  void save_state();    // q
  void restore_state(); // Q; throws ArgumentError without a matching save_state
  void concat(double a, double b, double c, double d, double e, double f); // cm
  void translate(double tx, double ty);
  void rotate(double degrees); // counter-clockwise
  void scale(double sx, double sy);
  // DeviceRGB colours, components 0..1 (clamped).
  void set_fill_rgb(double r, double g, double b);
  void set_stroke_rgb(double r, double g, double b);
  // Opacity 0..1 through an ExtGState with /ca (fill, also used for text and images) or /CA
  // (stroke); one ExtGState per distinct value and kind per page.
  void set_fill_opacity(double alpha);
  void set_stroke_opacity(double alpha);
  void set_line_width(double w);
  void set_line_cap(LineCap cap);
  void set_line_join(LineJoin join);
  // Dash lengths in points (empty: solid) and the phase.
  void set_dash(const std::vector<double>& lengths, double phase = 0);

  // --- paths (build one, then paint it) -----------------------------------------------
  void move_to(double x, double y);
  void line_to(double x, double y);
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
  void close_path();
  void rect(double x, double y, double w, double h);
  void ellipse(double cx, double cy, double rx, double ry); // four Bezier arcs
  void circle(double cx, double cy, double r);
  void stroke();
  void fill(); // non-zero winding
  void fill_even_odd();
  void fill_and_stroke();
  void clip();     // intersect the clip with the path (non-zero) and end it
  void end_path(); // discard the path

  // --- text -----------------------------------------------------------------------------
  // Selects a font (parsed, from font_registry.h) or a name given to register_font.
  void set_font(std::shared_ptr<const TrueTypeFont> font, double size);
  void set_font(const QString& registered_name, double size);
  void set_horizontal_scaling(double percent); // Tz, 100 = normal
  void set_text_render_mode(TextRenderMode mode);
  // Draws the text with its baseline's left end at (x, y), one glyph per code point (glyph
  // 0 where the font lacks one). Outside begin_text/end_text it is its own text object.
  void draw_text(double x, double y, const QString& text);
  // Draws shaped glyphs with the current font and size, each at its own origin; a glyph
  // that lands where the previous one's advance leaves the pen shares its text run. The
  // ToUnicode map gives each glyph its text, so copying gives the characters in the order
  // of the glyphs' texts.
  void draw_glyphs(const std::vector<PlacedGlyph>& glyphs);
  // Groups several draw_text calls into one text object (BT ... ET). Between the two only
  // text, colour, opacity and text-state calls are allowed.
  void begin_text();
  void end_text();
  // Width of the text in points with the current font, size and scaling.
  double text_width(const QString& text) const;

  // --- images ---------------------------------------------------------------------------
  // Draws encoded image bytes (JPEG kept as it is, other formats decoded) or a QImage,
  // stretched into the rectangle with lower-left corner (x, y). The same bytes drawn twice
  // are written once. Throws MorvenaError when the bytes are not an image.
  void draw_image(const QByteArray& bytes, double x, double y, double w, double h);
  void draw_image(const QImage& image, double x, double y, double w, double h);

  // --- output ---------------------------------------------------------------------------
  // The content stream so far, closed (open text object ended, open saves restored).
  QByteArray content() const;
  // Builds the page's content stream and resources as objects of pdf (fonts subset and
  // embedded now). Use it to put the layer into a document without writing and parsing a
  // separate PDF. Throws MorvenaError/QpdfError.
  PageParts build_into(QPDF& pdf) const;
  // The page as a Form XObject of pdf (/BBox [0 0 W H], indirect), ready to be named in a
  // page's /XObject resources and drawn with "/Name Do" over or under its content.
  QPDFObjectHandle form_xobject(QPDF& pdf) const;
  // The whole one-page PDF: MediaBox [0 0 W H], compressed streams, object streams.
  // Throws QpdfError when qpdf fails, MorvenaError when a font cannot be subset.
  QByteArray to_pdf() const;

private:
  struct FontUse;
  struct ImageUse;
  struct State {
    FontUse* font = nullptr; // selected
    double size = 0;
    FontUse* emitted_font = nullptr; // what the stream's Tf currently says
    double emitted_size = 0;
    double h_scale = 100;
  };

  void op(const QByteArray& line);
  // Writes "Tf" when the stream's current font or size differs from the state's.
  void emit_font();
  void require_page_level(const char* what) const;
  void point_op(double x, double y, const char* opname);
  void paint(const char* opname);
  FontUse& use_font(const std::shared_ptr<const TrueTypeFont>& font);
  QByteArray opacity_state(char kind, double alpha);
  void place_image(std::shared_ptr<PreparedImage> image, const QByteArray& key, double x, double y,
                   double w, double h);

  double width_;
  double height_;
  QByteArray content_;
  bool marks_ = false;
  bool in_text_ = false;
  bool has_path_ = false;
  State state_;
  std::vector<State> saved_;
  std::shared_ptr<FontBook> book_;
  bool shared_book_ = false;
  std::vector<std::unique_ptr<FontUse>> fonts_;
  std::vector<std::unique_ptr<ImageUse>> images_;
  std::map<QByteArray, QByteArray> gstates_; // "ca 0.5" -> resource name
};

} // namespace pdfcanvas
