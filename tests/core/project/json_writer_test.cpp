// The indented JSON writer: exact layout for the shapes project.json uses, escapes, and
// values JSON cannot hold; whatever it writes, Qt's reader parses back to the same data.
#include "core/project/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Renders from depth 0, so the expected strings show one space of indent for each level of
// nesting.
QString text_of(const QVariant& v) {
  QString out;
  json::write_value(out, v, 0);
  return out;
}

TEST(JsonWriter, ScalarsAndEscapes) {
  struct Case {
    QVariant value;
    const char* json;
  } cases[] = {
      {QVariant(), "null"},
      {QVariant::fromValue(nullptr), "null"},
      {true, "true"},
      {42, "42"},
      {qlonglong(-7), "-7"},
      {12.0, "12"},
      {0.0784, "0.0784"},
      {1e21, "1e+21"},
      {std::nan(""), "null"},
      {HUGE_VAL, "null"},
      {QString(), "\"\""},
      {QString::fromUtf8("è \"q\" \\ / \n\t\r\b\f \x01 \x1f ✓"),
       "\"è \\\"q\\\" \\\\ / \\n\\t\\r\\b\\f \\u0001 \\u001f ✓\""},
      {QStringList{"a", "b"}, "[\n \"a\",\n \"b\"\n]"},
      {QVariantList{}, "[]"},
      {QVariantMap{}, "{}"},
      {QVariantMap{{"b", 1}, {"a", QVariantList{QVariantMap{}}}},
       "{\n \"a\": [\n  {}\n ],\n \"b\": 1\n}"},
  };
  // A whole double loses its fraction (12.0 gives 12), NaN and infinity become null, and accents
  // and the forward slash stay as they are. The map given as b, a comes out as a, b because
  // QVariantMap sorts its keys.
  for (const Case& c : cases)
    EXPECT_EQ(text_of(c.value), QString::fromUtf8(c.json)) << c.json;
}

TEST(JsonWriter, OrderedObjectKeepsKeyOrderAndParsesBack) {
  const json::OrderedObject obj{
      {"z", QVariantMap{{"k", QVariantList{1, 2.5, "x"}}}},
      {"a", QString::fromUtf8("città")},
      {"m", QVariantHash{{"h", false}}},
  };
  const QByteArray bytes = json::to_indented_json(obj);
  // The keys were given as z, a, m; sorting would put a first, so bytes that begin with z show
  // that the given order is kept. Parsing back cannot show this, since lookups go by key.
  EXPECT_TRUE(bytes.startsWith("{\n \"z\": {\n  \"k\": [\n   1,\n   2.5,\n   \"x\"\n  ]\n },"));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  ASSERT_EQ(err.error, QJsonParseError::NoError) << bytes.toStdString();
  EXPECT_EQ(doc.object().value("a").toString(), QString::fromUtf8("città"));
  EXPECT_EQ(doc.object().value("z").toObject().value("k").toArray().at(1).toDouble(), 2.5);
  // The default is true, so a missing or non-boolean value fails here instead of passing for
  // false.
  EXPECT_FALSE(doc.object().value("m").toObject().value("h").toBool(true));
}

} // namespace
