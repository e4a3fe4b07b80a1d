// morvena-cli blocks and rewrite-block: JSON records and reports, exit codes, and no output
// file when the rewrite fails.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include "../core/text/text_edit_checks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

// A three-line paragraph, a second one below it, and a grey box down to the page's foot.
QString write_fixture(const QTemporaryDir& dir, bool foot = false) {
  QString content;
  const char* rows[] = {"The first paragraph runs over", "three lines of text that fill",
                        "the column.", "A second paragraph below it", "on two lines."};
  // Baselines measured from the foot of the 500-point page. Lines of one paragraph are 14 points
  // apart; the step of 28 from 422 to 394 is what separates the two paragraphs.
  const double y[] = {450, 436, 422, 394, 380};
  for (int k = 0; k < 5; ++k)
    content += QStringLiteral("BT /F1 12 Tf 40 %1 Td (%2) Tj ET\n").arg(y[k]).arg(rows[k]);
  // The box spans y = 5 to 365, so its top edge is only 15 points below the last baseline at 380
  // and the text has almost no room to move down.
  if (foot)
    content += QStringLiteral("q 0.8 g 30 5 340 360 re f Q\n");
  const QString path = dir.filePath(foot ? "foot.pdf" : "in.pdf");
  fixtures::write_file(path, fixtures::make_pdf({{400, 500, content, {}}}));
  return path;
}

QString write_text(const QTemporaryDir& dir, const QString& name, const QString& text) {
  const QString path = dir.filePath(name);
  fixtures::write_file(path, text.toUtf8());
  return path;
}

} // namespace

TEST(CliBlocks, EveryBlockOfThePageOrTheOneUnderThePoint) {
  QTemporaryDir dir;
  const QString in = write_fixture(dir);
  const auto all = run_cli({"blocks", in, "--page", "1"});
  ASSERT_EQ(all.code, 0) << all.err.toStdString();
  const QJsonArray blocks = QJsonDocument::fromJson(all.out).array();
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0].toObject()["edit_text"].toString(),
            "The first paragraph runs over\nthree lines of text that fill\nthe column.");
  EXPECT_EQ(blocks[1].toObject()["lines"].toArray().size(), 2);
  // Only the presence of each key is checked here, so a key holding null would pass.
  for (const char* key : {"bbox", "lines", "style", "align", "line_h", "mode", "first_baseline",
                          "edit_text", "right_limit", "left_limit", "line_styles", "gaps"})
    EXPECT_TRUE(blocks[0].toObject().contains(key)) << key;

  // Points for --at are measured from the top of the page: y = 104 is 396 from the foot, just
  // above the baseline at 394 where the second paragraph starts. With --at the output is a single
  // object instead of an array.
  const auto one = run_cli({"blocks", in, "--page", "1", "--at", "50,104"});
  ASSERT_EQ(one.code, 0) << one.err.toStdString();
  const QJsonObject block = QJsonDocument::fromJson(one.out).object();
  EXPECT_EQ(block["edit_text"].toString(), "A second paragraph below it\non two lines.");
  EXPECT_EQ(block["mode"].toString(), "paragraph");
  // A key that is absent reads as undefined, not null, so this also requires "list" to be written
  // out for a block that is not a list.
  EXPECT_TRUE(block["list"].isNull());

  // y = 300 from the top is 200 from the foot, far below the last line of text at 380.
  const auto none = run_cli({"blocks", in, "--page", "1", "--at", "350,300"});
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(none.err.contains("nessun testo qui"));
  EXPECT_EQ(none.err.count('\n'), 1);
  EXPECT_EQ(run_cli({"blocks", "--help"}).code, 0);
}

