// Readable gtest output for records: QVariant, maps and lists are printed as JSON.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <ostream>

// Prints test values as compact JSON when they convert to an object or array; the map and list
// overloads wrap their argument in a QVariant to reach this one.
inline void PrintTo(const QVariant& v, std::ostream* os) {
  const QJsonValue j = QJsonValue::fromVariant(v);
  // QJsonDocument holds only an object or array, so scalars fall through to toString(): the number
  // 5 and the string "5" both print as 5.
  if (j.isObject())
    *os << QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact).toStdString();
  else if (j.isArray())
    *os << QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact).toStdString();
  else
    *os << v.toString().toStdString();
}
inline void PrintTo(const QVariantMap& m, std::ostream* os) { PrintTo(QVariant(m), os); }
inline void PrintTo(const QVariantList& l, std::ostream* os) { PrintTo(QVariant(l), os); }
// Quotes keep an empty string visible as "".
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
