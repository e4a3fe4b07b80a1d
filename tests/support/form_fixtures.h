// Small interactive forms written in the test itself, object by object.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace fixtures {

// A PDF made of raw object bodies: object k (from 1) is bodies[k-1]; object 1 must be the
// catalogue. The cross-reference table is computed, so qpdf reads it without repair.
QByteArray pdf_from_objects(const QStringList& bodies);
// The same from bodies of raw bytes (binary stream data kept byte for byte).
QByteArray pdf_from_raw_objects(const QList<QByteArray>& bodies);

// One 612 x 792 page with a form whose fields are, in tree order: "name" (text, /DA 12 pt
// blue, /Rect [100 700 300 720]), "choice" (radio group of three widgets with the states
// a, b, c; value a), "agree" (check box with the on state "Ja"), "plain" (check box
// without /AP), "country" (combo box, /Opt [[(it) (Italia)] [(pl) (Polska)] (Other)]),
// "reset" (push button), "sig" (signature), "top.middle.leaf" (text two levels down),
// "notes" (read-only multi-line text, value "fixed").
QByteArray sample_form();

// One 612 x 792 page with an empty signature field "Witness" at [300 100 500 160], for the
// signing tests.
QByteArray form_with_witness();

// An overlay record of a new form field ("type" "field") of kind `ft` named `name` at
// `rect` ([x0, y0, x1, y1], points from the top-left), with the further keys of `extra`.
QVariantMap field(const QString& ft, const QString& name, QVariantList rect,
                  QVariantMap extra = {});

} // namespace fixtures
