// Drawing one overlay record onto a layer canvas, with the geometry the editor paints.
#pragma once

#include "core/export/pdfcanvas/canvas.h"
#include "core/project/asset_map.h"

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

namespace bake {

// What the drawing of one page needs besides the record.
struct PageContext {
  int page_number = 1;    // 1-based, for warnings
  double page_height = 0; // H of the flip y' = H - y
  const AssetMap* assets = nullptr;
  QStringList* warnings = nullptr; // truncated text and missing images are appended here
  // Assets other than JPEG decoded once per bake, by name (a signature on every page is
  // decoded once, not once per page). Optional.
  QHash<QString, QImage>* decoded = nullptr;
};

// Draws the record on the canvas (origin bottom-left, as the canvas wants). "textbox",
// "combtext", "stamp", "ink", "highlight" and "image" draw; any other type is an ArgumentError.
// The caller brackets the call with save/restore of the canvas state. Throws MorvenaError
// (ArgumentError for an unknown type, a missing or malformed key, a text that is not a
// text, a comb pitch that is not positive) when the record cannot be drawn; what it
// drew before the failure stays on the canvas.
void draw_record(pdfcanvas::Canvas& canvas, const QVariantMap& record, const PageContext& page);

// Whether the record lies wholly outside a page of `width` × `height` points (top-down
// coordinates, as records have them): its rectangle, or for ink the box of its points widened
// by half the pen, shares not even an edge with the page. False when the record has no
// readable extent (drawing it then reports what is wrong). Never throws.
bool outside_page(const QVariantMap& record, double width, double height);

} // namespace bake
