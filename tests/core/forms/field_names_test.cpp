// New fields exported into a document that has a form of its own: a name the document
// already uses is renamed, the export says so, and both fields fill by their names, as
// pypdf reads them back.
#include "../export/bake_test_util.h"
#include "core/forms/acroform.h"
#include "core/forms/new_fields.h"
#include "support/form_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using baketest::list;
using fixtures::field;

namespace {

// pypdf's get_fields(): name -> /V as text (names with their slash).
QJsonObject pypdf_values(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("/usr/bin/python3",
          {"-c",
           "import sys, json, pypdf\nr = pypdf.PdfReader(sys.argv[1])\n"
           "print(json.dumps({k: str(v.get('/V')) for k, v in (r.get_fields() or {}).items()}))\n",
           path});
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << "python3-pypdf (tools/deps.txt) is needed: "
                             << p.readAllStandardError().constData();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList names_of(const QVariantList& fields) {
  QStringList out;
  for (const QVariant& f : fields)
    out << f.toMap().value("name").toString();
  return out;
}

QString type_of(const QVariantList& fields, const QString& name) {
  for (const QVariant& f : fields)
    if (f.toMap().value("name").toString() == name)
      return f.toMap().value("type").toString();
  return {};
}

// Adds the records to page 1 of `source` and exports it with its form kept.
QByteArray export_onto(const QByteArray& source, const QVariantList& records,
                       QStringList* warnings) {
  PdfDocument doc;
  doc.open_bytes(source);
  doc.set_page_items(0, records);
  return bake_bytes(doc, AssetMap(), true, warnings);
}

// The two fields of one name fill apart afterwards: the document's by its own name, the new
// one by the name it was given; pypdf reads both values back.
void expect_both_fill(const QByteArray& exported, const QString& own, const QString& own_type,
                      const QString& renamed, const QString& renamed_type) {
  const QVariantList fields = forms::list_fields(exported);
  ASSERT_EQ(names_of(fields).count(own), 1);
  ASSERT_EQ(names_of(fields).count(renamed), 1);
  EXPECT_EQ(type_of(fields, own), own_type);
  EXPECT_EQ(type_of(fields, renamed), renamed_type);
  auto value_for = [](const QString& type) -> QVariant {
    return type == "checkbox" ? QVariant(true) : QVariant(QStringLiteral("Mario"));
  };
  const QByteArray filled = forms::fill_fields(
      exported, {{own, value_for(own_type)}, {renamed, value_for(renamed_type)}});
  const QJsonObject read = pypdf_values(filled);
  for (const auto& [name, type] : {std::pair(own, own_type), std::pair(renamed, renamed_type)}) {
    SCOPED_TRACE(name.toStdString());
    if (type == "checkbox")
      EXPECT_TRUE(read[name].toString().startsWith("/") && read[name].toString() != "/Off")
          << read[name].toString().toStdString();
    else
      EXPECT_EQ(read[name].toString(), "Mario");
  }
}

} // namespace

TEST(FieldNames, DocumentNamesAndParentsAreTakenAndGroupsShareTheirName) {
  QStringList renamed;
  const QStringList names = forms::unique_field_names(
      {field("text", "name", {}), field("radio", "top", {}), field("check", "x", {}),
       field("radio", "top", {}), field("text", "top.middle", {}), field("radio", "x", {})},
      &renamed, forms::names_with_parents({"name", "top.middle.leaf"}));
  // "top" and "top.middle" are parents of the document's "top.middle.leaf"; the radio group
  // "top" keeps one name for both its buttons; the group "x" may not share the check box's.
  EXPECT_EQ(names, QStringList({"name_1", "top_1", "x", "top_1", "top.middle_1", "x_1"}));
  EXPECT_EQ(renamed.size(), 4);
  EXPECT_EQ(renamed.first(), "campo 'name' duplicato: rinominato in 'name_1'");
}

TEST(FieldNames, NewFieldNamedLikeTheDocumentsOwnIsRenamedAndBothFill) {
  QStringList warnings;
  const QByteArray out = export_onto(fixtures::sample_form(),
                                     {field("check", "name", list({20, 20, 36, 36})),
                                      field("text", "agree", list({20, 60, 200, 80}))},
                                     &warnings);
  EXPECT_TRUE(warnings.contains("campo 'name' duplicato: rinominato in 'name_1'"))
      << warnings.join("; ").toStdString();
  EXPECT_TRUE(warnings.contains("campo 'agree' duplicato: rinominato in 'agree_1'"));
  expect_both_fill(out, "name", "text", "name_1", "checkbox");
  expect_both_fill(out, "agree", "checkbox", "agree_1", "text");
  // Filling the document's text field by its name no longer meets a check box of that name.
  const QVariantList after = forms::list_fields(forms::fill_fields(out, {{"name", "Mario"}}));
  for (const QVariant& f : after)
    if (f.toMap().value("name") == "name")
      EXPECT_EQ(f.toMap().value("value").toString(), "Mario");
}

TEST(FieldNames, CorpusPdflatexFormKeepsItsNameField) {
  const QString dir = fixtures::corpus_dir();
  if (dir.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QByteArray src = fixtures::read_file(dir + "/forms/pdflatex-forms.pdf");
  const QVariantList before = forms::list_fields(src);
  ASSERT_EQ(names_of(before).count("Name"), 1);
  const QString own_type = type_of(before, "Name");
  QStringList warnings;
  const QByteArray out =
      export_onto(src, {field("check", "Name", list({20, 20, 36, 36}))}, &warnings);
  EXPECT_TRUE(warnings.contains("campo 'Name' duplicato: rinominato in 'Name_1'"))
      << warnings.join("; ").toStdString();
  expect_both_fill(out, "Name", own_type, "Name_1", "checkbox");
}
