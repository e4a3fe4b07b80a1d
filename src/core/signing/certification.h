// Writing certification signatures: the first signature of a document can certify it, saying
// which later changes its author allows (1: none; 2: filling the form and signing; 3: those and
// annotations). The level is written as /DocMDP in the catalogue's /Perms, pointing at the
// signature dictionary, whose /Reference carries the same /TransformParams. Reading it back is
// core/signing/docmdp.h's.
//
// Any thread; works on qpdf documents owned by the caller.
#pragma once

#include <QByteArray>
#include <qpdf/QPDF.hh>

namespace signing {

// The /Reference entry of a certifying signature dictionary with permission `level` (1…3),
// as PDF source: "/Reference [<< /Type /SigRef … >>]".
QByteArray certification_reference(int level);

// Whether any signature field of the document holds a signature already.
bool has_signatures(QPDF& pdf);

} // namespace signing
