// Certification signatures: the first signature of a document can certify it, saying which
// later changes its author allows (1: none; 2: filling the form and signing; 3: those and
// annotations). The level is written as /DocMDP in the catalogue's /Perms, pointing at the
// signature dictionary, whose /Reference carries the same /TransformParams.
//
// Any thread; works on qpdf documents owned by the caller.
#pragma once

#include <QByteArray>
#include <qpdf/QPDF.hh>

namespace signing {

// The /Reference entry of a certifying signature dictionary with permission `level` (1…3),
// as PDF source: "/Reference [<< /Type /SigRef … >>]".
QByteArray certification_reference(int level);

// The permission level the document's certification allows (1…3), or 0 when it is not
// certified. A certification whose /P is missing or out of range counts as 2, as readers
// treat it.
int certification_level(QPDF& pdf);

// Whether any signature field of the document holds a signature already.
bool has_signatures(QPDF& pdf);

} // namespace signing
