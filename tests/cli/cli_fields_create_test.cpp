// morvena-cli stamp writing field records as real fields, and morvena-cli flatten.
#include "core/document/qpdf_io.h"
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

// Goes through the two directions of form handling: stamp turns overlay records into form fields,
// and flatten takes a form out of a PDF. Results are read back with the core's own field listing
// and, for flatten, also through qpdf. Each test then makes the command fail and checks that a
// fresh output path stays empty, since the path of the first run already holds a file.
TEST(CliFieldsCreate, StampWritesFieldRecordsAsRealFields) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf"),
                overlays = dir.filePath("o.json");
  fixtures::write_file(in, fixtures::blank_pdf(300, 200, 1));
  // The keys are page numbers counted from 1. The second record has no value, so a field may be
  // created without one.
  fixtures::write_file(overlays, R"({"1": [
      {"type": "field", "ft": "text", "name": "nome", "rect": [10, 10, 150, 32], "value": "Eva"},
      {"type": "field", "ft": "check", "name": "ok", "rect": [10, 40, 26, 56]}]})");
  const CliRun r = fixtures::run_cli({"stamp", in, "--overlays", overlays, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QVariantList fields = forms::list_fields(fixtures::read_file(out));
  ASSERT_EQ(fields.size(), 2);
  EXPECT_EQ(fields[0].toMap().value("name").toString(), "nome");
  EXPECT_EQ(fields[0].toMap().value("value").toString(), "Eva");
  // The listing has its own type names: a record written as check is read back as checkbox.
  EXPECT_EQ(fields[1].toMap().value("type").toString(), "checkbox");

  // The same overlays file is overwritten with a record of an unknown field type, so this run
  // differs from the good one only in that record and in its output path.
  fixtures::write_file(overlays,
                       R"({"1": [{"type": "field", "ft": "dial", "rect": [1, 1, 9, 9]}]})");
  const QString out2 = dir.filePath("out2.pdf");
  const CliRun bad = fixtures::run_cli({"stamp", in, "--overlays", overlays, "-o", out2});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(bad.err.contains("tipo di campo sconosciuto: 'dial'")) << bad.err.toStdString();
  EXPECT_FALSE(QFile::exists(out2));
}

TEST(CliFieldsCreate, FlattenRemovesTheFormAndPrintsWarnings) {
  QTemporaryDir dir;
  const QString in = dir.filePath("form.pdf"), out = dir.filePath("flat.pdf");
  // One field is filled before flattening, so the form holds a value when it is removed.
  fixtures::write_file(in, forms::fill_fields(fixtures::sample_form(), {{"name", "Ugo"}}));
  const CliRun r = fixtures::run_cli({"flatten", in, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(QJsonDocument::fromJson(r.out).isArray());
  const QByteArray flat = fixtures::read_file(out);
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {});
  // The catalog entry is checked directly, and the listing after it confirms that no field is
  // found by the core either.
  EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
  EXPECT_TRUE(forms::list_fields(flat).isEmpty());

  EXPECT_EQ(fixtures::run_cli({"flatten", in}).code, 2);
  EXPECT_EQ(fixtures::run_cli({"flatten", "--help"}).code, 0);
  // Only the code is checked here because out exists from the first run; the junk input below uses
  // out3 to show that nothing is written.
  const CliRun missing = fixtures::run_cli({"flatten", dir.filePath("none.pdf"), "-o", out});
  EXPECT_EQ(missing.code, 1);
  fixtures::write_file(dir.filePath("junk.pdf"), "not a pdf");
  const QString out3 = dir.filePath("out3.pdf");
  EXPECT_EQ(fixtures::run_cli({"flatten", dir.filePath("junk.pdf"), "-o", out3}).code, 1);
  EXPECT_FALSE(QFile::exists(out3));
}

} // namespace
