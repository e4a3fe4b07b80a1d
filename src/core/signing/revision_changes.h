// What the revisions appended after a signature changed. A later revision that only adds
// another signature (its field, widget, appearance and signature dictionary), a document
// timestamp or validation data (/DSS), or touches the document information, leaves what
// was signed as it was; any other change of an object that existed when the signature was
// made (content, pages, annotations, form values outside a signing) does not.
//
// The comparison follows what a reader resolves, not where bytes lie: the trailer's /Root and
// /Info must stay the objects they were; every object of the signed revision must keep its
// generation and may not be freed, nor pointed at another body inside the signed bytes; arrays
// are compared in order, and only a page's /Annots and the form's /Fields may grow, by the
// widgets and fields of signature fields (terminal fields reached from /AcroForm /Fields with
// /FT /Sig and a /Widget annotation — anything else carrying /FT /Sig is a change). A new
// signature widget and an empty signature field may only gain an appearance together with
// the signature itself.
//
// Any thread; each call owns its qpdf documents.
#pragma once

#include <QByteArray>
#include <map>
#include <qpdf/QPDFObjGen.hh>

class QPDF;

namespace signing {

// Whether the objects written after the first `signed_end` bytes of `data` leave the
// document of those bytes unchanged. `whole` is `data` already opened with qpdf;
// `verified_signatures` are the signature dictionaries of `whole` whose digest and CMS
// signature verify, with the end of the bytes each one signed (a visible signature widget
// added later must hold one of them that signed more than `signed_end` bytes). False
// when the signed part cannot be read as a PDF of its own.
bool only_signing_changes_after(QPDF& whole, const QByteArray& data, qsizetype signed_end,
                                const std::map<QPDFObjGen, qsizetype>& verified_signatures);

} // namespace signing
