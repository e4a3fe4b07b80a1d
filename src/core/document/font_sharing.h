// A page rewritten on its own one-page copy comes back with copies of the fonts it shared
// with the rest of the document; left alone, every edit would add the page's fonts again.
// The copies that are the same as a font the document already has (same dictionary, same
// descriptor, same program, byte for byte) are pointed back at that font.
#pragma once

#include <qpdf/QPDF.hh>

// Points the /Font resources of `page` (a page of `pdf`) that equal a font named by another
// page's resources at that font. Throws qpdf's exceptions.
void share_fonts_of_page(QPDF& pdf, QPDFObjectHandle page);
