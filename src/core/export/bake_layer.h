// Laying an overlay layer over a page of the document being exported.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QByteArray>
#include <map>

// Image XObjects already laid by earlier layers of one export, by content. The same
// signature stamped on every page is then written once instead of once per page.
class SharedImages {
public:
  // Replaces every image of the form's /XObject resources (and its /SMask) that equals one
  // seen before with that one, and remembers the others. Throws qpdf's exceptions.
  void share(QPDFObjectHandle form);

private:
  QPDFObjectHandle canonical(QPDFObjectHandle image);
  std::map<QByteArray, QPDFObjectHandle> seen_;
};

// Draws page 0 of `layer` over `page` (a page of `target`): the page's content is wrapped in
// q ... Q, the layer page becomes a Form XObject of `target` named in the page's own
// /XObject resources (made private to the page first, so pages that shared resources do not
// see each other's layers), and a "Do" of it is appended. The layer is placed without
// scaling or offset: both pages are [0 0 W H]. `layer` must stay open until `target` has
// been written, as the copied objects read their data from it. Images equal to ones laid
// before go through `images`. Returns lay_form's answer.
// Throws qpdf's exceptions.
bool lay_over(QPDF& target, QPDFPageObjectHelper& page, QPDF& layer, SharedImages& images);

// Draws `form`, a Form XObject of `target`, on `page` without scaling, its origin at
// (x0, y0): over the content (which is first wrapped in q ... Q) or, with `under`, before it
// in a q ... Q of its own. Content that ends inside a text object or with graphics states
// it never restored is closed first (ET, the missing Q, q enough for the Q it has too many),
// so that the layer draws in the page's own state whatever the content left open. The form
// is named in the page's own /XObject resources, made private to the page first. Returns
// false when the content could not be read whole: its ending is then unknown, and only the
// text object it most likely left open is closed (the layer may not show). Throws qpdf's
// exceptions.
bool lay_form(QPDF& target, QPDFPageObjectHelper& page, QPDFObjectHandle form, bool under = false,
              double x0 = 0, double y0 = 0);
