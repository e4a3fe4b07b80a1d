// Small pages with images, written object by object in the test itself.
#pragma once

#include <QByteArray>
#include <QString>

namespace fixtures {

// A 200 × 200 page: a grey 8 × 8 background image over the whole page (/Bg), a red 4 × 4
// logo at [20, 20, 60, 50] top-left (/Logo), and the word "Text" in 24 pt Helvetica at
// (30, 80) PDF space, each image drawn in its own q … cm … Do … Q. `extra` is appended to
// the content stream; `logo_extra` adds raw entries to the logo's dictionary.
QByteArray image_page(const QString& extra = {}, const QString& logo_extra = {});

// The same page with the logo drawn first and the text, background last: "Bg" covers the
// text, so the text shows only once the background is sent back.
QByteArray covered_text_page();

// A PNG of w × h pixels, all of `rgb` (0xRRGGBB).
QByteArray png_bytes(int w, int h, unsigned rgb);

} // namespace fixtures