TEST(CliBlocks, RewriteReportsAndWritesTheReflowedPage) {
  QTemporaryDir dir;
  const QString in = write_fixture(dir);
  // The new text is one long line without breaks, so the line count in the report comes from
  // wrapping it to the column again.
  const QString text = write_text(dir, "new.txt",
                                  "The first paragraph runs over three lines of text that fill "
                                  "the column and now a fourth one as well.");
  const QString out = dir.filePath("out.pdf");
  const auto done = run_cli(
      {"rewrite-block", in, "--page", "1", "--at", "50,46", "--text-file", text, "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  EXPECT_EQ(report["old_text"].toString(),
            "The first paragraph runs over\nthree lines of text that fill\nthe column.");
  EXPECT_EQ(report["mode"].toString(), "paragraph");
  EXPECT_EQ(report["align"].toString(), "left");
  EXPECT_EQ(report["rewrite"].toString(), "reflow");
  EXPECT_EQ(report["lines_before"].toInt(), 3);
  EXPECT_EQ(report["lines_after"].toInt(), 4);
  EXPECT_FALSE(report["embedded_font"].toBool()); // Helvetica is not embedded
  EXPECT_EQ(report["fonts"].toArray().size(), 1);
  // The paragraph grows from three lines to four, and one more line at the spacing of 14 points
  // (450 - 436) moves what follows down by 14.
  EXPECT_NEAR(report["shift"].toDouble(), 14, 0.01);
  EXPECT_FALSE(report["overflow"].toBool());
  EXPECT_EQ(report["bbox"].toArray().size(), 4);
  const QByteArray bytes = fixtures::read_file(out);
  EXPECT_EQ(text_edit_checks::qpdf_check(bytes), 0);
  // The second paragraph must come through whole after the longer first one: moved down, neither
  // lost nor overprinted out of order.
  EXPECT_EQ(text_edit_checks::poppler_words(bytes).join(' '),
            "The first paragraph runs over three lines of text that fill the column and now a "
            "fourth one as well. A second paragraph below it on two lines.");
}

TEST(CliBlocks, RewriteFailuresWriteNothing) {
  QTemporaryDir dir;
  const QString in = write_fixture(dir);
  const QString foot = write_fixture(dir, true);
  const QString text = write_text(dir, "new.txt", "Other words");
  // Sixty rows at 14 points need about 840 points, more than the whole 500-point page, so no shift
  // of the text below can make room.
  const QString many = write_text(dir, "many.txt", QStringList(60, "Row").join('\n'));
  const QString out = dir.filePath("out.pdf");
  struct Case {
    const char* name;
    QStringList args;
    int code;
  };
  // A request that is well formed but cannot be carried out ends with 1; a malformed point or a
  // missing option ends with 2. All cases share the same `out`, which must still be absent after
  // each of them.
  const Case cases[] = {
      {"no text here",
       {"rewrite-block", in, "--page", "1", "--at", "350,300", "--text-file", text, "-o", out},
       1},
      {"page out of range",
       {"rewrite-block", in, "--page", "4", "--at", "50,46", "--text-file", text, "-o", out},
       1},
      {"no such text file",
       {"rewrite-block", in, "--page", "1", "--at", "50,46", "--text-file",
        dir.filePath("missing.txt"), "-o", out},
       1},
      {"no room left below",
       {"rewrite-block", foot, "--page", "1", "--at", "50,46", "--text-file", many, "-o", out},
       1},
      {"bad point",
       {"rewrite-block", in, "--page", "1", "--at", "50", "--text-file", text, "-o", out},
       2},
      {"missing text file option",
       {"rewrite-block", in, "--page", "1", "--at", "50,46", "-o", out},
       2},
      {"missing output",
       {"rewrite-block", in, "--page", "1", "--at", "50,46", "--text-file", text},
       2},
  };
  for (const Case& c : cases) {
    const auto r = run_cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out)) << c.name;
    // Only the failures with code 1 are held to a single line on stderr; usage errors may print
    // more.
    if (c.code == 1)
      EXPECT_EQ(r.err.count('\n'), 1) << c.name << ": " << r.err.toStdString();
  }
  EXPECT_EQ(run_cli({"rewrite-block", "--help"}).code, 0);
}
