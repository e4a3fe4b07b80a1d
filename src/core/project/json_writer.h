// A small JSON writer for files people may read: one space of indent per level and
// non-ASCII characters written as they are (UTF-8), not as escape sequences. Qt's own
// writer indents by four spaces, hence this one.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace json {

// An object whose keys keep the order they were added in (QVariantMap sorts them).
using OrderedObject = QList<std::pair<QString, QVariant>>;

// Appends the JSON text of `value` at nesting `level` (the indent of its closing bracket).
// Maps (QVariantMap, QVariantHash) become objects with sorted keys, lists become arrays,
// strings, booleans and numbers what they are (doubles in their shortest exact form, 12.0
// as 12), an invalid or null QVariant becomes null; NaN and infinities, which JSON cannot
// hold, become null too. Other types go through
// QJsonValue::fromVariant. Pure function, any thread.
void write_value(QString& out, const QVariant& value, int level);

// Appends an ordered object.
void write_object(QString& out, const OrderedObject& object, int level);

// The whole text of `object` as UTF-8, ending without a newline.
QByteArray to_indented_json(const OrderedObject& object);

// `text` as a JSON string literal: quotes, backslash and control characters escaped,
// everything else unchanged.
QString quote(const QString& text);

} // namespace json
