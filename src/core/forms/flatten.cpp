/*
 * Turns interactive form widgets into ordinary page content. The entry point opens a private copy
 * of the bytes and hands each page to a per-page pass, which finds every widget's appearance
 * stream, computes where it must land, registers it as an XObject of the page and collects the
 * drawing commands. The pass changes the page's content and its annotation list only once its loop
 * is over. One set of form fonts is shared by the pages, so it is embedded after the last of them
 * and before the document is written.
 */
#include "core/forms/flatten.h"
#include "core/document/page_tree.h"

#include "core/document/qpdf_io.h"
#include "core/export/pdfcanvas/pdf_format.h"
#include "core/forms/field_appearance.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>

namespace forms {
namespace {

using pdfcanvas::pdf_number;

constexpr int ANNOT_HIDDEN = 2;

// True only when `a` is an array of exactly `n` finite numbers; `out` is complete only in that
// case.
bool numbers(QPDFObjectHandle a, size_t n, double* out) {
  if (!a.isArray() || size_t(a.getArrayNItems()) != n)
    return false;
  for (size_t i = 0; i < n; ++i) {
    QPDFObjectHandle v = a.getArrayItem(int(i));
    if (!v.isNumber() || !std::isfinite(v.getNumericValue()))
      return false;
    out[i] = v.getNumericValue();
  }
  return true;
}

// The matrix that maps the appearance's transformed /BBox onto the widget's /Rect.
std::array<double, 6> placement(QPDFObjectHandle appearance, const double rect[4]) {
  QPDFObjectHandle dict = appearance.getDict();
  double bb[4] = {0, 0, 1, 1};
  numbers(dict.getKey("/BBox"), 4, bb);
  double m[6] = {1, 0, 0, 1, 0, 0};
  numbers(dict.getKey("/Matrix"), 6, m);
  // The four corners are transformed one by one because a turned /Matrix swaps the sides. For
  // /BBox [0 0 100 20] and /Matrix [0 1 -1 0 20 0], the transformed box is 20 wide and 100 high.
  double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
  for (auto [x, y] : {std::pair{bb[0], bb[1]}, {bb[2], bb[1]}, {bb[0], bb[3]}, {bb[2], bb[3]}}) {
    const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
    bx0 = std::min(bx0, tx), bx1 = std::max(bx1, tx);
    by0 = std::min(by0, ty), by1 = std::max(by1, ty);
  }
  const double rx0 = std::min(rect[0], rect[2]), rx1 = std::max(rect[0], rect[2]);
  const double ry0 = std::min(rect[1], rect[3]), ry1 = std::max(rect[1], rect[3]);
  // Continuing that example, a /Rect of [50 300 90 400] gives sx = 40/20 = 2, sy = 100/100 = 1 and
  // an offset of (50, 300). A box with no extent keeps scale 1, which avoids a division by zero.
  const double sx = bx1 > bx0 ? (rx1 - rx0) / (bx1 - bx0) : 1;
  const double sy = by1 > by0 ? (ry1 - ry0) / (by1 - by0) : 1;
  // /Matrix is left out of the result because the Do operator applies it itself; including it here
  // would turn the appearance twice.
  return {sx, 0, 0, sy, rx0 - bx0 * sx, ry0 - by0 * sy};
}

// The widget's normal appearance stream, or a null handle.
QPDFObjectHandle normal_appearance(QPDFObjectHandle widget) {
  QPDFObjectHandle ap = widget.getKey("/AP");
  if (!ap.isDictionary())
    return {};
  QPDFObjectHandle n = ap.getKey("/N");
  if (n.isStream())
    return n;
  if (n.isDictionary()) {
    // Check boxes and radio buttons keep one stream per state under /N. A state without a stream,
    // often /Off, yields the null handle, and the caller then draws nothing.
    QPDFObjectHandle as = widget.getKey("/AS");
    if (as.isName() && n.getKey(as.getName()).isStream())
      return n.getKey(as.getName());
  }
  return {};
}

// A dictionary entry of the page's resources, made when missing.
QPDFObjectHandle xobjects_of(QPDFObjectHandle page) {
  QPDFObjectHandle res = page.getKey("/Resources");
  if (!res.isDictionary()) {
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    res = page.getKey("/Resources");
  }
  QPDFObjectHandle xo = res.getKey("/XObject");
  if (!xo.isDictionary()) {
    res.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    xo = res.getKey("/XObject");
  }
  return xo;
}

// Sorts the annotations into three outcomes: kept as they are, drawn into the page, or dropped.
void flatten_page(QPDF& pdf, QPDFPageObjectHelper helper, QStringList* warnings, FormFonts& fonts) {
  QPDFObjectHandle page = helper.getObjectHandle();
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray())
    return;
  QPDFObjectHandle kept = QPDFObjectHandle::newArray();
  QByteArray commands;
  int counter = 0;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (!annot.isDictionary() || !annot.getKey("/Subtype").isName() ||
        annot.getKey("/Subtype").getName() != "/Widget") {
      kept.appendItem(annot);
      continue;
    }
    try {
      // This must come before the lookup of the normal appearance below, which reads the /AP drawn
      // here. A widget with a /Parent is refreshed through it, since the field's value may sit
      // there.
      if (!annot.getKey("/AP").isDictionary()) {
        QPDFObjectHandle parent = annot.getKey("/Parent");
        refresh_appearance(pdf, parent.isDictionary() ? parent : annot, fonts);
      }
      QPDFObjectHandle appearance = normal_appearance(annot);
      QPDFObjectHandle f = annot.getKey("/F");
      const bool hidden = f.isInteger() && (f.getIntValue() & ANNOT_HIDDEN);
      // Skipping here adds the widget neither to `kept` nor to `commands`, so it disappears from
      // the page.
      if (!appearance.isInitialized() || hidden)
        continue;
      double rect[4];
      if (!numbers(annot.getKey("/Rect"), 4, rect))
        throw MorvenaError(tr("/Rect illeggibile"));
      const std::array<double, 6> m = placement(appearance, rect);
      QByteArray line = "q";
      for (double v : m)
        line += ' ' + pdf_number(v);
      QPDFObjectHandle xo = xobjects_of(page);
      std::string name;
      // The counter restarts on each page while the resources may already hold such names, so
      // taken ones are passed over; replacing one would change what existing content draws.
      do
        name = "/MvFlat" + std::to_string(++counter);
      while (xo.hasKey(name));
      if (!appearance.isIndirect())
        appearance = pdf.makeIndirectObject(appearance);
      write_unfiltered_if_empty(appearance);
      xo.replaceKey(name, appearance);
      // Appended as the last step of the try block, so a widget that failed earlier stays an
      // annotation and is not drawn as well.
      commands += line + " cm " + QByteArray::fromStdString(name) + " Do Q\n";
    } catch (const std::exception&) {
      const QString message = QStringLiteral("widget non appiattibile: lasciato com'e'");
      warn(message);
      if (warnings)
        warnings->append(message);
      kept.appendItem(annot);
    }
  }
  if (!commands.isEmpty()) {
    // The page's own content may leave its graphics state changed (a transformation not
    // restored): it is enclosed in q ... Q so that the appearances land on their rectangles.
    helper.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    // The leading Q closes the q put in front of the page's content, and its newline keeps it
    // apart from that content's last token.
    helper.addPageContents(
        QPDFObjectHandle::newStream(&pdf, "\nQ\nq\n" + commands.toStdString() + "Q\n"), false);
  }
  if (kept.getArrayNItems() > 0)
    page.replaceKey("/Annots", kept);
  else
    page.removeKey("/Annots");
}

} // namespace

QByteArray flatten_fields(const QByteArray& data, QStringList* warnings, const QString& password) {
  std::unique_ptr<QPDF> pdf = open_qpdf(data, password);
  QByteArray out;
  qpdf_guard([&] {
    mend_page_counts(*pdf); // what is written counts its pages right for every reader
    FormFonts fonts;        // appearances drawn here share their fonts' subsets
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages())
      flatten_page(*pdf, page, warnings, fonts);
    embed_form_fonts(fonts);
    pdf->getRoot().removeKey("/AcroForm");
    out = write_qpdf(*pdf);
  });
  return out;
}

} // namespace forms
