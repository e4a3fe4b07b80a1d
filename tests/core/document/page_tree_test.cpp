// Page trees whose /Count values miscount their pages: the working copy, what it writes and the
// CLI's readers all find the pages qpdf's walk finds, in the tree's own order.
#include "core/document/document.h"
#include "core/document/page_summary.h"
#include "core/document/page_tree.h"
#include "core/document/qpdf_io.h"
#include "core/document/test_util.h"
#include "core/export/bake.h"
#include "core/project/asset_map.h"
#include "core/render/pdfium_lock.h"
#include "core/text/text_extract.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace {

// A page tree written as text: page numbers, ranges "a-b" and nodes in brackets. A node's
// /Count is its true number of pages unless "N|" right after its bracket says otherwise; "R"
// there makes it carry /Rotate 90 and /MediaBox [0 0 300 200] for the pages under it, which
// then have no media box of their own. Page N shows the text "Page N".
struct TreeBuilder {
  QPDF& pdf;
  std::vector<QPDFObjectHandle> pages; // page N at N - 1
  QStringList tokens;
  int at = 0;

  // The kids up to the closing bracket (or the end) go into `node`; returns their page count.
  long long fill(QPDFObjectHandle node, bool inherits) {
    std::vector<QPDFObjectHandle> kids;
    long long count = 0;
    while (at < tokens.size() && tokens.at(at) != QLatin1String("]")) {
      const QString token = tokens.at(at++);
      if (token == QLatin1String("[")) {
        QPDFObjectHandle kid =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
        long long claimed = -1;
        bool inherited = inherits;
        while (at < tokens.size() && tokens.at(at).endsWith(QLatin1Char('|'))) {
          const QString flag = tokens.at(at++).chopped(1);
          if (flag == QLatin1String("R")) {
            kid.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
            kid.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 300 200]"));
            inherited = true;
          } else {
            claimed = flag.toLongLong();
          }
        }
        const long long under = fill(kid, inherited);
        ++at; // "]"
        kid.replaceKey("/Count", QPDFObjectHandle::newInteger(claimed >= 0 ? claimed : under));
        kid.replaceKey("/Parent", node);
        kids.push_back(kid);
        count += under;
        continue;
      }
      const int first = token.section(QLatin1Char('-'), 0, 0).toInt();
      const int last =
          token.contains(QLatin1Char('-')) ? token.section(QLatin1Char('-'), 1).toInt() : first;
      for (int n = first; n <= last; ++n) {
        QPDFObjectHandle page = pages.at(static_cast<size_t>(n - 1));
        page.replaceKey("/Parent", node);
        if (inherits)
          page.removeKey("/MediaBox");
        kids.push_back(page);
        ++count;
      }
    }
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    return count;
  }
};

// `pages` pages regrouped as `tree` says, the root's /Count `root_count` (-1: true).
QByteArray tree_pdf(int pages, const QString& tree, long long root_count = -1) {
  QList<fixtures::PageSpec> specs;
  for (int i = 1; i <= pages; ++i)
    specs.append({612, 792, QStringLiteral("BT /F1 24 Tf 72 700 Td (Page %1) Tj ET").arg(i), {}});
  const QByteArray flat = fixtures::make_pdf(specs);
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {}, false);
  TreeBuilder builder{*pdf, pdf->getAllPages(), {}, 0};
  QString spaced = tree;
  spaced.replace(QLatin1String("["), QLatin1String(" [ "))
      .replace(QLatin1String("]"), QLatin1String(" ] "));
  spaced.replace(QLatin1String("|"), QLatin1String("| "));
  builder.tokens = spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
  const long long count = builder.fill(root, false);
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(root_count >= 0 ? root_count : count));
  return write_qpdf(*pdf);
}

struct TreeCase {
  const char* name;
  int pages;
  const char* tree;
  long long root_count;
  QList<int> order; // the page texts in the tree's order; empty: 1 … pages
};

QList<int> order_of(const TreeCase& c) {
  if (!c.order.isEmpty())
    return c.order;
  QList<int> out;
  for (int i = 1; i <= c.pages; ++i)
    out.append(i);
  return out;
}

