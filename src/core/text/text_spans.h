// Spans: the text objects of a page as PDFium's text page reports them, cut into visual rows,
// with the text that is not really visible left out, and the span under a point.
//
// A span is one whole PDFium text object (usually a word or a line, as the producing program
// wrote it). Geometry in Span is in page points from the top-left corner, y downwards, except
// `origin` and `object_origin`, which stay in PDFium's y-up page space because they identify
// the object again when it is replaced. Every function here expects the caller to hold
// PDFIUM_LOCK and the page to belong to a document opened only for this lookup or edit: the
// visibility filter changes the page (invisible copies removed, re-inserted objects moved to
// the end of the page's object list).
#pragma once

#include "core/render/pdfium_api.h"
#include "core/text/font_class.h"
#include "core/text/pdfium_edit_support.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>
#include <vector>

namespace text_edit {

struct Span {
  QString text;
  double size = 0; // font size PDFium reports for the first character
  QString font;    // catalogue key nearest to the stored name
  QString rawfont; // stored name, possibly with its subset prefix; empty when unknown
  FontFacts facts; // the real font: its program's names, class, weight and slant
  std::array<double, 3> color{0, 0, 0}; // fill colour of the first character, 0–1
  QPointF origin;                       // first character of the row (or object), PDFium space
  QPointF object_origin; // first character of the object, PDFium space: the object's identity
  QRectF bbox;           // union of the glyph boxes, top-left space
  double baseline = 0;   // H − origin y
  FPDF_PAGEOBJECT object = nullptr; // transient: the text object itself
  bool ghost = false;               // transient: found invisible by the filter
};

// Every row of every text object of the page, objects in order of their first character,
// rows whose text is blank left out. Never throws; an unreadable text page gives no spans.
QList<Span> page_spans_all(FPDF_PAGE page, double height);
// The spans that are really visible: first those too small to test (in input order), then
// the tested ones that are neither blank in the picture nor invisible copies of others. A page
// that cannot be drawn leaves the spans unfiltered. See the .cpp for the tests made. When
// `picture` is given it receives the page's grey render at 1 px/pt as the page stands on return,
// or nullopt when that render is not at hand. With `shortcut`, a page of which
// spans_surely_visible holds is not drawn at all: the result is the same.
QList<Span> drop_invisible(FPDF_PAGE page, double height, const QList<Span>& spans,
                           std::optional<GreyImage>* picture = nullptr, bool shortcut = true);
// Whether the picture test could only keep every one of `spans` (rows of this page), so that
// drawing the page can be skipped: only opaque unclipped filled text in a dark colour and a
// real font program, no other objects, no annotations; every row has two letters or digits at
// 6 points or more, lies wholly on the page and overlaps no row of another object.
bool spans_surely_visible(FPDF_PAGE page, const QList<Span>& spans);
// Both of the above.
QList<Span> page_spans(FPDF_PAGE page, double height);

// How a text object lies on the page: unit vectors along its baseline (u) and towards its top
// (v), and the scale its matrix applies to the font size. Upright with scale 1 when the matrix
// cannot be read.
struct TextDirection {
  double ux = 1, uy = 0, vx = 0, vy = 1;
  double scale = 1;
};
TextDirection text_direction(FPDF_PAGEOBJECT object);

// The visible text object under (x, y) (top-left points), as a whole-object span (its
// `origin` and `object_origin` are the object's first character), or nullopt when there is no
// visible text there.
std::optional<Span> span_at(FPDF_PAGE page, double height, double x, double y);

// Of `objects` (text objects of the page that start at one point), the index of the first
// that shows: painting it in a contrasting colour changes the picture inside `box` (top-left
// points). 0 when none does or the page cannot be drawn. The objects' fill colours change:
// give it a page loaded only for this test.
int first_showing(FPDF_PAGE page, const std::vector<FPDF_PAGEOBJECT>& objects, const QRectF& box);

// Span record of a lookup: text, size, font, rawfont, color [r,g,b], origin [x,y] (PDFium
// space), baseline [x, H − y], bbox [x0,y0,x1,y1]; and the real font: font_family and
// font_style (the embedded program's names, empty without one), font_class ("serif", "sans",
// "mono", "script"; the catalogue key `font` follows it), font_bold, font_italic and
// font_reusable (an embedded program new text can be written in).
QVariantMap span_record(const Span& span);
// Record of one page row: text, size, font, rawfont, color, origin, obj_origin, baseline
// (one number), bbox, and the real font's keys as span_record has them.
QVariantMap page_span_record(const Span& span);
// The fields a replacement needs, read back from a span record (missing keys stay zero).
Span span_from_record(const QVariantMap& record);

} // namespace text_edit
