/*
 * Builds the reference entry of a certifying signature and detects documents that are already
 * signed.
 */
#include "core/signing/certification.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>

namespace signing {

QByteArray certification_reference(int level) {
  return "/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type "
         "/TransformParams /P " +
         QByteArray::number(level) + " /V /1.2 >> >>]";
}

bool has_signatures(QPDF& pdf) {
  QPDFAcroFormDocumentHelper acroform(pdf);
  // A signature field without a dictionary as its value is still unsigned and does not count.
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields())
    if (field.getFieldType() == "/Sig" && field.getValue().isDictionary())
      return true;
  return false;
}

} // namespace signing