const QList<TreeCase>& cases() {
  static const QList<TreeCase> list = {
      {"root too low", 150, "1-150", 148, {}},
      {"root too high", 7, "1-7", 9, {}},
      {"root zero", 3, "1-3", 0, {}},
      // The root right and long enough for the text workers, which start on its word.
      {"inner node too low under a true root", 150, "[40| 1-50] 51-150", -1, {}},
      {"inner node too low", 7, "[2| 1-3] [4 5] 6 7", -1, {}},
      {"inner node too high", 7, "[5| 1-3] [4 5] 6 7", -1, {}},
      {"nested, counts off at two levels, root too",
       9,
       "[[1 2] [4| 3-5]] [R| 3| 6 [7 8]] 9",
       11,
       {}},
      {"tree out of page order", 6, "[6 5] [1| 4 3] 2 1", 5, {6, 5, 4, 3, 2, 1}},
  };
  return list;
}

int pdfium_count(const QByteArray& bytes) {
  PdfiumDocument doc(bytes);
  PdfiumGuard lock(PDFIUM_LOCK);
  return FPDF_GetPageCount(doc.get());
}

// The text of every page of `bytes` as PDFium reads it, "Page N" each, joined by "/".
QString pdfium_texts(const QByteArray& bytes) {
  PdfDocument doc;
  doc.open_bytes(bytes);
  QStringList out;
  text_extract::for_each_page_words(doc, [&](int, const QList<text_extract::Word>& words) {
    QStringList parts;
    for (const text_extract::Word& w : words)
      parts.append(w.text);
    out.append(parts.join(QLatin1Char(' ')));
  });
  return out.join(QLatin1Char('/'));
}

QStringList expected_pages(const TreeCase& c) {
  QStringList out;
  for (int n : order_of(c))
    out.append(QStringLiteral("Page %1").arg(n));
  return out;
}

QString expected_texts(const TreeCase& c) { return expected_pages(c).join(QLatin1Char('/')); }

