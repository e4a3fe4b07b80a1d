// A PDF without its form: every widget's appearance drawn into its page, the widget
// annotations and /Root/AcroForm removed.
//
// Any thread: works on a private qpdf copy of the bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace forms {

// The document with every widget annotation drawn into its page (the appearance its /AS
// names; a text or choice widget without an appearance gets one drawn from its value
// first). A hidden widget or one without a normal appearance is dropped; other annotations
// (links, notes) stay. A widget that cannot be drawn is left as an annotation and its
// warning ("widget non appiattibile: lasciato com'e'") is logged and appended to
// `warnings` (when given); /AcroForm is removed all the same. The output is not encrypted.
// Throws PasswordError when the bytes need a password that was not given or is wrong,
// QpdfError when qpdf cannot read or write them.
QByteArray flatten_fields(const QByteArray& data, QStringList* warnings = nullptr,
                          const QString& password = {});

} // namespace forms
