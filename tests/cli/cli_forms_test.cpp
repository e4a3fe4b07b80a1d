// morvena-cli fields and fill.
#include "core/forms/acroform.h"
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {

// Lists the fields of the given PDF bytes afresh and returns the first entry with that name. A
// name that is not there gives an empty map, so its "value" is an invalid QVariant and a
// comparison with an expected text fails instead of crashing.
QVariantMap field(const QByteArray& pdf, const QString& name) {
  for (const QVariant& f : forms::list_fields(pdf))
    if (f.toMap()["name"] == name)
      return f.toMap();
  return {};
}

TEST(CliForms, FieldsPrintsTheListingAsJson) {
  QTemporaryDir dir;
  const QString in = dir.filePath("form.pdf");
  fixtures::write_file(in, fixtures::sample_form());
  const CliRun r = fixtures::run_cli({"fields", in});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Both sides are compared as parsed arrays, so spacing and key order in the printed JSON do not
  // matter.
  EXPECT_EQ(QJsonDocument::fromJson(r.out).array(),
            QJsonArray::fromVariantList(forms::list_fields(fixtures::sample_form())));
  fixtures::write_file(dir.filePath("blank.pdf"), fixtures::blank_pdf());
  // Compared as text, because fromJson would also turn unreadable output into an empty array.
  EXPECT_EQ(fixtures::run_cli({"fields", dir.filePath("blank.pdf")}).out.trimmed(), "[]");
}

TEST(CliForms, FillWritesSetPairsAndJsonValues) {
  QTemporaryDir dir;
  const QString in = dir.filePath("form.pdf"), out = dir.filePath("out.pdf"),
                out2 = dir.filePath("out2.pdf"), values = dir.filePath("v.json");
  fixtures::write_file(in, fixtures::sample_form());
  // The first --set is followed by two pairs and the second by one, so both ways of passing
  // several values are covered in one run.
  CliRun r = fixtures::run_cli(
      {"fill", in, "-o", out, "--set", "name=Łódź", "choice=c", "--set", "agree=true"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray filled = fixtures::read_file(out);
  EXPECT_EQ(field(filled, "name")["value"], "Łódź");
  EXPECT_EQ(field(filled, "choice")["value"], "c");
  // The text "true" given on the command line has to come back as a boolean.
  EXPECT_EQ(field(filled, "agree")["value"], true);

  fixtures::write_file(values, R"({"agree": false, "country": "Italia", "top.middle.leaf": "x"})");
  // The input here is the output of the first fill, so this run also shows that a filled file can
  // be filled again.
  r = fixtures::run_cli({"fill", out, "--values", values, "-o", out2});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray again = fixtures::read_file(out2);
  EXPECT_EQ(field(again, "agree")["value"], false);
  EXPECT_EQ(field(again, "country")["value"], "Italia");
  // The JSON does not mention this field, so its value from the first run must survive.
  EXPECT_EQ(field(again, "name")["value"], "Łódź");
}

TEST(CliForms, FailuresWriteNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("form.pdf"), blank = dir.filePath("blank.pdf"),
                out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::sample_form());
  fixtures::write_file(blank, fixtures::blank_pdf());
  // One refused command line: its exit code and a fragment stderr must contain. Code 1 goes with a
  // file, field or value that is refused, code 2 with a command line that lacks something.
  struct Case {
    QStringList args;
    int code;
    const char* err;
  } cases[] = {
      {{"fill", in, "-o", out, "--set", "nmae=x"}, 1, "nmae"},
      {{"fill", in, "-o", out, "--set", "choice=z"}, 1, "choice"},
      {{"fill", in, "-o", out, "--set", "agree=maybe"}, 1, "agree"},
      // A character no installed font draws: the value is refused, naming field and character.
      {{"fill", in, "-o", out, "--set", "name=x" + QString::fromUcs4(U"\U0010FFFD")},
       1,
       "'name' non è stato compilato: nessun font installato disegna U+10FFFD"},
      {{"fill", blank, "-o", out, "--set", "a=b"},
       1,
       "il documento non contiene un modulo AcroForm"},
      {{"fill", in, "-o", out}, 2, "--set"},
      {{"fill", in, "--set", "name=x"}, 2, "-o"},
      {{"fields"}, 2, "expected"},
      {{"fields", dir.filePath("missing.pdf")}, 1, "file inesistente"},
  };
  for (const Case& c : cases) {
    const CliRun r = fixtures::run_cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    // The cases share one output path and nothing removes it, so a file left by one case also
    // fails the cases after it.
    EXPECT_FALSE(QFile::exists(out));
  }
}

} // namespace