int pdfinfo_pages(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {path});
  p.waitForFinished(30000);
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)"))
                                        .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int qpdf_check(const QString& path) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  p.waitForFinished(30000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(PageTree, MiscountedFilesGetAMendedCopyForOtherReaders) {
  const QString path = QDir(doccore_test::temp_dir()).filePath(QStringLiteral("tree.pdf"));
  // Every tree of the table miscounts somewhere (this guards the table itself).
  for (const TreeCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = tree_pdf(c.pages, c.tree, c.root_count);
    doccore_test::Parsed parsed = doccore_test::parse(bytes);
    EXPECT_EQ(static_cast<int>(parsed.pages().size()), c.pages);
    EXPECT_FALSE(page_counts_true(*parsed.pdf));
    // Mended for a reader of the file alone (render).
    fixtures::write_file(path, bytes);
    const std::optional<QByteArray> mended = mended_page_tree_copy(path);
    ASSERT_TRUE(mended.has_value());
    EXPECT_EQ(pdfium_count(*mended), c.pages);
    EXPECT_EQ(pdfium_texts(*mended), expected_texts(c));
  }
  const QByteArray sound = tree_pdf(9, "[[1 2] [3-5]] [R| 6 [7 8]] 9");
  doccore_test::Parsed parsed = doccore_test::parse(sound);
  EXPECT_TRUE(page_counts_true(*parsed.pdf));
  // A sound tree is read as it is, not rewritten.
  fixtures::write_file(path, sound);
  EXPECT_FALSE(mended_page_tree_copy(path).has_value());
  // Nor is a file qpdf cannot read: the reader's own failure tells.
  fixtures::write_file(path, "not a pdf");
  EXPECT_FALSE(mended_page_tree_copy(path).has_value());
}

TEST(PageTree, WorkingCopyAndItsOutputAgreeWithTheTreesRealPages) {
  REQUIRE_PROGRAM("pdfinfo");
  REQUIRE_PROGRAM("qpdf");
  const QDir dir(doccore_test::temp_dir());
  for (const TreeCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    fixtures::write_file(in, tree_pdf(c.pages, c.tree, c.root_count));
    PdfDocument doc;
    doc.open_pdf(in);
    ASSERT_EQ(doc.page_count(), c.pages);
    {
      // The organizer's count and the text lookups' PDFium copy.
      PdfiumGuard lock(PDFIUM_LOCK);
      EXPECT_EQ(FPDF_GetPageCount(doc.pdfium_copy().get()), c.pages);
    }
    // The working copy as saved, and the export drawn from it.
    for (const QByteArray& out : {doc.output_bytes(), bake_bytes(doc, {})}) {
      EXPECT_EQ(pdfium_count(out), c.pages);
      EXPECT_EQ(pdfium_texts(out), expected_texts(c));
      doccore_test::Parsed written = doccore_test::parse(out);
      EXPECT_TRUE(page_counts_true(*written.pdf));
      const QString path = dir.filePath(QStringLiteral("out.pdf"));
      fixtures::write_file(path, out);
      EXPECT_EQ(pdfinfo_pages(path), c.pages);
      EXPECT_EQ(qpdf_check(path), 0);
    }
    // Sizes as the page tree read alone gives them: what the pages inherited stayed theirs.
    const PageSummary summary = read_page_summary(fixtures::read_file(in));
    ASSERT_EQ(summary.sizes.size(), c.pages);
    for (int i = 0; i < c.pages; ++i)
      EXPECT_EQ(summary.sizes.at(i),
                std::make_pair(doc.pages().at(i).width, doc.pages().at(i).height))
          << "page " << i + 1;

    // qpdf's own page operations refuse a root that miscounts; on the mended tree they work
    // and the counts stay true.
    doc.move_page(0, c.pages - 1);
    doc.remove_pages(0, 1);
    const QByteArray edited = doc.tobytes();
    EXPECT_EQ(pdfium_count(edited), c.pages - 1);
    QStringList moved = expected_pages(c);
    moved.move(0, c.pages - 1);
    moved.removeFirst();
    EXPECT_EQ(pdfium_texts(edited), moved.join(QLatin1Char('/')));
  }
}

TEST(PageTree, InheritedTurnAndBoxSurviveTheMend) {
  // Pages 6-8 take their /Rotate and /MediaBox from a node that the mend removes.
  PdfDocument doc;
  doc.open_bytes(tree_pdf(9, "[[1 2] [4| 3-5]] [R| 3| 6 [7 8]] 9", 11));
  ASSERT_EQ(doc.page_count(), 9);
  for (int i = 0; i < 9; ++i) {
    const bool turned = i >= 5 && i <= 7;
    EXPECT_EQ(doc.pages().at(i).width, turned ? 200 : 612) << i + 1;
    EXPECT_EQ(doc.pages().at(i).height, turned ? 300 : 792) << i + 1;
  }
  const QImage turned = doccore_test::render_pdfium(doc.tobytes(), 5, 36);
  EXPECT_EQ(turned.size(), QSize(100, 150));
}

TEST(PageTree, InsertedFilesThatMiscountBringTheirRealPages) {
  PdfDocument doc;
  doc.open_bytes(tree_pdf(2, "1 2"));
  const QDir dir(doccore_test::temp_dir());
  const QString other = dir.filePath(QStringLiteral("other.pdf"));
  fixtures::write_file(other, tree_pdf(5, "[2| 1-3] 4 5", 3));
  EXPECT_EQ(doc.insert_pdf_file(other, 1).size(), 5);
  EXPECT_EQ(doc.page_count(), 7);
  EXPECT_EQ(pdfium_texts(doc.tobytes()), "Page 1/Page 1/Page 2/Page 3/Page 4/Page 5/Page 2");
}

TEST(PageTree, CliReadersAgreeOnMiscountedTrees) {
  const QDir dir(doccore_test::temp_dir());
  for (const TreeCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    fixtures::write_file(in, tree_pdf(c.pages, c.tree, c.root_count));
    const fixtures::CliRun info = fixtures::run_cli({QStringLiteral("info"), in});
    ASSERT_EQ(info.code, 0) << info.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(info.out).object()[QStringLiteral("pages")].toInt(), c.pages);
    // Long enough for worker processes: they too read the pages the working copy has.
    for (const char* jobs : {"1", "4"}) {
      const fixtures::CliRun text = fixtures::run_cli({QStringLiteral("text"), in, "--jobs", jobs});
      ASSERT_EQ(text.code, 0) << text.err.constData();
      const QJsonArray pages = QJsonDocument::fromJson(text.out).array();
      QStringList texts;
      for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].toObject()[QStringLiteral("page")].toInt(), i + 1);
        QStringList parts;
        for (const QJsonValue& w : pages[i].toObject()[QStringLiteral("words")].toArray())
          parts.append(w.toArray()[4].toString());
        texts.append(parts.join(QLatin1Char(' ')));
      }
      EXPECT_EQ(texts.join(QLatin1Char('/')), expected_texts(c)) << "jobs " << jobs;
    }
    const QString last = QStringLiteral("Page %1").arg(order_of(c).last());
    const fixtures::CliRun hit = fixtures::run_cli({QStringLiteral("search"), in, last});
    ASSERT_EQ(hit.code, 0);
    const QJsonArray hits = QJsonDocument::fromJson(hit.out).array();
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.last().toObject()[QStringLiteral("page")].toInt(), c.pages);
    const QString prefix = dir.filePath(QStringLiteral("r"));
    const fixtures::CliRun render =
        fixtures::run_cli({QStringLiteral("render"), in, "--all", "--dpi", "18", "-o", prefix});
    ASSERT_EQ(render.code, 0) << render.err.constData();
    const QJsonArray files =
        QJsonDocument::fromJson(render.out).object()[QStringLiteral("files")].toArray();
    ASSERT_EQ(files.size(), c.pages);
    // One page alone is the same page: the last one too, whatever the root claims.
    const QString one = dir.filePath(QStringLiteral("one.png"));
    const QString last_number = QString::number(c.pages);
    const fixtures::CliRun page = fixtures::run_cli(
        {QStringLiteral("render"), in, "--page", last_number, "--dpi", "18", "-o", one});
    ASSERT_EQ(page.code, 0) << page.err.constData();
    EXPECT_EQ(QImage(one), QImage(files.last().toString()));
    EXPECT_NE(QImage(one), QImage(files.first().toString()));
    EXPECT_EQ(fixtures::run_cli(
                  {QStringLiteral("render"), in, "--page", QString::number(c.pages + 1), "-o", one})
                  .code,
              1);
    for (const QJsonValue& f : files)
      QFile::remove(f.toString());
  }
}

// The file tools that write a document from its own file (not through the working copy)
// count the pages right too.
TEST(PageTree, FileToolsWriteTrueCounts) {
  REQUIRE_PROGRAM("pdfinfo");
  REQUIRE_PROGRAM("qpdf");
  const QDir dir(doccore_test::temp_dir());
  for (const TreeCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    fixtures::write_file(in, tree_pdf(c.pages, c.tree, c.root_count));
    const QList<QStringList> commands = {
        {"compress", in, "-o", out},
        {"flatten", in, "-o", out},
        {"protect", in, "--user-password", "u", "--owner-password", "o", "-o", locked},
        {"unprotect", locked, "--password", "o", "-o", out},
    };
    for (const QStringList& command : commands) {
      QFile::remove(out);
      const fixtures::CliRun run = fixtures::run_cli(command);
      ASSERT_EQ(run.code, 0) << command.first().toStdString() << ": " << run.err.constData();
      if (command.first() == QLatin1String("protect"))
        continue; // read back through unprotect
      EXPECT_EQ(pdfinfo_pages(out), c.pages) << command.first().toStdString();
      EXPECT_EQ(pdfium_count(fixtures::read_file(out)), c.pages) << command.first().toStdString();
    }
  }
}
