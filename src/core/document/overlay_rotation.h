// Overlay records follow their page when it is turned.
#pragma once

#include <QVariantList>

// Turns overlay records in place after their page was turned clockwise by `degrees`;
// `W` and `H` are the page's width and height after the turn. Only 90 and 270 change
// anything: a point (x, y) goes to (W − y, x) for 90 and to (y, H − x) for 270. Each
// record's "rect" gets both corners mapped and re-ordered to [min x, min y, max x, max y];
// every point of its "strokes" is mapped; a form field record ("type" "field") turns its
// "rotation" (0, 90, 180, 270 counter-clockwise, as /MK /R) back by the turn, so that its
// text runs along it as before. Text, sizes and colours are untouched.
void rotate_items(QVariantList& records, int degrees, double W, double H);
