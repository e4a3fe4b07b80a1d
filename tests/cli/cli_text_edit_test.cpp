// morvena-cli spans and replace-text: JSON results, exit codes, no output on failure, and real
// files of the shared corpus rewritten with every other word of the page unchanged.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include "../core/text/text_edit_checks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

// "Old words" is the target of the edits and "Stay" the witness that must survive them. The file
// lives in dir, so dir must outlive each run that reads it.
QString write_fixture(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(path, fixtures::make_pdf({{300,
                                                  400,
                                                  "BT /F1 12 Tf 50 350 Td (Old words) Tj ET\n"
                                                  "BT /F1 12 Tf 50 300 Td (Stay) Tj ET\n",
                                                  {}}}));
  return path;
}

} // namespace

TEST(CliTextEdit, SpansAndReplacement) {
  QTemporaryDir dir;
  const QString in = write_fixture(dir);
  const auto spans = run_cli({"spans", in, "--page", "1"});
  ASSERT_EQ(spans.code, 0) << spans.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(spans.out).array();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toObject()["text"].toString(), "Old words");
  EXPECT_EQ(list[0].toObject()["bbox"].toArray().size(), 4);

  const QString out = dir.filePath("out.pdf");
  // --at counts from the top left corner: the baseline at 350 in PDF space lies 400 - 350 = 50
  // from the top, so 46 is 4 points above it, and x 60 is 10 points into the text that starts at
  // 50.
  const auto done = run_cli(
      {"replace-text", in, "--page", "1", "--at", "60,46", "--text", "New text", "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  EXPECT_EQ(report["old_text"].toString(), "Old words");
  EXPECT_EQ(report["new_text"].toString(), "New text");
  EXPECT_FALSE(report["embedded_font"].toBool()); // Helvetica is not embedded
  EXPECT_FALSE(report["font"].toString().isEmpty());
  EXPECT_FALSE(report["shifted"].toBool());
  const QByteArray bytes = fixtures::read_file(out);
  // The report says nothing about the file itself, so qpdf checks its structure and poppler reads
  // its words; the full list also shows that the old words are gone.
  EXPECT_EQ(text_edit_checks::qpdf_check(bytes), 0);
  EXPECT_EQ(text_edit_checks::poppler_words(bytes), (QStringList{"New", "text", "Stay"}));
}

TEST(CliTextEdit, FailuresWriteNothing) {
  QTemporaryDir dir;
  const QString in = write_fixture(dir);
  const QString out = dir.filePath("out.pdf");
  struct Case {
    const char* name;
    QStringList args;
    int code;
  };
  // Exit code 1 stands for a well-formed request the document cannot satisfy, 2 for an incomplete
  // or unreadable command line. Pages count from 1, so 0 is out of range just as 9 is.
  const Case cases[] = {
      {"no text here",
       {"replace-text", in, "--page", "1", "--at", "250,250", "--text", "x", "-o", out},
       1},
      {"page out of range",
       {"replace-text", in, "--page", "9", "--at", "60,46", "--text", "x", "-o", out},
       1},
      {"spans page out of range", {"spans", in, "--page", "0"}, 1},
      {"bad point", {"replace-text", in, "--page", "1", "--at", "60", "--text", "x", "-o", out}, 2},
      {"missing text", {"replace-text", in, "--page", "1", "--at", "60,46", "-o", out}, 2},
      {"missing page", {"spans", in}, 2},
  };
  for (const Case& c : cases) {
    const auto r = run_cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    // out is shared by the cases and not removed between them, so one case that writes it makes
    // the later ones fail too: look at the first name reported.
    EXPECT_FALSE(QFile::exists(out)) << c.name;
    // A refused request must explain itself in exactly one line on stderr; usage errors are not
    // held to that.
    if (c.code == 1)
      EXPECT_EQ(r.err.count('\n'), 1) << c.name << r.err.toStdString();
  }
  EXPECT_TRUE(
      run_cli({"replace-text", in, "--page", "1", "--at", "250,250", "--text", "x", "-o", out})
          .err.contains("nessun testo qui"));
  EXPECT_EQ(run_cli({"spans", "--help"}).code, 0);
  EXPECT_EQ(run_cli({"replace-text", "--help"}).code, 0);
}

TEST(CliTextEdit, CorpusFilesKeepEveryOtherWord) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  QTemporaryDir dir;
  // LaTeX Type 1, Word TrueType subsets, a Type 3 page, a PDF/A TrueType subset.
  for (const char* name :
       {"text/tracemonkey-paper.pdf", "text/word2010-tables.pdf", "text/type3-pdftex.pdf",
        "misc/pdfa1b-verapdf-pass.pdf", "text/latex-multicolumn.pdf"}) {
    const QString in = QDir(corpus).filePath(name);
    if (!QFile::exists(in))
      continue;
    const auto spans = run_cli({"spans", in, "--page", "1"});
    ASSERT_EQ(spans.code, 0) << name << spans.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(spans.out).array();
    ASSERT_FALSE(list.isEmpty()) << name;
    // A span of one plain word in the middle of the page.
    QJsonObject pick;
    // Starts at the middle, index 50 of 101 spans, and stops at the first match, since a filled
    // pick ends the loop. The leading letter and the ban on inner blanks keep out numbers and
    // phrases.
    for (qsizetype i = list.size() / 2; i < list.size() && pick.isEmpty(); ++i) {
      const QJsonObject s = list[i].toObject();
      const QString t = s["text"].toString().trimmed();
      if (t.size() >= 3 && !t.contains(' ') && t.at(0).isLetter())
        pick = s;
    }
    if (pick.isEmpty())
      continue;
    const QJsonArray b = pick["bbox"].toArray();
    // bbox holds left, top, right, bottom, and its centre is the point to hit: [100, 40, 140, 52]
    // gives 120,46.
    const double x = (b[0].toDouble() + b[2].toDouble()) / 2;
    const double y = (b[1].toDouble() + b[3].toDouble()) / 2;
    const QString out = dir.filePath("out.pdf");
    // Each file of the corpus writes to the same path; without this a result left by the previous
    // one could be read as this one's.
    QFile::remove(out);
    const auto done = run_cli({"replace-text", in, "--page", "1", "--at",
                               QString("%1,%2").arg(x).arg(y), "--text", "Zebra", "-o", out});
    ASSERT_EQ(done.code, 0) << name << done.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(done.out).object();
    const QByteArray before = fixtures::read_file(in), after = fixtures::read_file(out);
    EXPECT_EQ(text_edit_checks::qpdf_check(after), 0) << name;
    const QStringList wb = text_edit_checks::poppler_words(before);
    const QStringList wa = text_edit_checks::poppler_words(after);
    // One word changed (a span glued to its neighbour changes the word they make together).
    const QStringList added = text_edit_checks::words_added(wb, wa);
    // Swapped arguments give the words lost. If the span "tion" ends the word "section", poppler
    // then reads "secZebra": one word added that contains Zebra, and "section" removed, which
    // contains the old text. Hence contains() below and not equality.
    const QStringList removed = text_edit_checks::words_added(wa, wb);
    ASSERT_EQ(added.size(), 1) << name;
    EXPECT_TRUE(added[0].contains("Zebra")) << name;
    EXPECT_TRUE(removed.join(' ').contains(report["old_text"].toString().simplified())) << name;
    // Zebra may be wider than the word it replaces, so the excluded box runs 80 from the left edge
    // and ignores b[2]. What lies outside it must look alike in both renderers.
    const QRectF box(QPointF(b[0].toDouble(), b[1].toDouble()),
                     QPointF(b[0].toDouble() + 80, b[3].toDouble()));
    EXPECT_LE(text_edit_checks::differing_outside(text_edit_checks::pdfium_page(before),
                                                  text_edit_checks::pdfium_page(after), {box}),
              0.005)
        << name;
    EXPECT_LE(text_edit_checks::differing_outside(text_edit_checks::poppler_page(before),
                                                  text_edit_checks::poppler_page(after), {box}),
              0.005)
        << name;
  }
}
