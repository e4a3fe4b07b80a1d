// replace-text in the document's own font: the page's font resource writes the new text (no
// font is added, as pdffonts lists them), the new words extract with pdftotext, and the page
// drawn by PDFium and by pdftoppm changes only inside the edited word's box.
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include "../core/text/text_edit_checks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

QString write_temp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  fixtures::write_file(path, bytes);
  return path;
}

// pdffonts' font names (subset prefix kept) of one page, or of the whole file for page 0,
// sorted; a font the file holds twice is listed twice.
QStringList poppler_fonts(const QString& path, int page) {
  fixtures::expect_program(QStringLiteral("pdffonts"));
  QProcess p;
  p.start(QStringLiteral("pdffonts"),
          page > 0 ? QStringList{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                 QString::number(page), path}
                   : QStringList{path});
  p.waitForFinished(60000);
  QStringList names;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
  for (qsizetype i = 2; i < lines.size(); ++i)
    if (!lines[i].trimmed().isEmpty())
      names.append(lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
  names.sort();
  return names;
}

// pdftotext's box of the first word `word` on `page`, in points from the top-left corner.
QRectF poppler_word_box(const QString& path, int page, const QString& word) {
  fixtures::expect_program(QStringLiteral("pdftotext"));
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
           QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
  p.waitForFinished(60000);
  static const QRegularExpression re(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) {
    const auto m = it.next();
    if (m.captured(5) == word)
      return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  return {};
}

struct Edit {
  QString in;
  int page = 1;
  QString old_word, new_word;
};

// Rewrites the line of `edit.old_word` with it replaced and checks the result with the other
// readers; `sentence`, when given, replaces the whole line instead.
void check_own_font_edit(const Edit& edit, const QString& sentence = {}) {
  QTemporaryDir dir;
  const QString name = QFileInfo(edit.in).fileName();
  const QRectF word = poppler_word_box(edit.in, edit.page, edit.old_word);
  ASSERT_FALSE(word.isNull()) << name.toStdString();
  const QString at = QStringLiteral("%1,%2").arg(word.center().x()).arg(word.center().y());
  const auto spans = run_cli({"spans", edit.in, "--page", QString::number(edit.page)});
  ASSERT_EQ(spans.code, 0);
  QString line;
  QRectF line_box;
  for (const QJsonValue& v : QJsonDocument::fromJson(spans.out).array()) {
    const QJsonArray b = v.toObject()["bbox"].toArray();
    const QRectF box(QPointF(b[0].toDouble(), b[1].toDouble()),
                     QPointF(b[2].toDouble(), b[3].toDouble()));
    if (box.contains(word.center()))
      line = v.toObject()["text"].toString(), line_box = box;
  }
  ASSERT_FALSE(line.isEmpty()) << name.toStdString();
  QString new_line = line;
  new_line.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(edit.old_word)),
                   edit.new_word);
  if (!sentence.isEmpty())
    new_line = sentence;
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto done = run_cli({"replace-text", edit.in, "--page", QString::number(edit.page), "--at",
                             at, "--text", new_line, "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  EXPECT_TRUE(report["embedded_font"].toBool()) << name.toStdString();
  EXPECT_EQ(report["font"].toString(), "embedded");
  // No font beyond those the page had.
  const QStringList before_fonts = poppler_fonts(edit.in, edit.page);
  for (const QString& f : poppler_fonts(out, edit.page))
    EXPECT_TRUE(before_fonts.contains(f)) << f.toStdString() << " is new in " << name.toStdString();
  // Nor a second copy of one in the file: the page still shares its fonts with the others.
  EXPECT_EQ(poppler_fonts(out, 0), poppler_fonts(edit.in, 0)) << name.toStdString();
  const QByteArray before = fixtures::read_file(edit.in), after = fixtures::read_file(out);
  EXPECT_EQ(text_edit_checks::qpdf_check(after), 0);
  QStringList added =
      text_edit_checks::words_added(text_edit_checks::poppler_words(before, edit.page),
                                    text_edit_checks::poppler_words(after, edit.page));
  QStringList expected = text_edit_checks::words_added(
      line.simplified().split(QLatin1Char(' ')), new_line.simplified().split(QLatin1Char(' ')));
  added.sort();
  expected.sort();
  EXPECT_EQ(added, expected) << name.toStdString();
  // Nothing but the edited word moves (the whole line for a sentence).
  const QRectF changed = sentence.isEmpty() ? word : line_box;
  EXPECT_EQ(text_edit_checks::differing_outside(
                text_edit_checks::pdfium_page(before, edit.page - 1),
                text_edit_checks::pdfium_page(after, edit.page - 1), {changed}),
            0.0)
      << name.toStdString();
  EXPECT_EQ(text_edit_checks::differing_outside(text_edit_checks::poppler_page(before, edit.page),
                                                text_edit_checks::poppler_page(after, edit.page),
                                                {changed}),
            0.0)
      << name.toStdString();
}

} // namespace

// A page of the program's own making: a TrueType subset as a composite font, whose glyphs
// cover "road" because another line uses its letters.
TEST(CliOwnFont, BuiltPageIsRewrittenInItsOwnFont) {
  QTemporaryDir dir;
  const QString in =
      write_temp(dir, QStringLiteral("in.pdf"),
                 text_edit_checks::subset_pdf({{40, 300, QStringLiteral("the path is long"), 14},
                                               {40, 200, QStringLiteral("a dry road"), 14}}));
  check_own_font_edit({in, 1, QStringLiteral("path"), QStringLiteral("road")});
  // A letter the subset lacks cannot be written in the page's font: a catalogue font draws it.
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto done = run_cli(
      {"replace-text", in, "--page", "1", "--at", "60,95", "--text", "the Zulu path", "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  EXPECT_FALSE(QJsonDocument::fromJson(done.out).object()["embedded_font"].toBool());
  EXPECT_EQ(text_edit_checks::poppler_words(fixtures::read_file(out)),
            (QStringList{"the", "Zulu", "path", "a", "dry", "road"}));
}

// A LaTeX paper (Type 1 subsets, custom encodings, no /ToUnicode) and a Writer book
// (TrueType subsets with their own codes and /ToUnicode).
TEST(CliOwnFont, CorpusPagesKeepTheirFontAndEveryOtherPixel) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  const QString tracemonkey = QDir(corpus).filePath(QStringLiteral("text/tracemonkey-paper.pdf"));
  const QString pdkids = QDir(corpus).filePath(QStringLiteral("text/pdkids-writer-55p.pdf"));
  check_own_font_edit({tracemonkey, 1, QStringLiteral("path"), QStringLiteral("road")});
  check_own_font_edit({pdkids, 3, QStringLiteral("path"), QStringLiteral("road")});
  // A whole sentence of common letters in the line's place.
  check_own_font_edit({tracemonkey, 1, QStringLiteral("path"), QStringLiteral("road")},
                      QStringLiteral("tual types on each road are the same for the loop. Our"));
  check_own_font_edit({pdkids, 3, QStringLiteral("path"), QStringLiteral("road")},
                      QStringLiteral("the road to the moon shone from her radiant hair"));
}

// spans names the real font beside the catalogue key, and the key follows the font's class.
TEST(CliOwnFont, SpansReportTheRealFont) {
  QTemporaryDir dir;
  struct Expect {
    QString in;
    int page;
    QString rawfont, family, font_class, key;
    bool bold, italic, reusable;
  };
  std::vector<Expect> cases = {
      {write_temp(dir, QStringLiteral("built.pdf"),
                  text_edit_checks::subset_pdf({{40, 300, QStringLiteral("Sans words"), 14}})),
       1,
       {},
       QStringLiteral("Liberation Sans"),
       QStringLiteral("sans"),
       QStringLiteral("Arial"),
       false,
       false,
       true},
      {write_temp(
           dir, QStringLiteral("helvetica.pdf"),
           fixtures::make_pdf({{300, 400, "BT /F1 12 Tf 50 350 Td (Old words) Tj ET\n", {}}})),
       1,
       QStringLiteral("Helvetica"),
       {},
       QStringLiteral("sans"),
       QStringLiteral("Arial"),
       false,
       false,
       false},
  };
  const QString corpus = fixtures::corpus_dir();
  if (!corpus.isEmpty()) {
    const QString text = QDir(corpus).filePath(QStringLiteral("text/"));
    cases.push_back({text + "tracemonkey-paper.pdf", 1, QStringLiteral("NimbusRomNo9L-Regu"),
                     QStringLiteral("Nimbus Roman No9 L"), QStringLiteral("serif"),
                     QStringLiteral("Times New Roman"), false, false, true});
    cases.push_back({text + "tracemonkey-paper.pdf", 1, QStringLiteral("NimbusRomNo9L-Medi"),
                     QStringLiteral("Nimbus Roman No9 L"), QStringLiteral("serif"),
                     QStringLiteral("Times New Roman Grassetto"), true, false, true});
    cases.push_back({text + "tracemonkey-paper.pdf", 1, QStringLiteral("NimbusRomNo9L-ReguItal"),
                     QStringLiteral("Nimbus Roman No9 L"), QStringLiteral("serif"),
                     QStringLiteral("Times New Roman Corsivo"), false, true, true});
    cases.push_back({text + "pdkids-writer-55p.pdf", 3, QStringLiteral("CenturyGothic"),
                     QStringLiteral("Century Gothic"), QStringLiteral("sans"),
                     QStringLiteral("Arial"), false, false, true});
    cases.push_back({text + "japanese-acrobat.pdf",
                     1,
                     QStringLiteral("GHJGKM+KozMinPr6N-Regular"),
                     {},
                     QStringLiteral("serif"),
                     QStringLiteral("Times New Roman"),
                     false,
                     false,
                     true});
  }
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.in.toStdString() + " " + e.rawfont.toStdString());
    const auto spans = run_cli({"spans", e.in, "--page", QString::number(e.page)});
    ASSERT_EQ(spans.code, 0);
    QJsonObject pick;
    for (const QJsonValue& v : QJsonDocument::fromJson(spans.out).array())
      if (pick.isEmpty() &&
          (e.rawfont.isEmpty() || v.toObject()["rawfont"].toString() == e.rawfont))
        pick = v.toObject();
    ASSERT_FALSE(pick.isEmpty());
    if (!e.family.isEmpty())
      EXPECT_EQ(pick["font_family"].toString(), e.family);
    EXPECT_EQ(pick["font_class"].toString(), e.font_class);
    EXPECT_EQ(pick["font"].toString(), e.key);
    EXPECT_EQ(pick["font_bold"].toBool(), e.bold);
    EXPECT_EQ(pick["font_italic"].toBool(), e.italic);
    EXPECT_EQ(pick["font_reusable"].toBool(), e.reusable);
  }
}

