// morvena-cli outline and set-outline: the JSON listing, a written outline read back by
// pypdf, exit codes, and nothing written when an entry is refused.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;
using fixtures::run_program;

namespace {

// Two top-level entries with one child each. The first carries every optional attribute used here,
// the second has no destination of its own. The destinations reach page 3, so the document that
// receives this outline needs at least three pages.
const char* kOutline = R"([
  {"title": "Capitolo 1", "open": true, "bold": true, "color": [0, 0, 1],
   "dest": {"page": 1, "kind": "XYZ", "left": 20, "top": 380},
   "children": [{"title": "Sezione 1.1", "dest": {"page": 2, "kind": "FitH", "top": 100}}]},
  {"title": "Nessuna pagina", "children": [{"title": "Fine", "dest": {"page": 3, "kind": "Fit"}}]}
])";

} // namespace

TEST(CliOutline, HelpAndUsage) {
  for (const char* command : {"outline", "set-outline"}) {
    const fixtures::CliRun help = run_cli({command, "--help"});
    EXPECT_EQ(help.code, 0) << command;
    EXPECT_TRUE(help.out.contains("usage: morvena-cli")) << command;
  }
  EXPECT_EQ(run_cli({"outline"}).code, 2);
  // in.pdf is never created by this test: the missing option must be reported as a usage error
  // (2), not as the failure (1) that an absent input gives in RefusedEntriesWriteNothing.
  EXPECT_EQ(run_cli({"set-outline", "in.pdf", "-o", "out.pdf"}).code, 2); // no --outline
}

TEST(CliOutline, WrittenOutlineListsBackAndReadsInPypdf) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  const QString json = dir.filePath("outline.json");
  fixtures::write_file(in, fixtures::blank_pdf(300, 400, 3));
  fixtures::write_file(json, kOutline);

  // A document without an outline is no error: the listing succeeds and is an empty array.
  const fixtures::CliRun none = run_cli({"outline", in});
  ASSERT_EQ(none.code, 0) << none.err.constData();
  EXPECT_EQ(QJsonDocument::fromJson(none.out).array(), QJsonArray());

  const fixtures::CliRun set = run_cli({"set-outline", in, "--outline", json, "-o", out});
  ASSERT_EQ(set.code, 0) << set.err.constData();
  ASSERT_EQ(run_program("qpdf", {"--check", out}), 0);

  const fixtures::CliRun listed = run_cli({"outline", out});
  ASSERT_EQ(listed.code, 0) << listed.err.constData();
  const QJsonArray items = QJsonDocument::fromJson(listed.out).array();
  ASSERT_EQ(items.size(), 2);
  const QJsonObject first = items.at(0).toObject();
  EXPECT_EQ(first.value("title").toString(), "Capitolo 1");
  EXPECT_TRUE(first.value("open").toBool());
  EXPECT_TRUE(first.value("bold").toBool());
  EXPECT_EQ(first.value("color").toArray(), (QJsonArray{0, 0, 1}));
  // The whole object is compared, so an extra or missing key in the destination fails the test as
  // well as a changed value.
  EXPECT_EQ(first.value("dest").toObject(),
            (QJsonObject{{"page", 1}, {"kind", "XYZ"}, {"left", 20}, {"top", 380}}));
  EXPECT_EQ(first.value("children")
                .toArray()
                .at(0)
                .toObject()
                .value("dest")
                .toObject()
                .value("page")
                .toInt(),
            2);
  // An entry written without a destination must list without the key, not with an empty or null
  // one.
  EXPECT_FALSE(items.at(1).toObject().contains("dest"));

  // The listing goes back in unchanged (ids included) and gives the same listing.
  const QString again_json = dir.filePath("again.json"), again = dir.filePath("again.pdf");
  fixtures::write_file(again_json, listed.out);
  ASSERT_EQ(run_cli({"set-outline", out, "--outline", again_json, "-o", again}).code, 0);
  // The raw bytes are compared, so key order, ids and formatting have to match too, not just the
  // parsed values.
  EXPECT_EQ(run_cli({"outline", again}).out, listed.out);

  // pypdf puts the children of an entry in a nested list right after it: o[0] is the first
  // chapter, o[1] its children, o[2] the second entry and o[3] its children.
  QByteArray py;
  ASSERT_EQ(run_program("/usr/bin/python3",
                        {"-c",
                         "import sys, pypdf\n"
                         "r = pypdf.PdfReader(sys.argv[1])\n"
                         "o = r.outline\n"
                         "print(o[0].title, r.get_destination_page_number(o[0]), "
                         "r.get_destination_page_number(o[1][0]), o[2].title, "
                         "r.get_destination_page_number(o[3][0]))",
                         out},
                        &py),
            0);
  // pypdf counts pages from 0, so destinations 1, 2 and 3 print as 0, 1 and 2.
  EXPECT_EQ(py.trimmed(), "Capitolo 1 0 1 Nessuna pagina 2");
}

// The input has two pages, so page 3 is the first one past the end and page 0 lies just before the
// start. The other cases are an unknown destination kind, a top level that is not an array and a
// colour given as a string.
TEST(CliOutline, RefusedEntriesWriteNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(300, 400, 2));
  const struct {
    const char* json;
    // Text the error must contain, so that the user can tell which value or entry was refused.
    const char* says;
  } cases[] = {
      {R"([{"title": "Far", "dest": {"page": 3}}])", "3"},
      {R"([{"title": "Zero", "dest": {"page": 0}}])", "0"},
      {R"([{"title": "Odd", "dest": {"page": 1, "kind": "Zoom"}}])", "Zoom"},
      {R"({"title": "not a list"})", "JSON"},
      {R"([{"title": "Colour", "color": "red"}])", "Colour"},
  };
  for (const auto& c : cases) {
    const QString json = dir.filePath("bad.json");
    fixtures::write_file(json, c.json);
    const fixtures::CliRun run = run_cli({"set-outline", in, "--outline", json, "-o", out});
    EXPECT_EQ(run.code, 1) << c.json;
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    // Not trimmed, unlike the similar check in the ocr tests: exactly one newline is expected, the
    // one that ends the message.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    // All cases share one output path, so a file written by one case would fail the later ones
    // too.
    EXPECT_FALSE(QFile::exists(out)) << c.json;
  }
  EXPECT_EQ(run_cli({"outline", dir.filePath("missing.pdf")}).code, 1);
}
