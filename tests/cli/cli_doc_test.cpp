// The document subcommands of morvena-cli, run as child processes: results written
// through the document model (normalized), and bad input refused with exit 1, one line on
// stderr and no output file.
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace doccore_test;

namespace {

// Runs the document commands on small generated PDFs, plus two encrypted corpus files where the
// corpus is present, and checks the exit code, both output streams and the files left on disk.
// Pages carry distinct widths, so the widths read back from a result show which pages arrived and
// in what order. In the success test the merged file becomes the input of extract and split, so a
// wrong merge upsets the later checks too. The failure cases share their output paths, which must
// stay absent throughout.
struct Files {
  QString dir = temp_dir();
  QString path(const QString& name) const { return QDir(dir).filePath(name); }
  QString pdf(const QString& name, const QByteArray& data) const {
    fixtures::write_file(path(name), data);
    return path(name);
  }
};

// Pages told apart by their width: 101, 102, …
QByteArray widths_pdf(int n, const QString& extra = {}) {
  QList<fixtures::PageSpec> specs;
  // The extra text goes on each page alike, so a caller can give the whole document an entry such
  // as /Rotate 90. The height stays 200, which makes a turned page easy to spot: 101 x 200 becomes
  // 200 x 101.
  for (int i = 1; i <= n; ++i)
    specs.append({100.0 + i, 200, {}, extra});
  return fixtures::make_pdf(specs);
}

QList<double> widths(const QString& path) {
  PermissiveDoc doc(fixtures::read_file(path));
  QList<double> out;
  for (int i = 0; i < doc.page_count(); ++i)
    out.append(doc.page_size(i).first);
  return out;
}

// Every page of the file as stored: no /Rotate and a [0 0 w h] MediaBox.
void expect_normalized(const QString& path) {
  // Reads the page dictionaries themselves, because a page size alone does not tell whether a turn
  // was worked into the page or left in /Rotate.
  Parsed p = parse(fixtures::read_file(path));
  for (QPDFObjectHandle page : p.pages()) {
    EXPECT_FALSE(page.hasKey("/Rotate"));
    EXPECT_FALSE(page.hasKey("/CropBox"));
    const QList<double> box = rect(page.getKey("/MediaBox"));
    // Guards the indexing below. A failed ASSERT returns from this helper only, so the calling
    // test still runs its remaining checks.
    ASSERT_EQ(box.size(), 4);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
  }
}

} // namespace

TEST(CliDocuments, InfoReportsPagesSizesWarningsAndEncryption) {
  Files f;
  const CliResult r = run_cli({"info", f.pdf("in.pdf", widths_pdf(2, "/Rotate 90"))});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(info.value("pages").toInt(), 2);
  // Sizes are reported as displayed: pages stored as 101 x 200 and 102 x 200 with /Rotate 90 come
  // out as 200 x 101 and 200 x 102.
  EXPECT_EQ(info.value("sizes").toArray(),
            (QJsonArray{QJsonArray{200, 101}, QJsonArray{200, 102}}));
  EXPECT_EQ(info.value("warnings").toArray(), QJsonArray{});
  EXPECT_FALSE(info.value("encrypted").toBool());
}

TEST(CliDocuments, MergeExtractSplitRotateInsertImage) {
  Files f;
  const QString a = f.pdf("a.pdf", widths_pdf(3));
  // With its quarter turn this 300 x 400 page shows as 400 x 300, so it counts as width 400 in the
  // merged file.
  const QString b = f.pdf("b.pdf", fixtures::make_pdf({{300, 400, {}, "/Rotate 270"}}));

  ASSERT_EQ(run_cli({"merge", "-o", f.path("m.pdf"), a, b}).code, 0);
  EXPECT_EQ(widths(f.path("m.pdf")), (QList<double>{101, 102, 103, 400}));
  expect_normalized(f.path("m.pdf"));

  // The list sets the order of the output, and a range expands in place: 4, 1, 2-3 gives widths
  // 400, 101, 102, 103.
  ASSERT_EQ(run_cli({"extract", f.path("m.pdf"), "--pages", "4,1,2-3", "-o", f.path("e.pdf")}).code,
            0);
  EXPECT_EQ(widths(f.path("e.pdf")), (QList<double>{400, 101, 102, 103}));

  // The number is the first page of the second file, so 2 leaves one page in s1 and the other
  // three in s2. Both output names follow a single -o.
  ASSERT_EQ(
      run_cli({"split", f.path("m.pdf"), "--before", "2", "-o", f.path("s1.pdf"), f.path("s2.pdf")})
          .code,
      0);
  EXPECT_EQ(widths(f.path("s1.pdf")), (QList<double>{101}));
  EXPECT_EQ(widths(f.path("s2.pdf")), (QList<double>{102, 103, 400}));

  // Page 2 is left out of the list to show that its size stays 102 x 200 while its neighbours swap
  // width and height.
  ASSERT_EQ(run_cli({"rotate", a, "--pages", "1,3", "--degrees", "90", "-o", f.path("r.pdf")}).code,
            0);
  PermissiveDoc r(fixtures::read_file(f.path("r.pdf")));
  EXPECT_EQ(r.page_size(0), std::make_pair(200.0, 101.0));
  EXPECT_EQ(r.page_size(1), std::make_pair(102.0, 200.0));
  EXPECT_EQ(r.page_size(2), std::make_pair(200.0, 103.0));
  expect_normalized(f.path("r.pdf"));

  // The image is twice as wide as high, and the page made for it keeps that ratio: 842 / 2 = 421.
  QImage img(100, 50, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(f.path("i.png")));
  ASSERT_EQ(run_cli({"insert-image", a, f.path("i.png"), "--at", "2", "-o", f.path("i.pdf")}).code,
            0);
  PermissiveDoc with_image(fixtures::read_file(f.path("i.pdf")));
  ASSERT_EQ(with_image.page_count(), 4);
  EXPECT_EQ(with_image.page_size(1), std::make_pair(842.0, 421.0));
  // Without --at the image page goes after the last one, at index 3 of a file that had three
  // pages.
  ASSERT_EQ(run_cli({"insert-image", a, f.path("i.png"), "-o", f.path("j.pdf")}).code, 0);
  EXPECT_EQ(PermissiveDoc(fixtures::read_file(f.path("j.pdf"))).page_size(3),
            std::make_pair(842.0, 421.0));
}

