// morvena-cli text and search on a small PDF written here.
#include "core/document/qpdf_io.h"
#include "support/cjk_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace {

// Checks the JSON that text and search print, running the program as a child process and keeping
// its exit code and stdout. Inputs are generated so that the expected words, pages and boxes are
// known beforehand. Much of the work is comparison: a run with --jobs 1 is the reference, and runs
// with several workers must print exactly the same bytes, also for page trees with wrong counts
// and for rotated pages. A last test searches text whose glyphs are separate words.
struct Out {
  int code;
  QByteArray out;
};

// Waits up to 30 seconds and drops stderr, so tests here can judge a failure by its exit code but
// not by its message.
Out run_cli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), args);
  p.waitForFinished(30000);
  return {p.exitCode(), p.readAllStandardOutput()};
}

// `pages` pages "Pagina N", the first three moved under an intermediate node of their own and
// the root's /Count set to its number of kids: a tree whose counts lie, which qpdf mends.
QByteArray miscounted_tree(int pages) {
  // Needs at least three pages, since the first three are moved by index and the rest are copied
  // from the fourth on.
  QList<fixtures::PageSpec> specs;
  for (int i = 0; i < pages; ++i)
    specs.append({300, 400, QStringLiteral("BT /F1 12 Tf 40 350 Td (Pagina %1) Tj ET").arg(i + 1)});
  const QByteArray flat = fixtures::make_pdf(specs);
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {}, false);
  // The page handles are collected while the tree is still flat and consistent; everything below
  // rearranges it through them.
  std::vector<QPDFObjectHandle> all = pdf->getAllPages();
  QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
  QPDFObjectHandle group =
      pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 3 >>"));
  group.replaceKey("/Kids", QPDFObjectHandle::newArray({all[0], all[1], all[2]}));
  group.replaceKey("/Parent", root);
  // Each moved page must point back to its new parent, or the tree would be inconsistent in more
  // than its count.
  for (int i = 0; i < 3; ++i)
    all[static_cast<size_t>(i)].replaceKey("/Parent", group);
  std::vector<QPDFObjectHandle> kids{group};
  kids.insert(kids.end(), all.begin() + 3, all.end());
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
  // The wrong count: with 150 pages the root has 1 group and 147 direct pages as kids, so it
  // claims 148.
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
  return write_qpdf(*pdf);
}

} // namespace

// The first page is blank and must still appear, with an empty word list, so that entries line up
// with pages. The second holds two words at a known position.
TEST(CliText, WordsAndSearchAsJson) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("in.pdf"));
  fixtures::write_file(src, fixtures::make_pdf({{300, 400, {}},
                                                {300, 400,
                                                 QStringLiteral("BT /F1 12 Tf 40 350 Td "
                                                                "(Via Roma) Tj ET")}}));
  const Out all = run_cli({QStringLiteral("text"), src});
  ASSERT_EQ(all.code, 0);
  const QJsonArray pages = QJsonDocument::fromJson(all.out).array();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].toObject()[QStringLiteral("words")].toArray().isEmpty());
  const QJsonArray words = pages[1].toObject()[QStringLiteral("words")].toArray();
  ASSERT_EQ(words.size(), 2);
  // A word is an array of eight values: the first four are its box, and the text is at index 4.
  EXPECT_EQ(words[1].toArray().size(), 8);
  EXPECT_EQ(words[1].toArray()[4].toString(), QStringLiteral("Roma"));
  // The text starts at x = 40 in the content stream; the tolerance of 1 leaves room for the
  // glyph's own side bearing.
  EXPECT_NEAR(words[0].toArray()[0].toDouble(), 40, 1.0);

  const Out one = run_cli({QStringLiteral("text"), src, QStringLiteral("--page"), "2"});
  ASSERT_EQ(one.code, 0);
  const QJsonArray only = QJsonDocument::fromJson(one.out).array();
  ASSERT_EQ(only.size(), 1);
  // The array has one entry, but its page number remains that of the document, 2, and does not
  // restart at 1.
  EXPECT_EQ(only[0].toObject()[QStringLiteral("page")].toInt(), 2);
  // A page past the end is found out from the document and gives 1; a missing file argument is a
  // usage error and gives 2.
  EXPECT_EQ(run_cli({QStringLiteral("text"), src, QStringLiteral("--page"), "3"}).code, 1);
  EXPECT_EQ(run_cli({QStringLiteral("text")}).code, 2);

  // The query differs in case and spans two words, yet gives a single hit with one box.
  const Out hits = run_cli({QStringLiteral("search"), src, QStringLiteral("via roma")});
  ASSERT_EQ(hits.code, 0);
  const QJsonArray h = QJsonDocument::fromJson(hits.out).array();
  ASSERT_EQ(h.size(), 1);
  EXPECT_EQ(h[0].toObject()[QStringLiteral("page")].toInt(), 2);
  EXPECT_EQ(h[0].toObject()[QStringLiteral("box")].toArray().size(), 4);
  EXPECT_EQ(run_cli({QStringLiteral("search"), src}).code, 2);
}

