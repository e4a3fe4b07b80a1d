// Files whose structure is legal enough for other readers but hostile to a careless writer:
// a trailer /Info that is the page tree itself, destinations shorter than their kind needs.
// Every page command still works, and qpdf, poppler and pypdf read the outputs.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h" // run_program

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;
using fixtures::run_program;

namespace {

const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] %1>>";

// pdf_from_objects with a trailer entry added: `trailer_extra` goes into the trailer.
QByteArray with_trailer(QByteArray pdf, const QByteArray& trailer_extra) {
  return pdf.replace("/Root 1 0 R >>", "/Root 1 0 R " + trailer_extra + " >>");
}

// Pages rendered by poppler: the number of page images pdftoppm wrote.
int rendered_pages(const QString& pdf, const QString& dir) {
  const QString prefix = QDir(dir).filePath("page");
  if (run_program("pdftoppm", {"-r", "20", "-png", pdf, prefix}) != 0)
    return -1;
  const QStringList pngs = QDir(dir).entryList({"page*.png"}, QDir::Files);
  for (const QString& png : pngs)
    QFile::remove(QDir(dir).filePath(png));
  return int(pngs.size());
}

struct Command {
  const char* name;
  QStringList args; // IN, IN2 and OUT stand for the files
  int pages;        // pages of the output
};

void run_table(const QString& in, const QList<Command>& commands, const QTemporaryDir& dir) {
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "text", "x": 10, "y": 10, "w": 100, )"
                                 R"("h": 20, "text": "Hi"}]})");
  for (const Command& c : commands) {
    const QString out = dir.filePath("out.pdf");
    QFile::remove(out);
    QStringList args;
    for (const QString& a : c.args)
      args << (a == "IN" || a == "IN2" ? in : a == "OUT" ? out : a == "OVERLAYS" ? overlays : a);
    const auto run = run_cli(args);
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run_program("qpdf", {"--check", out}), 0) << c.name;
    EXPECT_EQ(rendered_pages(out, dir.path()), c.pages) << c.name;
  }
}

} // namespace

TEST(HostileStructure, InfoThatIsThePageTree) {
  QTemporaryDir dir;
  const QString in = dir.filePath("info-pages.pdf");
  fixtures::write_file(in, with_trailer(fixtures::pdf_from_objects({
                                            "<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                            QString(kPage).arg(""),
                                            QString(kPage).arg(""),
                                        }),
                                        "/Info 2 0 R"));
  ASSERT_EQ(rendered_pages(in, dir.path()), 2);
  run_table(in,
            {{"extract", {"extract", "IN", "--pages", "2,1,2", "-o", "OUT"}, 3},
             {"rotate", {"rotate", "IN", "--pages", "1", "--degrees", "90", "-o", "OUT"}, 2},
             {"merge", {"merge", "IN", "IN2", "-o", "OUT"}, 4},
             {"compress", {"compress", "IN", "-o", "OUT"}, 2},
             {"decorate", {"decorate", "IN", "--numbers", "{n}", "-o", "OUT"}, 2}},
            dir);
}

TEST(HostileStructure, ShortDestinationsArePadded) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  const QString in = dir.filePath("short-dests.pdf");
  // Page 1 is turned (so opening moves its destinations), page 2 is not (rotate moves its).
  // /OpenAction [page /XYZ] and a link's [page /FitH] lack their coordinates.
  fixtures::write_file(
      in, fixtures::pdf_from_objects({
              "<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /XYZ] /Outlines 6 0 R >>",
              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
              QString(kPage).arg("/Rotate 90 /Annots [5 0 R] "),
              QString(kPage).arg(""),
              "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Dest [3 0 R /FitH] >>",
              "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
              "<< /Title (One) /Parent 6 0 R /Dest [3 0 R /XYZ 10] >>",
          }));
  ASSERT_EQ(run_program("qpdf", {"--check", in}), 0);
  run_table(in,
            {{"rotate", {"rotate", "IN", "--pages", "2", "--degrees", "90", "-o", "OUT"}, 2},
             {"extract", {"extract", "IN", "--pages", "1,2", "-o", "OUT"}, 2},
             {"merge", {"merge", "IN", "IN2", "-o", "OUT"}, 4},
             {"decorate", {"decorate", "IN", "--numbers", "{n}", "-o", "OUT"}, 2},
             {"stamp", {"stamp", "IN", "--overlays", "OVERLAYS", "-o", "OUT"}, 2}},
            dir);
  // The padded destinations: pypdf reads the open action as a whole /XYZ with nulls.
  const QString out = dir.filePath("rotated.pdf");
  ASSERT_EQ(run_cli({"rotate", in, "--pages", "2", "--degrees", "90", "-o", out}).code, 0);
  QByteArray shown;
  ASSERT_EQ(run_program("/usr/bin/python3",
                        {"-c",
                         "import sys, pypdf\n"
                         "r = pypdf.PdfReader(sys.argv[1])\n"
                         "a = r.trailer['/Root']['/OpenAction']\n"
                         "print(len(a), a[1], r.get_page_number(a[0].get_object()))\n",
                         out},
                        &shown),
            0);
  EXPECT_EQ(shown.trimmed(), "5 /XYZ 1");
}

TEST(HostileStructure, CorpusVerticalJapaneseRotates) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  const QString in = corpus + "/text/japanese-vertical.pdf";
  ASSERT_TRUE(QFile::exists(in));
  QTemporaryDir dir;
  const QString rotated = dir.filePath("rotated.pdf");
  const auto run = run_cli({"rotate", in, "--pages", "1", "--degrees", "90", "-o", rotated});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run_program("qpdf", {"--check", rotated}), 0);
  // With the turned page, the other page commands read it too.
  run_table(rotated,
            {{"extract", {"extract", "IN", "--pages", "1", "-o", "OUT"}, 1},
             {"decorate", {"decorate", "IN", "--numbers", "{n}", "-o", "OUT"}, 3},
             {"merge", {"merge", "IN", "IN2", "-o", "OUT"}, 6},
             {"stamp", {"stamp", "IN", "--overlays", "OVERLAYS", "-o", "OUT"}, 3}},
            dir);
}
