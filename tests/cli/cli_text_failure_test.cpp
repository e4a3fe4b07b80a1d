// text and search print a whole JSON document or nothing: a file that fails part way leaves
// stdout empty (the failure is on stderr), never the beginning of an array.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

// Runs text and search on a PDF without pages and on a sound one with two, and checks the output
// streams against the exit code. A failing case must give a nonzero code, a message on stderr and
// not one byte on stdout; a succeeding one must parse as a complete JSON array.
TEST(CliTextFailure, StdoutIsWholeJsonOrEmpty) {
  QTemporaryDir dir;
  const QString empty_tree = dir.filePath("no-pages.pdf");
  fixtures::write_file(empty_tree, fixtures::pdf_from_objects({
                                       "<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [] /Count 0 >>",
                                   }));
  const QString sound = dir.filePath("sound.pdf");
  fixtures::write_file(
      sound, fixtures::make_pdf({{300, 400, "BT /F1 12 Tf 50 350 Td (Hello) Tj ET\n", {}},
                                 {300, 400, "BT /F1 12 Tf 50 350 Td (Hello) Tj ET\n", {}}}));
  struct Case {
    QStringList args;
    bool succeeds;
  };
  for (const Case& c : {
           Case{{"text", empty_tree}, false},
           Case{{"text", empty_tree, "--jobs", "4"}, false},
           Case{{"search", empty_tree, "word"}, false},
           Case{{"text", sound, "--pages", "2-5"}, false},
           Case{{"search", sound, "hello", "--pages", "3"}, false},
           Case{{"text", sound}, true},
           Case{{"text", sound, "--pages", "1-2"}, true},
           Case{{"search", sound, "hello"}, true},
       }) {
    const auto run = run_cli(c.args);
    const std::string what = c.args.join(' ').toStdString();
    if (!c.succeeds) {
      EXPECT_NE(run.code, 0) << what;
      EXPECT_TRUE(run.out.isEmpty()) << what << ": " << run.out.toStdString();
      EXPECT_FALSE(run.err.trimmed().isEmpty()) << what;
      continue;
    }
    ASSERT_EQ(run.code, 0) << what << ": " << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << what;
    // One size fits all succeeding cases: text gives one entry for each of the two pages, and
    // "hello" matches "Hello" once on each.
    EXPECT_EQ(json.array().size(), 2) << what;
  }
}
