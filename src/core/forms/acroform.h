// Reading and filling the document's own interactive form (AcroForm), on bytes.
//
// Both functions open a private qpdf copy of the bytes; they never touch a working copy or
// PDFium. Any thread (the log is the only shared state).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace forms {

// How a fill writes a document that carries digital signatures. Either way a document
// certified with no changes allowed, and a field a signature locks, are refused
// (signed_form.h) before anything is written.
enum class SignedFill {
  // The values as one revision appended to the untouched bytes, so that every signature
  // stays intact (a form filled after them). An encrypted document, or one whose last
  // cross-reference section cannot be found, is still rewritten.
  append,
  // The whole document written again, as an unsigned one is (its signatures no longer
  // verify; the caller says so).
  rewrite,
};

// The form field entries of the document, one map per terminal field in the order of the
// field tree: "name" (full name), "page" (0-based page of the first widget, -1 when not
// found), "rect" (4 doubles in PDF space, or a null QVariant), "readonly", "widgets" (a
// list of {"page", "rect", "on"}), "type" ("text", "radio", "checkbox", "choice",
// "other"), "value" (a string; a bool for check boxes), "multiline" (text only), "options"
// (radio: the on state of each widget; choice: the displayed texts of /Opt), "on_state"
// (check boxes). Push buttons and fields without a name are not listed. A document
// without /AcroForm or /Fields gives an empty list. A field that cannot be read is logged
// ("campo AcroForm illeggibile: saltato") and left out.
// Throws PasswordError when the bytes need a password that was not given or is wrong,
// QpdfError when qpdf cannot open them.
QVariantList list_fields(const QByteArray& data, const QString& password = {});

// The document with the values written: full name -> value. Text and choice fields take a
// string (/V as a PDF text string, appearance regenerated); check boxes a bool or a state
// name; radio groups the state to select (the other widgets switch off). Names that are not
// fields are ignored. A field that cannot be filled is logged ("impossibile compilare il
// campo '{}'") and the others are still written. /NeedAppearances is set true only when a
// field is left without an appearance of ours (a filled one we could not draw, a button
// without the appearance of its state, or — when the document already asked for it — an
// untouched one; text fields without one are then drawn from their value), and the log
// names those fields; otherwise it is removed, so that readers show what was drawn. The
// output is never encrypted.
// A document with signatures is written as `mode` says; appended, the fields that were not
// given a value are left exactly as signed, /NeedAppearances too unless every field ends up
// drawn, and the page tree is not mended. Nothing to change gives `data` itself.
// Throws MorvenaError "il documento non contiene un modulo AcroForm" when there is no
// /AcroForm, ArgumentError when the signatures forbid the fill, PasswordError and QpdfError
// as list_fields.
QByteArray fill_fields(const QByteArray& data, const QVariantMap& values,
                       const QString& password = {}, SignedFill mode = SignedFill::append);

// fill_fields with the values `values_for` gives after a look at the document's form field
// entries (as list_fields lists them): the bytes are parsed once for both. `values_for` may
// throw to write nothing. Throws as fill_fields (the no-form error before `values_for` is
// asked), and what `values_for` throws.
QByteArray
fill_fields_checked(const QByteArray& data,
                    const std::function<QVariantMap(const QVariantList& fields)>& values_for,
                    const QString& password = {}, SignedFill mode = SignedFill::append);

// The error text of fill_fields for a document without a form.
QString no_form_message();

} // namespace forms
