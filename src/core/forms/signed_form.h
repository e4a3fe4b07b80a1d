// What the digital signatures of a document allow a fill of its form to change: a document
// certified with no changes allowed takes no value at all, and a field that a signature locks
// (its field lock, or the lock its signature field carries) keeps the value it was signed with.
//
// Any thread; the QPDF must be used by one thread at a time. Nothing here writes.
#pragma once

#include "core/signing/docmdp.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QPDF;

namespace forms {

struct SignedForm {
  // The signature fields that hold a signature (document timestamps included).
  int signatures = 0;
  // The permission of the document's certification, when it is certified.
  std::optional<int> certification;
  struct Lock {
    QString signature_field; // full name of the signed field whose signature locks
    signing::FieldLocks fields;
  };
  std::vector<Lock> locks;

  // The full name of the first signature field that locks `field`; empty when none does.
  QString locked_by(const QString& field) const;
};

// Reads the signatures of `pdf`'s form and its certification. Damaged parts count as absent.
SignedForm signed_form_of(QPDF& pdf);

// Throws ArgumentError, before anything is changed, when `form` forbids filling the fields
// named in `names`: "il documento è certificato senza modifiche consentite: non può essere
// compilato" for a certification with permission 1 (whatever the names), "il campo '{}' è
// bloccato dalla firma '{}': non può essere compilato" for a locked field.
void refuse_forbidden_fill(const SignedForm& form, const QStringList& names);

} // namespace forms