TEST(CliText, WorkerProcessesGiveTheSameResultInPageOrder) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("long.pdf"));
  QList<fixtures::PageSpec> pages;
  for (int i = 0; i < 150; ++i)
    pages.append(
        {300, 400, QStringLiteral("BT /F1 12 Tf 40 350 Td (Pagina %1 x\\\\\"y) Tj ET").arg(i + 1)});
  fixtures::write_file(src, fixtures::make_pdf(pages));
  const Out one = run_cli({QStringLiteral("text"), src, QStringLiteral("--jobs"), "1"});
  const Out many = run_cli({QStringLiteral("text"), src, QStringLiteral("--jobs"), "3"});
  ASSERT_EQ(one.code, 0);
  ASSERT_EQ(many.code, 0);
  // Compares raw bytes, so page order, separators and number formatting must agree as well as the
  // content.
  EXPECT_EQ(one.out, many.out);
  QJsonParseError error{};
  const QJsonArray all = QJsonDocument::fromJson(many.out, &error).array();
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  ASSERT_EQ(all.size(), 150);
  for (int i = 0; i < 150; ++i) {
    const QJsonObject page = all[i].toObject();
    EXPECT_EQ(page[QStringLiteral("page")].toInt(), i + 1);
    const QJsonArray words = page[QStringLiteral("words")].toArray();
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[1].toArray()[4].toString(), QString::number(i + 1));
    EXPECT_EQ(words[2].toArray()[4].toString(), QStringLiteral("x\\\"y")); // JSON escapes
  }
  const Out range = run_cli({QStringLiteral("text"), src, QStringLiteral("--pages"), "149-150"});
  ASSERT_EQ(range.code, 0);
  const QJsonArray tail = QJsonDocument::fromJson(range.out).array();
  ASSERT_EQ(tail.size(), 2);
  // Page 149 sits at index 148 of the full result; a range must yield the very same entry.
  EXPECT_EQ(tail[0], all[148]);
  // In turn: a reversed range, a start below page 1, an end one past the last page, and text that
  // is no range.
  for (const char* bad : {"3-2", "0-4", "1-151", "x"})
    EXPECT_NE(run_cli({QStringLiteral("text"), src, QStringLiteral("--pages"), bad}).code, 0)
        << bad;
  EXPECT_EQ(run_cli({QStringLiteral("text"), src, QStringLiteral("--jobs"), "0"}).code, 2);

  // The search in worker processes: the same hits in page order; none at all is still [].
  const Out hits_one = run_cli({"search", src, "pagina 14", "--jobs", "1"});
  const Out hits_many = run_cli({"search", src, "pagina 14", "--jobs", "3"});
  ASSERT_EQ(hits_many.code, 0);
  EXPECT_EQ(hits_one.out, hits_many.out);
  const QJsonArray found = QJsonDocument::fromJson(hits_many.out).array();
  // "Pagina 114" does not contain "pagina 14" as a plain substring, which would give 11 hits.
  // Counting it means that the query's words are matched inside the page's words: 14 is found in
  // 114.
  ASSERT_EQ(found.size(), 12); // 14, 114 and 140 … 149
  EXPECT_EQ(found[0].toObject()[QStringLiteral("page")].toInt(), 14);
  EXPECT_EQ(found[11].toObject()[QStringLiteral("page")].toInt(), 149);
  EXPECT_EQ(run_cli({"search", src, "assente", "--jobs", "3"}).out.trimmed(), "[]");
}

