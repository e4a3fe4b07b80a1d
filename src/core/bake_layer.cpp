#include "core/bake_layer.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// The dictionary under `key` of `dict`, made a direct one owned by `dict`: an indirect
// dictionary may be shared with other pages, and a missing one is created.
QPDFObjectHandle own_subdictionary(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle sub = dict.getKey(key);
  if (!sub.isDictionary())
    sub = QPDFObjectHandle::newDictionary();
  else if (sub.isIndirect())
    sub = sub.shallowCopy();
  dict.replaceKey(key, sub);
  return sub;
}

} // namespace

void lay_over(QPDF& target, QPDFPageObjectHelper& page, QPDF& layer) {
  QPDFPageObjectHelper layer_page = QPDFPageDocumentHelper(layer).getAllPages().at(0);
  QPDFObjectHandle form = target.copyForeignObject(layer_page.getFormXObjectForPage(false));

  // getAttribute with copy_if_shared leaves the page with resources of its own.
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.getObjectHandle().replaceKey("/Resources", resources);
  }
  QPDFObjectHandle xobjects = own_subdictionary(resources, "/XObject");
  int suffix = 0;
  const std::string name = resources.getUniqueResourceName("/Fx", suffix);
  xobjects.replaceKey(name, form);

  page.addPageContents(QPDFObjectHandle::newStream(&target, "q\n"), true);
  page.addPageContents(QPDFObjectHandle::newStream(&target, "\nQ\n" + name + " Do\n"), false);
}
