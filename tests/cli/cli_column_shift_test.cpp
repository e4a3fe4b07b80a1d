// rewrite-block moves only what lies below the block in its own column: the other column of
// tracemonkey draws the same (PDFium and pdftoppm), and a page whose content below reaches
// across both columns refuses the shift, nothing written.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include "../core/text/text_edit_checks.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

QString write_text(const QTemporaryDir& dir, const QString& text) {
  const QString path = dir.filePath(QStringLiteral("new.txt"));
  fixtures::write_file(path, text.toUtf8());
  return path;
}

// Pixels differing by more than 32 within x ∈ [from, to) at 1 px/pt.
int changes_in(const QImage& a, const QImage& b, int from, int to) {
  if (a.size() != b.size() || a.isNull())
    return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = std::max(0, from); x < std::min(a.width(), to); ++x)
      if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 32)
        ++n;
  return n;
}

} // namespace

TEST(CliColumnShift, TracemonkeyLeftColumnRewriteLeavesTheRightColumnAlone) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  const QString in = QDir(corpus).filePath(QStringLiteral("text/tracemonkey-paper.pdf"));
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto done = run_cli(
      {"rewrite-block", in, "--page", "1", "--at", "100,528", "--text-file",
       write_text(dir, QStringLiteral("General Terms Design, Experimentation.")), "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  EXPECT_LT(report["shift"].toDouble(), -5.0); // one line fewer: the column below moves up
  // Written in the page's own fonts (the bold run-in heading and the text), which pdftotext
  // reads back.
  EXPECT_TRUE(report["embedded_font"].toBool());
  EXPECT_TRUE(text_edit_checks::poppler_words(fixtures::read_file(out))
                  .join(' ')
                  .contains("General Terms Design, Experimentation. Keywords"));
  const QByteArray before = fixtures::read_file(in), after = fixtures::read_file(out);
  EXPECT_EQ(text_edit_checks::qpdf_check(after), 0);
  // The right column starts at x = 317; the gutter from 294.
  EXPECT_EQ(changes_in(text_edit_checks::pdfium_page(before), text_edit_checks::pdfium_page(after),
                       300, 10000),
            0);
  EXPECT_EQ(changes_in(text_edit_checks::poppler_page(before),
                       text_edit_checks::poppler_page(after), 300, 10000),
            0);
  // The left column below did move.
  EXPECT_GT(changes_in(text_edit_checks::poppler_page(before),
                       text_edit_checks::poppler_page(after), 0, 294),
            100);
}

TEST(CliColumnShift, ContentAcrossBothColumnsBelowRefusesTheShift) {
  // Two columns of three lines, and right below them a figure across both.
  QByteArray content;
  for (int k = 0; k < 3; ++k) {
    content += QStringLiteral("BT /F1 10 Tf 40 %1 Td (left column line number %2) Tj ET\n")
                   .arg(450 - 12 * k)
                   .arg(k + 1)
                   .toLatin1();
    content += QStringLiteral("BT /F1 10 Tf 220 %1 Td (right column line %2) Tj ET\n")
                   .arg(450 - 12 * k)
                   .arg(k + 1)
                   .toLatin1();
  }
  // The figure: vertical rules every 20 points, just below the columns (no white band).
  content += "1 w";
  for (int x = 40; x <= 360; x += 20)
    content += QStringLiteral(" %1 362 m %1 418 l").arg(x).toLatin1();
  content += " S\n";
  content += "0 g BT /F1 10 Tf 40 340 Td (below the figure) Tj ET\n";
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(in, fixtures::make_pdf({{400, 500, content, {}}}));
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto r = run_cli(
      {"rewrite-block", in, "--page", "1", "--at", "60,58", "--text-file",
       write_text(dir, QStringLiteral("left column line number 1 and a great many more words that "
                                      "need two more lines\nleft column line number 2\nleft "
                                      "column line number 3")),
       "-o", out});
  EXPECT_EQ(r.code, 1) << r.out.toStdString();
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("attraversa le colonne")))
      << r.err.toStdString();
}
