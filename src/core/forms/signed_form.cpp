#include "core/forms/signed_form.h"

#include "core/forms/form_tree.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <qpdf/QPDF.hh>

namespace forms {

QString SignedForm::locked_by(const QString& field) const {
  for (const Lock& lock : locks)
    if (lock.fields.locks(field))
      return lock.signature_field;
  return {};
}

SignedForm signed_form_of(QPDF& pdf) {
  SignedForm out;
  for (QPDFObjectHandle field : terminal_fields(pdf)) {
    try {
      if (field_type(field) != QLatin1String("Sig"))
        continue;
      QPDFObjectHandle value = inherited(field, "/V");
      if (!value.isDictionary())
        continue; // an empty signature field locks nothing until it is signed
      ++out.signatures;
      signing::FieldLocks locks = signing::field_locks(value, field);
      if (locks.all || !locks.included.isEmpty())
        out.locks.push_back({full_name(field), std::move(locks)});
    } catch (const std::exception&) {
      // A signature field that cannot be read is left out, as the listing leaves it.
    }
  }
  // A certification is a signature: without one there is nothing to read.
  if (out.signatures > 0) {
    try {
      out.certification = signing::document_certification(pdf);
    } catch (const std::exception&) {
      out.certification.reset(); // an unreadable certification is no certification
    }
  }
  return out;
}

void refuse_forbidden_fill(const SignedForm& form, const QStringList& names) {
  if (form.certification == 1)
    throw ArgumentError(
        ::tr("il documento è certificato senza modifiche consentite: non può essere compilato"));
  for (const QString& name : names)
    if (const QString by = form.locked_by(name); !by.isEmpty())
      throw ArgumentError(fill(
          ::tr("il campo '{}' è bloccato dalla firma '{}': non può essere compilato"), {name, by}));
}

} // namespace forms
