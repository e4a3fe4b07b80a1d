// What the revisions appended after a signature changed, judged by what a reader shows, and
// classified by the levels validators report:
//   none          nothing but the bytes of the signature itself (or nothing at all)
//   signatures    further signatures (their field, widget, appearance and signature
//                 dictionary, or an empty signature field signed), document timestamps,
//                 validation data (/DSS), the XMP metadata stream, the document information,
//                 /Extensions and /Perms, the form's /Fields and /SigFlags growing by those
//                 fields and a page's /Annots by their widgets
//   form_filling  values and appearances of existing fields that are not signature fields
//   annotations   annotations other than widgets added, changed or removed
//   other         anything else (content, resources, pages, page order, optional content, a
//                 new /Root, an object freed, given a newer generation or pointed at another
//                 body inside the signed bytes, a new field that is not a signature field…)
//
// The comparison follows what a reader resolves, not where bytes lie: the trailer's /Root and
// /Info must stay the objects they were; every object of the signed revision must keep its
// generation and may not be freed, nor pointed at another body inside the signed bytes; arrays
// are compared in order. A dictionary is a signature field only as a terminal field reached
// from /AcroForm /Fields with /FT /Sig and a /Widget annotation — anything else carrying
// /FT /Sig is `other`. A new signature widget and an empty signature field may only gain an
// appearance together with a signature that verifies.
//
// Any thread; each call owns its qpdf documents.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <qpdf/QPDFObjGen.hh>

class QPDF;

namespace signing {

enum class ModificationLevel { none, signatures, form_filling, annotations, other };

// "none", "signatures", "form_filling", "annotations", "other".
QString modification_level_name(ModificationLevel level);

struct RevisionChanges {
  ModificationLevel level = ModificationLevel::none;
  // For `other`: the first change found that no level allows (technical English, for the
  // record's detail; e.g. "object 12 changed").
  QString reason;
  // A signature (not a document timestamp) was made in a later revision.
  bool signatures_added = false;
  // Full names of the non-signature fields whose value or appearance changed.
  QStringList changed_fields;
};

// What the objects written after the first `signed_end` bytes of `data` changed in the
// document of those bytes. `whole` is `data` already opened with qpdf; `verified_signatures`
// are the signature dictionaries of `whole` whose digest and CMS signature verify, with the
// end of the bytes each one signed (a visible signature widget added later must hold one of
// them that signed more than `signed_end` bytes). `other` when the signed part cannot be read
// as a PDF of its own.
RevisionChanges changes_after(QPDF& whole, const QByteArray& data, qsizetype signed_end,
                              const std::map<QPDFObjGen, qsizetype>& verified_signatures);

} // namespace signing
