#include "core/document/page_excerpt.h"

#include "core/document/decode_budget.h"
#include "core/document/normalize.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <vector>

namespace {

// `object` of another document as an object of `out`: indirect objects through qpdf's foreign
// copy (each copied once, shared with the pages copied before), direct containers item by
// item, scalars as they are.
QPDFObjectHandle copy_into(QPDF& out, QPDFObjectHandle object, int depth = 0) {
  if (object.isIndirect())
    return out.copyForeignObject(object);
  if (depth > 32)
    return QPDFObjectHandle::newNull();
  if (object.isArray()) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle item : object.aitems())
      array.appendItem(copy_into(out, item, depth + 1));
    return array;
  }
  if (object.isDictionary() && !object.isStream()) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : object.ditems())
      dict.replaceKey(key, copy_into(out, value, depth + 1));
    return dict;
  }
  return object.shallowCopy();
}

// The entries of the form dictionary that change how a widget shows where no field is filled
// in: whether readers draw the appearances anew, and with which resources and defaults.
constexpr const char* FORM_DRAWING_KEYS[] = {"/NeedAppearances", "/DR", "/DA", "/Q"};

} // namespace

PageExcerptSource::PageExcerptSource(const QString& path, const QString& password)
    : pdf_(open_qpdf_file(path, password)) {
  qpdf_guard([&] { count_ = static_cast<int>(pdf_->getAllPages().size()); });
}

PageExcerptSource::~PageExcerptSource() = default;

int PageExcerptSource::page_count() const { return count_; }

QByteArray PageExcerptSource::excerpt(int first, int last) {
  if (!pdf_)
    throw MorvenaError(tr("documento chiuso"));
  if (first < 0 || last < first || last >= count_)
    throw ArgumentError(
        fill(tr("pagine {}…{} fuori intervallo (1…{})"),
             {QString::number(first + 1), QString::number(last + 1), QString::number(count_)}));
  // The excerpt goes to PDFium, which takes a page's content whole: a page that decodes past
  // the budget is refused before anything of it is read.
  std::optional<int> past_budget;
  qpdf_guard([&] {
    const std::vector<QPDFObjectHandle>& pages = pdf_->getAllPages();
    for (int i = first; i <= last && !past_budget; ++i)
      if (page_decodes_past(pages.at(static_cast<size_t>(i))))
        past_budget = i;
  });
  if (past_budget)
    throw MorvenaError(page_budget_message(*past_budget));
  QPDF out;
  qpdf_guard([&] {
    const std::vector<QPDFObjectHandle>& pages = pdf_->getAllPages();
    out.emptyPDF();
    for (int i = first; i <= last; ++i)
      out.addPage(pages.at(static_cast<size_t>(i)), false);
    // Normalized in the excerpt, not in the source: a new stream in a document makes qpdf
    // resolve all of its objects first, which in a long source costs more than the rest.
    for (QPDFObjectHandle page : out.getAllPages())
      normalize_page(out, page);
    QPDFObjectHandle root = pdf_->getRoot();
    if (QPDFObjectHandle layers = root.getKey("/OCProperties"); layers.isDictionary())
      out.getRoot().replaceKey("/OCProperties", copy_into(out, layers));
    if (QPDFObjectHandle form = root.getKey("/AcroForm"); form.isDictionary()) {
      QPDFObjectHandle drawing = QPDFObjectHandle::newDictionary();
      drawing.replaceKey("/Fields", QPDFObjectHandle::newArray());
      for (const char* key : FORM_DRAWING_KEYS)
        if (form.hasKey(key))
          drawing.replaceKey(key, copy_into(out, form.getKey(key)));
      out.getRoot().replaceKey("/AcroForm", drawing);
    }
  });
  return write_qpdf(out);
}