TEST(CliDocuments, PasswordProtectedInput) {
  const QString corpus = fixtures::corpus_dir();
  // The corpus is optional, so its absence skips the test instead of failing it.
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  Files f;
  const QString in = corpus + "/encrypted/aes256-r6-acrobat-user.pdf";
  const CliResult ok =
      run_cli({"extract", in, "--pages", "2", "--password", "view", "-o", f.path("x.pdf")});
  ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
  // A page taken from a protected file stays protected, with the same password.
  EXPECT_TRUE(parse(fixtures::read_file(f.path("x.pdf")), "view").pdf->isEncrypted());
}

TEST(CliDocuments, BadInputExitsOneWithOneLineAndNoOutput) {
  Files f;
  // Three pages fix the limits used below: page 4 and page 9 do not exist, and a split before 4
  // would leave the second file empty.
  const QString good = f.pdf("good.pdf", widths_pdf(3));
  const QString junk = f.pdf("junk.pdf", "this is not a PDF file at all");
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  // A readable image is needed here so that the bad position is the only thing wrong in the case
  // that uses it.
  img.save(f.path("ok.png"));
  fixtures::write_file(f.path("bad.png"), "not an image");
  const QString corpus = fixtures::corpus_dir();
  // Stays empty without the corpus, and the password cases are then left out while the others
  // still run.
  const QString locked = corpus.isEmpty() ? QString() : corpus + "/encrypted/rc4-128-user.pdf";
  // Shared by the cases that write, so a file left by one of them fails the checks of that case
  // and of those after it.
  const QString out = f.path("out.pdf");

  struct Case {
    const char* name;
    QStringList args;
  };
  QList<Case> cases = {
      {"missing file", {"info", f.path("nope.pdf")}},
      {"not a pdf", {"info", junk}},
      {"merge missing", {"merge", "-o", out, good, f.path("nope.pdf")}},
      {"merge junk", {"merge", "-o", out, good, junk}},
      {"page out of range", {"extract", good, "--pages", "1,4", "-o", out}},
      {"page zero", {"extract", good, "--pages", "0", "-o", out}},
      {"malformed list", {"extract", good, "--pages", "1,,x", "-o", out}},
      {"reversed range", {"extract", good, "--pages", "3-1", "-o", out}},
      {"rotate range", {"rotate", good, "--pages", "9", "--degrees", "90", "-o", out}},
      {"split too far", {"split", good, "--before", "4", "-o", out, f.path("out2.pdf")}},
      {"split at one", {"split", good, "--before", "1", "-o", out, f.path("out2.pdf")}},
      {"image missing", {"insert-image", good, f.path("nope.png"), "-o", out}},
      {"image junk", {"insert-image", good, f.path("bad.png"), "-o", out}},
      {"image position", {"insert-image", good, f.path("ok.png"), "--at", "5", "-o", out}},
      {"write into a missing folder", {"merge", "-o", f.path("no/dir/out.pdf"), good}},
  };
  if (!locked.isEmpty()) {
    cases.append({"missing password", {"info", locked}});
    cases.append({"wrong password", {"info", locked, "--password", "nope"}});
    cases.append({"extract wrong password",
                  {"extract", locked, "--pages", "1", "--password", "x", "-o", out}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = run_cli(c.args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_FALSE(r.crashed);
    // No newline inside the trimmed text means at most one line; the next check rules out an empty
    // one.
    EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(f.path("out2.pdf")));
  }
  // Usage errors are exit 2.
  EXPECT_EQ(run_cli({"rotate", good, "--pages", "1", "--degrees", "45", "-o", out}).code, 2);
  // A split needs two output names, and one is given. This is wrong whatever the document holds,
  // unlike a page number that only the page count can refuse, hence 2 and not 1.
  EXPECT_EQ(run_cli({"split", good, "--before", "2", "-o", out}).code, 2);
  EXPECT_EQ(run_cli({"extract", good, "-o", out}).code, 2);
  EXPECT_FALSE(QFile::exists(out));
  for (const char* cmd : {"info", "merge", "extract", "split", "rotate", "insert-image"}) {
    // Asking for help is a success, and the text goes to stdout rather than stderr.
    const CliResult h = run_cli({cmd, "--help"});
    EXPECT_EQ(h.code, 0) << cmd;
    EXPECT_TRUE(h.out.startsWith("usage: morvena-cli " + QString::fromLatin1(cmd))) << cmd;
  }
}
