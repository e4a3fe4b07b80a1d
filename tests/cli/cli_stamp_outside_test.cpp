// An overlay that lies wholly outside its page is not drawn and says so in the warnings;
// one that overlaps the page only in part is drawn (poppler sees it) without a warning.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

TEST(CliStampOutside, WhollyOutsideIsWarnedPartlyOutsideIsDrawn) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(300, 400, 1));
  struct Case {
    const char* record; // JSON
    bool outside;
  };
  for (const Case& c : {
           Case{R"({"type": "highlight", "rect": [310, 10, 400, 50]})", true},
           Case{R"({"type": "highlight", "rect": [10, -90, 50, -1]})", true},
           Case{R"({"type": "highlight", "rect": [1e30, 1e30, 1e31, 1e31]})", true},
           Case{R"({"type": "textbox", "rect": [-500, 10, -300, 40], "text": "x"})", true},
           Case{R"({"type": "stamp", "rect": [20, 401, 60, 450], "kind": "cross"})", true},
           Case{R"({"type": "ink", "strokes": [[[10, -50], [20, -60]]], "width": 2})", true},
           Case{R"({"type": "highlight", "rect": [-40, -40, 60, 60], "color": [0, 0, 0]})", false},
           Case{R"({"type": "ink", "strokes": [[[-50, 30], [60, 30]]], "width": 6})", false},
       }) {
    const QString overlays = dir.filePath("overlays.json");
    fixtures::write_file(overlays, QByteArray(R"({"1": [)") + c.record + "]}");
    const QString out = dir.filePath("out.pdf");
    const auto run = run_cli({"stamp", in, "--overlays", overlays, "-o", out});
    ASSERT_EQ(run.code, 0) << c.record << ": " << run.err.toStdString();
    const QJsonArray warnings = QJsonDocument::fromJson(run.out).array();
    EXPECT_EQ(warnings.size(), c.outside ? 1 : 0) << c.record << ": " << run.out.toStdString();
    if (c.outside) {
      // The page and the item's type are named.
      const QString type = QJsonDocument::fromJson(c.record).object().value("type").toString();
      EXPECT_TRUE(warnings[0].toString().contains(" 1")) << run.out.toStdString();
      EXPECT_TRUE(warnings[0].toString().contains("'" + type + "'")) << run.out.toStdString();
    }
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0) << c.record;
    // poppler's picture of the page's top-left corner: dark where the overlay is drawn.
    const QString prefix = dir.filePath("page");
    ASSERT_EQ(fixtures::run_program("pdftoppm", {"-r", "72", "-png", "-singlefile", out, prefix}),
              0);
    const QImage picture(prefix + ".png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(qGray(picture.pixel(5, 30)) < 200, !c.outside) << c.record;
  }
}
