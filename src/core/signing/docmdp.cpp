/*
 * Reads what signatures permit after signing and compares it with the changes found. Permissions
 * come from /DocMDP transforms, field locks from /FieldMDP transforms and the field's /Lock. The
 * two `within_` functions then test a `RevisionChanges` against them and give a reason on refusal.
 */
#include "core/signing/docmdp.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

namespace signing {

namespace {

// Anything but an array gives an empty list, so an /Include without /Fields locks nothing and an
// /Exclude without them locks every field.
QStringList names_of(QPDFObjectHandle array) {
  QStringList out;
  if (array.isArray())
    for (QPDFObjectHandle item : array.getArrayAsVector())
      if (item.isString())
        out.append(QString::fromStdString(item.getUTF8Value()));
  return out;
}

void add_lock(FieldLocks& out, QPDFObjectHandle params) {
  if (!params.isDictionary())
    return;
  QPDFObjectHandle action = params.getKey("/Action");
  const QStringList fields = names_of(params.getKey("/Fields"));
  if (action.isNameAndEquals("/All")) {
    out.all = true;
    out.excluded.clear();
  } else if (action.isNameAndEquals("/Include")) {
    out.included += fields;
  } else if (action.isNameAndEquals("/Exclude")) {
    // After /All the excluded list stays empty, so a later /Exclude cannot unlock fields.
    if (!out.all)
      out.excluded = fields;
    out.all = true;
  }
}

} // namespace

std::optional<int> certification_permission(QPDFObjectHandle signature) {
  if (!signature.isDictionary())
    return std::nullopt;
  QPDFObjectHandle refs = signature.getKey("/Reference");
  if (!refs.isArray())
    return std::nullopt;
  // The first /DocMDP entry decides; later ones are not read.
  for (QPDFObjectHandle r : refs.getArrayAsVector()) {
    if (!r.isDictionary() || !r.getKey("/TransformMethod").isNameAndEquals("/DocMDP"))
      continue;
    QPDFObjectHandle p = r.getKey("/TransformParams").getKey("/P");
    // Absent means 2; anything but 1 and 3 is read as 2 as well.
    if (p.isInteger() && (p.getIntValue() == 1 || p.getIntValue() == 3))
      return int(p.getIntValue());
    return 2;
  }
  return std::nullopt;
}

std::optional<int> document_certification(QPDF& doc) {
  QPDFObjectHandle perms = doc.getRoot().getKey("/Perms").getKey("/DocMDP");
  if (auto p = certification_permission(perms))
    return p;
  // Fallback when the catalogue gives no permission: the first certifying signature field wins.
  QPDFAcroFormDocumentHelper acroform(doc);
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields())
    if (field.getFieldType() == "/Sig")
      if (auto p = certification_permission(field.getValue()))
        return p;
  return std::nullopt;
}

bool FieldLocks::locks(const QString& field) const {
  // A name covers itself and its descendants: "Address" covers "Address.City" but not "Address2".
  // The added dot makes the difference.
  auto covers = [&](const QStringList& names) {
    for (const QString& n : names)
      if (field == n || field.startsWith(n + QLatin1Char('.')))
        return true;
    return false;
  };
  if (all)
    return !covers(excluded);
  return covers(included);
}

FieldLocks field_locks(QPDFObjectHandle signature, QPDFObjectHandle field) {
  FieldLocks out;
  if (signature.isDictionary()) {
    QPDFObjectHandle refs = signature.getKey("/Reference");
    if (refs.isArray())
      for (QPDFObjectHandle r : refs.getArrayAsVector())
        if (r.isDictionary() && r.getKey("/TransformMethod").isNameAndEquals("/FieldMDP"))
          add_lock(out, r.getKey("/TransformParams"));
  }
  if (field.isDictionary())
    add_lock(out, field.getKey("/Lock"));
  return out;
}

bool within_certification(int p, const RevisionChanges& changes, QString* reason) {
  // Permission 2 keeps this default. The comparison below relies on `ModificationLevel` being
  // ordered from lesser to greater changes.
  ModificationLevel allowed = ModificationLevel::form_filling;
  if (p == 1)
    allowed = ModificationLevel::signatures;
  else if (p == 3)
    allowed = ModificationLevel::annotations;
  if (changes.level > allowed) {
    if (reason)
      *reason = QStringLiteral("the certification (P=%1) does not allow changes of level %2")
                    .arg(p)
                    .arg(modification_level_name(changes.level));
    return false;
  }
  // Under permission 1 the level `signatures` passes the test above, so an added signature has to
  // be refused separately.
  if (p == 1 && changes.signatures_added) {
    if (reason)
      *reason = QStringLiteral("the certification (P=1) does not allow further signatures");
    return false;
  }
  return true;
}

bool within_locks(const FieldLocks& locks, const RevisionChanges& changes, QString* reason) {
  // Stops at the first locked field that changed, which is the one the reason names.
  for (const QString& name : changes.changed_fields)
    if (locks.locks(name)) {
      if (reason)
        *reason = QStringLiteral("the locked field %1 changed").arg(name);
      return false;
    }
  return true;
}

void refuse_signing_if_certified_without_changes(QPDF& doc) {
  // An empty optional never equals 1, so uncertified documents pass, as do permissions 2 and 3.
  if (document_certification(doc) == 1)
    throw ArgumentError(
        ::tr("il documento è certificato senza modifiche consentite: non può essere firmato"));
}

} // namespace signing
