#include "core/document/font_sharing.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <set>
#include <string>

namespace {

// Whether two objects are the same content: scalars by value, arrays and dictionaries
// element by element, streams by dictionary and raw data; indirect references followed (an
// object is compared with itself only once, and depth is bounded).
bool same(QPDFObjectHandle a, QPDFObjectHandle b, int depth,
          std::set<std::pair<QPDFObjGen, QPDFObjGen>>& seen) {
  if (depth > 12)
    return false;
  if (a.isIndirect() && b.isIndirect()) {
    if (a.getObjGen() == b.getObjGen())
      return true;
    if (!seen.insert({a.getObjGen(), b.getObjGen()}).second)
      return true;
  }
  if (a.getTypeCode() != b.getTypeCode())
    return false;
  if (a.isStream()) {
    if (!same(a.getDict(), b.getDict(), depth + 1, seen))
      return false;
    const std::shared_ptr<Buffer> da = a.getRawStreamData(), db = b.getRawStreamData();
    return da->getSize() == db->getSize() &&
           std::equal(da->getBuffer(), da->getBuffer() + da->getSize(), db->getBuffer());
  }
  if (a.isDictionary()) {
    const std::set<std::string> ka = a.getKeys(), kb = b.getKeys();
    if (ka != kb)
      return false;
    for (const std::string& k : ka)
      if (k != "/Length" && !same(a.getKey(k), b.getKey(k), depth + 1, seen))
        return false;
    return true;
  }
  if (a.isArray()) {
    const int n = a.getArrayNItems();
    if (n != b.getArrayNItems())
      return false;
    for (int i = 0; i < n; ++i)
      if (!same(a.getArrayItem(i), b.getArrayItem(i), depth + 1, seen))
        return false;
    return true;
  }
  return a.unparse() == b.unparse();
}

std::string base_font(QPDFObjectHandle font) {
  QPDFObjectHandle name = font.getKey("/BaseFont");
  return name.isName() ? name.getName() : std::string();
}

} // namespace

void share_fonts_of_page(QPDF& pdf, QPDFObjectHandle page) {
  QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
  if (!resources.isDictionary())
    return;
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (!fonts.isDictionary())
    return;
  // Only fonts whose names the rewritten page uses are looked for on the other pages.
  std::map<std::string, std::vector<QPDFObjectHandle>> wanted;
  for (auto& [key, font] : fonts.ditems())
    if (font.isIndirect() && font.isDictionary())
      wanted[base_font(font)];
  if (wanted.empty())
    return;
  std::set<QPDFObjGen> known;
  for (QPDFObjectHandle other : pdf.getAllPages()) {
    if (other.getObjGen() == page.getObjGen())
      continue;
    QPDFObjectHandle r = QPDFPageObjectHelper(other).getAttribute("/Resources", false);
    QPDFObjectHandle f = r.isDictionary() ? r.getKey("/Font") : QPDFObjectHandle::newNull();
    if (!f.isDictionary())
      continue;
    for (auto& [key, font] : f.ditems()) {
      if (!font.isIndirect() || !font.isDictionary() || !known.insert(font.getObjGen()).second)
        continue;
      const auto it = wanted.find(base_font(font));
      if (it != wanted.end())
        it->second.push_back(font);
    }
  }
  bool replaced = false;
  QPDFObjectHandle copy = fonts.shallowCopy();
  for (auto& [key, font] : fonts.ditems()) {
    if (!font.isIndirect() || !font.isDictionary())
      continue;
    for (QPDFObjectHandle candidate : wanted[base_font(font)]) {
      std::set<std::pair<QPDFObjGen, QPDFObjGen>> seen;
      if (same(font, candidate, 0, seen)) {
        copy.replaceKey(key, candidate);
        replaced = true;
        break;
      }
    }
  }
  if (!replaced)
    return;
  // The page's own resources (the fonts dictionary may be shared with nothing else now, but
  // is written anew so that no other holder of it changes).
  QPDFObjectHandle own = resources.shallowCopy();
  own.replaceKey("/Font", copy);
  page.replaceKey("/Resources", own);
}
