/*
 * Looks up a font by name in the resources of PDF pages and returns its decoded TrueType program.
 * The name loses its subset prefix first; then each page's own fonts are tried and, on request,
 * those of the Form XObjects reachable from it, before the next page. The first match with a
 * usable program ends the search. An exception from qpdf ends it too, with no result.
 */
#include "core/document/font_programs.h"

#include "core/document/qpdf_io.h"
#include "core/platform/log.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

namespace {

// A name keeps its leading slash. Any other type, such as a missing /BaseFont, gives empty text,
// which never contains the non-empty name sought.
QString object_text(QPDFObjectHandle obj) {
  if (obj.isName())
    return QString::fromStdString(obj.getName());
  if (obj.isString())
    return QString::fromStdString(obj.getUTF8Value());
  return {};
}

// The program of the first font in `fonts` (a /Font resource dictionary) named like `want`.
std::optional<QByteArray> program_in(QPDFObjectHandle fonts, const QString& want) {
  if (!fonts.isDictionary())
    return std::nullopt;
  for (auto& [key, font] : fonts.ditems()) {
    if (!font.isDictionary() || !object_text(font.getKey("/BaseFont")).contains(want))
      continue;
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    // A composite (Type0) font has its descriptor on the descendant CIDFont, not on itself.
    if (descendants.isArray() && descendants.getArrayNItems() > 0)
      descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
    if (!descriptor.isDictionary())
      continue;
    // A matching font without this stream doesn't end the search; a later entry may still qualify.
    QPDFObjectHandle file = descriptor.getKey("/FontFile2");
    if (!file.isStream())
      continue;
    std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_generalized);
    // The bytes are copied, so the result outlives both the qpdf buffer and the document.
    return QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                      static_cast<qsizetype>(data->getSize()));
  }
  return std::nullopt;
}

// The Form XObjects `resources` names, and theirs in turn, each once.
void collect_forms(QPDFObjectHandle resources, std::vector<QPDFObjectHandle>& forms,
                   std::set<QPDFObjGen>& seen, int depth) {
  if (depth > 16 || !resources.isDictionary())
    return;
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  if (!xobjects.isDictionary())
    return;
  for (auto& [key, xobject] : xobjects.ditems()) {
    // Marking the object before descending stops forms that refer to each other from recursing
    // forever.
    if (!xobject.isStream() || !xobject.isIndirect() || !seen.insert(xobject.getObjGen()).second)
      continue;
    QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
    if (!subtype.isName() || subtype.getName() != "/Form")
      continue;
    forms.push_back(xobject);
    collect_forms(xobject.getDict().getKey("/Resources"), forms, seen, depth + 1);
  }
}

} // namespace

std::optional<QByteArray> embedded_font_program(const std::vector<QPDFObjectHandle>& pages,
                                                const QString& font_name, bool with_forms) {
  const qsizetype plus = font_name.lastIndexOf(QLatin1Char('+'));
  const QString want = plus >= 0 ? font_name.mid(plus + 1) : font_name;
  // "ABCDEF+Arial" gives "Arial", but "ABCDEF+" leaves nothing, and an empty name would match
  // every font.
  if (want.isEmpty())
    return std::nullopt;
  try {
    for (QPDFObjectHandle page : pages) {
      QPDFObjectHandle resources = page.getKey("/Resources");
      if (auto found = program_in(resources.getKey("/Font"), want))
        return found;
      if (!with_forms)
        continue;
      std::vector<QPDFObjectHandle> forms;
      std::set<QPDFObjGen> seen;
      collect_forms(resources, forms, seen, 0);
      for (QPDFObjectHandle form : forms)
        if (auto found = program_in(form.getDict().getKey("/Resources").getKey("/Font"), want))
          return found;
    }
  } catch (...) {
    warn(QStringLiteral("estrazione font incorporato '%1' fallita").arg(want));
  }
  return std::nullopt;
}

std::optional<QByteArray> embedded_font_program_in(const QByteArray& pdf,
                                                   const QString& font_name) {
  try {
    const std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    return embedded_font_program(doc->getAllPages(), font_name, /*with_forms*/ true);
  } catch (...) {
    return std::nullopt;
  }
}
