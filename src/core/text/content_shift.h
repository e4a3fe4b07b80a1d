// Moving the content below an edited text when the text needs more (or less) height.
//
// Objects below the edit move only as far down as the first white band of the rendered page
// that is tall enough to take the shift, so that added lines eat the empty space before the
// next table instead of pushing the whole rest of the page down. The band is measured on the
// page's pixels, not on object bounds, so invisible layers cannot bridge a gap. A vector path
// that crosses the band's edge is split by its subpaths (producers often draw all the rules of
// a table as one path): the part above moves, the part below stays.
//
// Works on a page of a document opened only for the edit; the caller holds PDFIUM_LOCK and
// regenerates and saves the page afterwards.
#pragma once

#include "core/render/pdfium_api.h"

#include <limits>
#include <optional>

namespace text_edit {

// Moves every object whose top (top-left y) is at or below `threshold` — and above the white
// band when one is found — by `delta` points downwards (negative: upwards). With `find_band`
// false no band is searched. Returns the lowest bottom (top-left y) the moved objects reach,
// or nullopt when nothing moved or |delta| < 0.5. Throws MorvenaError with the translated
// "no room" message, before moving anything, when growing content would leave the page.
//
// With a column [left, right] (page points), only objects whose horizontal extent overlaps it
// move, and the white band is looked for within it: content beside the edited text, in
// another column, never moves. When an object that would move also reaches over content
// beside it that would not (a figure spanning both columns), the shift is refused with a
// translated MorvenaError before anything moves.
std::optional<double> shift_below(FPDF_PAGE page, double height, double threshold, double delta,
                                  bool find_band = true,
                                  double left = -std::numeric_limits<double>::infinity(),
                                  double right = std::numeric_limits<double>::infinity());

} // namespace text_edit
