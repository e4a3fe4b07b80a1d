// New form fields written into a PDF: one widget annotation per field record, with its own
// appearance streams, and the /Root/AcroForm that declares them.
//
// Text and choice fields are drawn by the appearance writer of the document's own form
// (field_appearance.h), so alignment, comb cells and text outside WinAnsi behave the same
// in new fields; the marks of check boxes and radio buttons are drawn as paths (a radio
// button is round), their /MK /CA naming ZapfDingbats' check mark and dot for readers that
// draw a field anew; push buttons with Helvetica (not embedded). /NeedAppearances is not set:
// readers show the appearances drawn here (the document's own setting is left as it was). Buttons
// only ever reset the form or print: no script, no submission.
//
// Any thread; the QPDF must be used by one thread at a time.
#pragma once

#include "core/export/pdfcanvas/font_book.h"

#include <qpdf/QPDF.hh>

#include <QMap>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace forms {

// Writes the field records (0-based page index -> records of that page, keys as the
// overlay record of type "field") into `pdf`; the caller saves. Records with one name are
// one field: radio buttons of one name become one group (across pages too), any other
// repeated name, and any name a field of the document already has, is renamed
// (unique_field_names). A record's `rotation` (0, 90, 180, 270, counter-clockwise; set when
// its page is turned) becomes /MK /R, and its appearances are drawn along the turn. The
// records themselves are not changed.
// Returns the warnings: each renaming, a page index outside the document skips that page's
// records, and
// a record that cannot be written (a rectangle without area or with numbers that are not
// finite, a colour without three components, ...) is left out; the others are written.
// No records: nothing is changed.
// Throws MorvenaError "tipo di campo sconosciuto: 'x'" before anything is written when a
// record's `ft` is not one of FIELD_TYPES; QpdfError for qpdf's own failures.
// With a `book` (one the caller draws the document's other text with), the values' fonts
// are its subsets and the caller runs its embed_all after this; without one, they are
// embedded here.
QStringList add_fields(QPDF& pdf, const QMap<int, QVariantList>& fields_per_page,
                       std::shared_ptr<pdfcanvas::FontBook> book = nullptr);

} // namespace forms
