/*
 * Decides whether a page's font writes in columns by opening the bytes with qpdf and walking the
 * page's resource tree. The public function finds the page, in_fonts searches its fonts and,
 * recursively, those of its form XObjects, and vertical_encoding judges a font whose name matches.
 * An exception on the way ends as false.
 */
#include "core/text/vertical_text.h"

#include "core/document/qpdf_io.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace text_edit {
namespace {

bool vertical_encoding(QPDFObjectHandle encoding) {
  if (encoding.isName()) {
    // The size test keeps name.size() - 2 from wrapping around; "/Identity-V" passes,
    // "/Identity-H" does not.
    const std::string name = encoding.getName();
    return name.size() > 2 && name.compare(name.size() - 2, 2, "-V") == 0;
  }
  if (encoding.isStream()) {
    QPDFObjectHandle mode = encoding.getDict().getKey("/WMode");
    return mode.isInteger() && mode.getIntValue() == 1;
  }
  return false;
}

bool in_fonts(QPDFObjectHandle resources, const std::string& name, int depth) {
  // Forms can name each other in a cycle, so depth bounds the recursion: the page is 0, a form in
  // it 1.
  if (!resources.isDictionary() || depth > 4)
    return false;
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (fonts.isDictionary())
    for (auto& [key, font] : fonts.ditems())
      if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0") &&
          font.getKey("/BaseFont").isNameAndEquals(name) &&
          vertical_encoding(font.getKey("/Encoding")))
        return true;
  // Text drawn inside the page's forms.
  QPDFObjectHandle forms = resources.getKey("/XObject");
  if (forms.isDictionary())
    for (auto& [key, form] : forms.ditems())
      if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form") &&
          in_fonts(form.getDict().getKey("/Resources"), name, depth + 1))
        return true;
  return false;
}

} // namespace

bool font_writes_vertically(const QByteArray& pdf, int page_index, const QString& base_font) {
  if (base_font.isEmpty())
    return false;
  try {
    const std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    const std::vector<QPDFObjectHandle>& pages = doc->getAllPages();
    if (page_index < 0 || size_t(page_index) >= pages.size())
      return false;
    // qpdf names keep their leading slash; getAttribute also finds resources inherited from the
    // page tree.
    return in_fonts(
        QPDFPageObjectHelper(pages[size_t(page_index)]).getAttribute("/Resources", false),
        "/" + base_font.toStdString(), 0);
  } catch (...) {
    return false;
  }
}

} // namespace text_edit