// Workers start before the whole page tree is read; a tree whose counts lie, or a page that
// is turned, must still give what one process reading the working copy gives.
TEST(CliText, WorkersAgreeWithOneProcessOnTreesThatAreNotPlain) {
  QTemporaryDir dir;
  const QString miscounted = dir.filePath(QStringLiteral("miscounted.pdf"));
  fixtures::write_file(miscounted, miscounted_tree(150));
  QList<fixtures::PageSpec> pages;
  // Index 120 is page 121, so the rotated page lies well inside the document and not on the first
  // page.
  for (int i = 0; i < 150; ++i)
    pages.append({300, 400, QStringLiteral("BT /F1 12 Tf 40 350 Td (Pagina %1) Tj ET").arg(i + 1),
                  i == 120 ? QStringLiteral("/Rotate 90") : QString()});
  const QString turned = dir.filePath(QStringLiteral("turned.pdf"));
  fixtures::write_file(turned, fixtures::make_pdf(pages));
  for (const QString& src : {miscounted, turned}) {
    SCOPED_TRACE(src.toStdString());
    const Out one = run_cli({QStringLiteral("text"), src, QStringLiteral("--jobs"), "1"});
    const Out many = run_cli({QStringLiteral("text"), src, QStringLiteral("--jobs"), "4"});
    ASSERT_EQ(one.code, 0);
    EXPECT_EQ(one.out, many.out);
    const QJsonArray all = QJsonDocument::fromJson(many.out).array();
    ASSERT_EQ(all.size(), 150); // the pages the tree holds, not the count its root claims
    // The last page must read "Pagina 150". Trusting the miscounted root, which claims 148, would
    // lose the last two pages.
    EXPECT_EQ(all.last().toObject()[QStringLiteral("words")].toArray()[1].toArray()[4].toString(),
              QString::number(all.size()));
    // Page 150 lies beyond the claimed count too, so a search that stopped there would differ
    // between the two runs.
    EXPECT_EQ(run_cli({"search", src, "pagina 150", "--jobs", "4"}).out,
              run_cli({"search", src, "pagina 150", "--jobs", "1"}).out);
  }
}

// A file that sets each CJK glyph as a word of its own: the query without spaces finds the
// glyphs, from one process and from worker processes alike, and the box is theirs.
TEST(CliText, SearchRunsAcrossGlyphWordsOfCjkText) {
  QTemporaryDir dir;
  const QString in = dir.filePath("cjk.pdf");
  fixtures::write_file(in, fixtures::script_lines_pdf({{QString::fromUtf8("红军长征"), 350},
                                                       {QString::fromUtf8("歩行者は右側"), 320}}));
  const QJsonArray words =
      QJsonDocument::fromJson(run_cli({"text", in}).out).array()[0].toObject()["words"].toArray();
  // Four glyphs on the first line and six on the second.
  ASSERT_EQ(words.size(), 10); // one word a glyph
  for (const QStringList& jobs : {QStringList{"--jobs", "1"}, QStringList{"--jobs", "2"}}) {
    const Out found = run_cli(QStringList{"search", in, QString::fromUtf8("红军")} + jobs);
    ASSERT_EQ(found.code, 0);
    const QJsonArray hits = QJsonDocument::fromJson(found.out).array();
    ASSERT_EQ(hits.size(), 1);
    const QJsonArray box = hits[0].toObject()["box"].toArray();
    const QJsonArray first = words[0].toArray(), second = words[1].toArray();
    // The hit's box takes left and top from the first glyph and right and bottom from the second,
    // so it covers the two matched glyphs and not the whole line.
    EXPECT_EQ(box[0], first[0]);
    EXPECT_EQ(box[1], first[1]);
    EXPECT_EQ(box[2], second[2]);
    EXPECT_EQ(box[3], second[3]);
    // Three glyphs from the second line must also join into one hit, not one for each glyph.
    const Out walk = run_cli(QStringList{"search", in, QString::fromUtf8("歩行者")} + jobs);
    EXPECT_EQ(QJsonDocument::fromJson(walk.out).array().size(), 1);
  }
}
