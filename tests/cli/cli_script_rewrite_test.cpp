// replace-text of text the page's own font cannot draw: the catalogue face of the original's
// class, the fallback fonts for other scripts, shaping and bidirectional order as text boxes
// have them. Every new text extracts exactly with pdftotext (logical order) and shows: the
// pixels of its line change in PDFium's, poppler's and MuPDF's pictures. Text no installed
// font draws is refused, nothing written.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include "../core/text/text_edit_checks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

QImage mupdf_page(const QString& path, int page) {
  fixtures::expect_program(QStringLiteral("mutool"));
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("page.png"));
  QProcess p;
  p.start(QStringLiteral("mutool"),
          {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
           QStringLiteral("-o"), png, path, QString::number(page)});
  p.waitForFinished(60000);
  return QImage(png).convertToFormat(QImage::Format_RGB888);
}

// pdftotext's text of one page without spaces, line ends and the direction marks poppler puts
// around right-to-left runs.
QString poppler_text(const QString& path, int page) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
           path, QStringLiteral("-")});
  p.waitForFinished(60000);
  QString out;
  for (const QChar c : QString::fromUtf8(p.readAllStandardOutput()))
    if (!c.isSpace() && c.category() != QChar::Other_Format)
      out += c;
  return out;
}

QString without_spaces(const QString& s) {
  QString out;
  for (const QChar c : s)
    if (!c.isSpace())
      out += c;
  return out;
}

// How many pixels of the band [top, bottom] (page points, whole width) differ between two
// pictures at 1 px/pt by more than 64 in a channel.
int band_changes(const QImage& a, const QImage& b, double top, double bottom) {
  if (a.size() != b.size() || a.isNull())
    return -1;
  int n = 0;
  for (int y = std::max(0, int(top) - 1); y < std::min(a.height(), int(bottom) + 2); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
      if (std::abs(qRed(pa) - qRed(pb)) > 64 || std::abs(qGreen(pa) - qGreen(pb)) > 64 ||
          std::abs(qBlue(pa) - qBlue(pb)) > 64)
        ++n;
    }
  return n;
}

struct Case {
  const char* name;
  QString in;
  int page;
  QPointF at;
  QString text;
  QString font_prefix; // the catalogue key the report names starts with this; empty: any
};

void check_case(const Case& c) {
  SCOPED_TRACE(c.name);
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto done =
      run_cli({"replace-text", c.in, "--page", QString::number(c.page), "--at",
               QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()), "--text", c.text, "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  if (!c.font_prefix.isEmpty())
    EXPECT_TRUE(report["font"].toString().startsWith(c.font_prefix))
        << report["font"].toString().toStdString();
  const QByteArray before = fixtures::read_file(c.in), after = fixtures::read_file(out);
  EXPECT_EQ(text_edit_checks::qpdf_check(after), 0);
  EXPECT_TRUE(poppler_text(out, c.page).contains(without_spaces(c.text)))
      << poppler_text(out, c.page).toStdString();
  const QJsonArray b = report["bbox"].toArray();
  const double top = b[1].toDouble(), bottom = b[3].toDouble();
  EXPECT_GT(band_changes(text_edit_checks::pdfium_page(before, c.page - 1),
                         text_edit_checks::pdfium_page(after, c.page - 1), top, bottom),
            20);
  EXPECT_GT(band_changes(text_edit_checks::poppler_page(before, c.page),
                         text_edit_checks::poppler_page(after, c.page), top, bottom),
            20);
  EXPECT_GT(band_changes(mupdf_page(c.in, c.page), mupdf_page(out, c.page), top, bottom), 20);
}

QString write_temp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  fixtures::write_file(path, bytes);
  return path;
}

} // namespace

TEST(CliScriptRewrite, EveryScriptExtractsAndShows) {
  QTemporaryDir dir;
  // A sans page of the program's own making (a subset of the default font).
  const QString built = write_temp(
      dir, QStringLiteral("built.pdf"),
      text_edit_checks::subset_pdf({{40, 300, "Old words here", 14}, {40, 200, "Stay", 14}}));
  const QPointF line(60, 95);
  std::vector<Case> cases = {
      {"sans, letters the subset lacks", built, 1, line, "Quick jazz vex", "Arial"},
      {"Chinese", built, 1, line, QStringLiteral("中文测试文本"), {}},
      {"Korean", built, 1, line, QStringLiteral("한국어 시험"), {}},
      {"Hebrew", built, 1, line, QStringLiteral("שלום עולם"), {}},
      {"Arabic", built, 1, line, QStringLiteral("مرحبا بالعالم"), {}},
      {"Devanagari", built, 1, line, QStringLiteral("नमस्ते दुनिया"), {}},
      {"Japanese", built, 1, line, QStringLiteral("日本語のテスト"), {}},
  };
  const QString corpus = fixtures::corpus_dir();
  if (!corpus.isEmpty()) {
    const QString text = QDir(corpus).filePath(QStringLiteral("text/"));
    // A serif page gets a serif face, its bold run-in heading a bold one.
    cases.push_back({"Latin serif", text + "tracemonkey-paper.pdf", 1, QPointF(200, 425),
                     QStringLiteral("Quixotic jazz ÆØ"), QStringLiteral("Times New Roman")});
    cases.push_back({"bold serif heading", text + "tracemonkey-paper.pdf", 1, QPointF(70, 340),
                     QStringLiteral("Zebra Quixote"), QStringLiteral("Times New Roman Grassetto")});
    // A bold italic run-in heading stays bold (the catalogue has no bold italic serif face).
    cases.push_back({"bold italic run-in heading", text + "tracemonkey-paper.pdf", 1,
                     QPointF(70, 525), QStringLiteral("Zany Quips"),
                     QStringLiteral("Times New Roman Grassetto")});
    cases.push_back({"Japanese page",
                     text + "japanese-acrobat.pdf",
                     1,
                     QPointF(100, 180),
                     QStringLiteral("１．１ 絶縁電線関係テスト"),
                     {}});
    cases.push_back({"Arabic page",
                     text + "arabic-cid-truetype.pdf",
                     1,
                     QPointF(450, 100),
                     QStringLiteral("مرحبا"),
                     {}});
  }
  for (const Case& c : cases)
    check_case(c);
}

TEST(CliScriptRewrite, TextNoFontDrawsIsRefused) {
  QTemporaryDir dir;
  const QString in = write_temp(dir, QStringLiteral("in.pdf"),
                                text_edit_checks::subset_pdf({{40, 300, "Old words here", 14}}));
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  // Private use characters of the last plane: no installed font has them.
  const auto r = run_cli({"replace-text", in, "--page", "1", "--at", "60,95", "--text",
                          QStringLiteral("ab \U0010FFFD"), "-o", out});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("\U0010FFFD")))
      << r.err.toStdString();
}
