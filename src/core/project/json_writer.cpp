/*
 * Turns an ordered list of key and value pairs into indented JSON text. `write_object`,
 * `write_list` and `write_value` call one another down the tree, each passing `level + 1` to its
 * children and appending to the same string. Pairs in an OrderedObject keep their order, while
 * maps and hashes are sorted by key, so equal data gives equal text. Types that `write_value` does
 * not list go through QJsonValue.
 */
#include "core/project/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

namespace json {

namespace {

// One space per level: {"a": [1]} puts "a" after one space, 1 after two, and the closing bracket
// after one again.
void indent(QString& out, int level) {
  out += QLatin1Char('\n');
  out += QString(level, QLatin1Char(' '));
}

QString number(double d) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(d))
    return QStringLiteral("null");
  // Shortest text that reads back as the same double. Integral values carry no ".0":
  // Qt's reader returns them as integers either way, so writing them bare keeps a saved,
  // reopened and saved again file identical.
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

void write_json_value(QString& out, const QJsonValue& v, int level);

void write_list(QString& out, const QVariantList& list, int level) {
  // Empty lists stay on one line instead of holding a blank one.
  if (list.isEmpty()) {
    out += QStringLiteral("[]");
    return;
  }
  out += QLatin1Char('[');
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (i)
      out += QLatin1Char(',');
    indent(out, level + 1);
    write_value(out, list.at(i), level + 1);
  }
  indent(out, level);
  out += QLatin1Char(']');
}

// A template so that QVariantMap and QVariantHash share it. A hash has no fixed order of its own,
// so the sort is what keeps its output stable.
template <typename Map> void write_map(QString& out, const Map& map, int level) {
  QStringList keys = map.keys();
  keys.sort();
  OrderedObject ordered;
  ordered.reserve(keys.size());
  for (const QString& k : keys)
    ordered.append({k, map.value(k)});
  write_object(out, ordered, level);
}

void write_json_value(QString& out, const QJsonValue& v, int level) {
  switch (v.type()) {
  case QJsonValue::Bool:
    out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    break;
  case QJsonValue::Double:
    // The variant holds either an integer or a double, and `write_value` handles both itself, so
    // the call cannot come back here.
    write_value(out, v.toVariant(), level);
    break;
  case QJsonValue::String:
    out += quote(v.toString());
    break;
  case QJsonValue::Array:
    write_list(out, v.toArray().toVariantList(), level);
    break;
  case QJsonValue::Object:
    write_map(out, v.toObject().toVariantMap(), level);
    break;
  // Null and undefined values both end here.
  default:
    out += QStringLiteral("null");
    break;
  }
}

} // namespace

// Escapes what JSON requires and leaves other characters as they are, non-ASCII included. It works
// on UTF-16 units, so the two halves of a surrogate pair pass through in order.
QString quote(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
    case '"':
      out += QStringLiteral("\\\"");
      break;
    case '\\':
      out += QStringLiteral("\\\\");
      break;
    case '\n':
      out += QStringLiteral("\\n");
      break;
    case '\r':
      out += QStringLiteral("\\r");
      break;
    case '\t':
      out += QStringLiteral("\\t");
      break;
    case '\b':
      out += QStringLiteral("\\b");
      break;
    case '\f':
      out += QStringLiteral("\\f");
      break;
    default:
      if (u < 0x20)
        out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

void write_object(QString& out, const OrderedObject& object, int level) {
  if (object.isEmpty()) {
    out += QStringLiteral("{}");
    return;
  }
  out += QLatin1Char('{');
  for (qsizetype i = 0; i < object.size(); ++i) {
    if (i)
      out += QLatin1Char(',');
    indent(out, level + 1);
    out += quote(object.at(i).first);
    out += QStringLiteral(": ");
    write_value(out, object.at(i).second, level + 1);
  }
  indent(out, level);
  out += QLatin1Char('}');
}

void write_value(QString& out, const QVariant& value, int level) {
  if (!value.isValid() || value.isNull()) {
    // A null QString is still a string: "" rather than null.
    if (value.metaType().id() == QMetaType::QString)
      out += QStringLiteral("\"\"");
    else
      out += QStringLiteral("null");
    return;
  }
  switch (value.metaType().id()) {
  case QMetaType::QVariantMap:
    write_map(out, value.toMap(), level);
    return;
  case QMetaType::QVariantHash:
    write_map(out, value.toHash(), level);
    return;
  case QMetaType::QVariantList:
    write_list(out, value.toList(), level);
    return;
  // Copied into a QVariantList because `write_list` takes no other kind.
  case QMetaType::QStringList: {
    QVariantList list;
    for (const QString& s : value.toStringList())
      list.append(s);
    write_list(out, list, level);
    return;
  }
  case QMetaType::QString:
    out += quote(value.toString());
    return;
  case QMetaType::Bool:
    out += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return;
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Char:
  case QMetaType::SChar:
    out += QString::number(value.toLongLong());
    return;
  // Kept apart from the signed types, as a value above the signed 64-bit maximum would turn
  // negative: 18446744073709551615 would come out as -1.
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
  case QMetaType::UChar:
    out += QString::number(value.toULongLong());
    return;
  case QMetaType::Double:
  // A float is widened first, so 0.1f is written with the digits of its double value,
  // 0.10000000149011612.
  case QMetaType::Float:
    out += number(value.toDouble());
    return;
  default:
    // For a type with no case above; one that QJsonValue cannot represent either is written as
    // null.
    write_json_value(out, QJsonValue::fromVariant(value), level);
  }
}

// The text ends at the closing brace, with no newline after it.
QByteArray to_indented_json(const OrderedObject& object) {
  QString out;
  write_object(out, object, 0);
  return out.toUtf8();
}

} // namespace json