// Word writes a date as "2004", "-", "08" shown one after the other without a new position:
// the rewritten first part ends where the old one did, so the rest of the row stays put.
TEST(CliOwnFont, TextShownAfterTheEditWithoutANewPositionStaysPut) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  const QString in = QDir(corpus).filePath(QStringLiteral("text/word2010-tables.pdf"));
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.pdf"));
  const auto done =
      run_cli({"replace-text", in, "--page", "1", "--at", "290,366", "--text", "2040", "-o", out});
  ASSERT_EQ(done.code, 0) << done.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(done.out).object();
  ASSERT_EQ(report["old_text"].toString(), "2004");
  // The page's Arial,Bold is not embedded (another page embeds a regular Arial): the bold
  // catalogue twin writes it, not the regular program of another page.
  EXPECT_FALSE(report["embedded_font"].toBool());
  EXPECT_EQ(report["font"].toString(), "Arial Grassetto");
  const QJsonArray b = report["bbox"].toArray();
  // The rest of the row: "-08" right of the edited span.
  const QRect rest(int(b[2].toDouble()) + 2, int(b[1].toDouble()) - 1, 40,
                   int(b[3].toDouble() - b[1].toDouble()) + 3);
  const QByteArray before = fixtures::read_file(in), after = fixtures::read_file(out);
  for (const bool pdfium : {true, false}) {
    const QImage a =
        pdfium ? text_edit_checks::pdfium_page(before) : text_edit_checks::poppler_page(before);
    const QImage c =
        pdfium ? text_edit_checks::pdfium_page(after) : text_edit_checks::poppler_page(after);
    ASSERT_EQ(a.size(), c.size());
    EXPECT_EQ(a.copy(rest), c.copy(rest)) << (pdfium ? "PDFium" : "pdftoppm");
  }
  EXPECT_TRUE(text_edit_checks::poppler_words(after).join(' ').contains("2040-08"));
}
