// Laying an overlay layer over a page of the document being exported.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

// Draws page 0 of `layer` over `page` (a page of `target`): the page's content is wrapped in
// q ... Q, the layer page becomes a Form XObject of `target` named in the page's own
// /XObject resources (made private to the page first, so pages that shared resources do not
// see each other's layers), and a "Do" of it is appended. The layer is placed without
// scaling or offset: both pages are [0 0 W H]. `layer` must stay open until `target` has
// been written, as the copied objects read their data from it. Throws qpdf's exceptions.
void lay_over(QPDF& target, QPDFPageObjectHelper& page, QPDF& layer);
