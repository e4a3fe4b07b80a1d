// Certification (DocMDP) and field locks (FieldMDP) of signatures: what a signature says may
// still change after it, and whether the changes found after it stay within that.
//
// Any thread; the handles are only read.
#pragma once

#include "core/signing/revision_changes.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>

class QPDF;

namespace signing {

// The permission of a certification signature: 1 no changes, 2 form filling and signing,
// 3 also annotations. Empty when `signature` (a signature dictionary) does not certify the
// document (no /DocMDP transform in its /Reference).
std::optional<int> certification_permission(QPDFObjectHandle signature);

// The certification of the document `doc` as its catalogue's /Perms /DocMDP names it (or,
// failing that, the first signature with a /DocMDP transform); empty when it is not
// certified.
std::optional<int> document_certification(QPDF& doc);

// The fields a signature locks: its /Reference FieldMDP transforms and the /Lock of its
// `field` (may be null). `all` is set when every field is locked; `excluded` then names the
// fields that are not.
struct FieldLocks {
  bool all = false;
  QStringList included;
  QStringList excluded;
  bool locks(const QString& field) const;
};
FieldLocks field_locks(QPDFObjectHandle signature, QPDFObjectHandle field);

// Whether `changes` (found after a signature) are within what a certification of
// permission `p` allows; the reason (technical English) when not.
bool within_certification(int p, const RevisionChanges& changes, QString* reason);

// Whether `changes` leave the fields `locks` locks alone; the reason when not.
bool within_locks(const FieldLocks& locks, const RevisionChanges& changes, QString* reason);

// Throws ArgumentError ("il documento è certificato senza modifiche consentite: non può
// essere firmato") when `doc` is certified with permission 1, before anything is written.
void refuse_signing_if_certified_without_changes(QPDF& doc);

} // namespace signing
