#include "core/signing/certification.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>

namespace signing {

QByteArray certification_reference(int level) {
  return "/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type "
         "/TransformParams /P " +
         QByteArray::number(level) + " /V /1.2 >> >>]";
}

int certification_level(QPDF& pdf) {
  QPDFObjectHandle docmdp = pdf.getRoot().getKey("/Perms").getKey("/DocMDP");
  if (!docmdp.isDictionary())
    return 0;
  QPDFObjectHandle refs = docmdp.getKey("/Reference");
  if (refs.isArray())
    for (QPDFObjectHandle ref : refs.getArrayAsVector()) {
      if (!ref.isDictionary() || !ref.getKey("/TransformMethod").isNameAndEquals("/DocMDP"))
        continue;
      QPDFObjectHandle p = ref.getKey("/TransformParams").getKey("/P");
      if (p.isInteger() && p.getIntValue() >= 1 && p.getIntValue() <= 3)
        return int(p.getIntValue());
    }
  return 2;
}

bool has_signatures(QPDF& pdf) {
  QPDFAcroFormDocumentHelper acroform(pdf);
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields())
    if (field.getFieldType() == "/Sig" && field.getValue().isDictionary())
      return true;
  return false;
}

} // namespace signing
