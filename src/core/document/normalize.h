// Page normalization: every page that enters the working copy is rewritten to carry no
// /Rotate and the page box [0 0 w h], so that page coordinates (flipped) are the editor's.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <utility>

// A number as written into content streams: four decimals, then trailing zeros and a
// trailing point removed (1 → "1", 0.5 → "0.5"). A negative zero keeps its sign ("-0").
QString format_number(double value);

// The page's effective box: CropBox when it is a readable rectangle, else MediaBox (else
// US Letter). Origin is the lower-left corner, width and height are non-negative.
struct PageBox {
  double x0 = 0;
  double y0 = 0;
  double width = 612;
  double height = 792;
};
PageBox effective_box(QPDFObjectHandle page);

// The matrix [a b c d e f] that maps a page turned by `rotation` (0, 90, 180, 270) with box
// `box` onto an unturned page of origin (0, 0); (x, y) → (a·x + c·y + e, b·x + d·y + f).
struct PageMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
PageMatrix normalization_matrix(int rotation, const PageBox& box);

// The change of coordinates a normalization applied to a page: the turn (0, 90, 180, 270)
// and the matrix from the old page space to the new.
struct PageTurn {
  int rotation = 0;
  PageMatrix matrix;
};

// Normalizes one page of `pdf` in place: wraps its content in "q … cm\n" / "\nQ" when it was
// turned or offset, sets /MediaBox [0 0 w h], drops the other boxes and /Rotate, and maps
// its annotations: /Rect through the matrix; on a turned page, each appearance stream gets
// the turn in its /Matrix (so that it draws upright in the new /Rect, as it looked on the
// turned page) and a widget's /MK /R is turned back by the same angle. Annotations that
// do not turn with their page (NoRotate) keep their appearance. Odd /Rotate values and
// annotations without a readable /Rect are logged with warn and skipped. Returns the change
// of coordinates, or nothing when the page was already normalized; destinations pointing
// at the page are left to transform_destinations. Throws what qpdf throws for a broken page.
std::optional<PageTurn> normalize_page(QPDF& pdf, QPDFObjectHandle page);

// The width and height normalize_page gives the page, read without changing it: the
// effective box turned by /Rotate, each side as the new /MediaBox writes it. Attributes the
// page inherits are looked up in the page tree, so the document need not have had them
// pushed down. Never logs.
std::pair<double, double> normalized_size(QPDFObjectHandle page);
// When normalize_page only moves the page's origin — no turn (inherited /Rotate included) and
// the effective box inside the media box — the lower-left corner of the effective box, which
// becomes (0, 0); nothing when it turns the page, the boxes cannot be read or the crop box
// reaches outside the media box. Never logs.
std::optional<std::pair<double, double>> normalization_offset(QPDFObjectHandle page);

// Moves into their pages' new coordinates the destinations that point at pages normalized
// with `turns` (by page object): /XYZ points, /FitR rectangles, /FitH, /FitV, /FitBH and
// /FitBV coordinates (swapped kinds on a quarter turn), wherever they are written: outline
// items, named destinations (name tree and /Dests), link annotations and their GoTo
// actions, the open action. Each destination array is moved once. Throws QpdfError.
void transform_destinations(QPDF& pdf, const std::map<QPDFObjGen, PageTurn>& turns);

// A PDF number object for `value`: an integer when it is whole, else a real printed with
// format_number.
QPDFObjectHandle pdf_number(double value);
