// The page sizes read from the page tree are the sizes the working copy gets by normalizing:
// on hand-made pages with every kind of turn and box, and on the whole corpus.
#include "core/document/page_summary.h"
#include "core/document/permissive_doc.h"
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace {

// Sizes, encryption and the presence of warnings must agree between the two ways of opening,
// whether the page tree is read in one walk or by several threads over ranges of pages.
void expect_same_as_normalized(const QByteArray& bytes, const QString& password,
                               const QString& what) {
  PermissiveDoc doc(bytes, password);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const PageSummary summary = read_page_summary(bytes, password, nullptr, threads);
    ASSERT_EQ(summary.sizes.size(), doc.page_count()) << qPrintable(what);
    for (int i = 0; i < doc.page_count(); ++i)
      EXPECT_EQ(summary.sizes.at(i), doc.page_size(i)) << qPrintable(what) << " page " << i + 1;
    EXPECT_EQ(summary.encrypted, doc.source_encrypted()) << qPrintable(what);
    if (!doc.warnings().isEmpty())
      EXPECT_FALSE(summary.warnings.isEmpty()) << qPrintable(what);
  }
}

// Pages 1-7 of widths 101…107 regrouped: root [A(1 2 3, turned) B(4) 5 6 7], with the root's
// /Count set to `root_count`.
QByteArray nested_tree(int root_count) {
  QList<fixtures::PageSpec> specs;
  for (int i = 1; i <= 7; ++i)
    specs.append({100.0 + i, 300, {}, {}});
  const QByteArray flat = fixtures::make_pdf(specs);
  std::unique_ptr<QPDF> pdf = open_qpdf(flat, {}, false);
  const std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
  QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
  const auto node = [&](std::vector<QPDFObjectHandle> kids, QPDFObjectHandle parent) {
    QPDFObjectHandle n = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
    n.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    n.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
    n.replaceKey("/Parent", parent);
    for (QPDFObjectHandle& k : kids)
      k.replaceKey("/Parent", n);
    return n;
  };
  QPDFObjectHandle a = node({pages[0], pages[1], pages[2]}, root);
  a.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
  QPDFObjectHandle b = node({pages[3]}, root);
  root.replaceKey("/Kids", QPDFObjectHandle::newArray({a, b, pages[4], pages[5], pages[6]}));
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(root_count));
  return write_qpdf(*pdf);
}

} // namespace

TEST(PageSummary, TurnsAndBoxesAsNormalizationMakesThem) {
  const QList<fixtures::PageSpec> pages = {
      {612, 792, {}, {}},
      {595.27559, 841.88976, {}, "/Rotate 90"},               // fractional sides
      {400, 300, {}, "/Rotate -90 /CropBox [10 20 110 220]"}, // crop off the origin, turned
      {400, 300, {}, "/Rotate 450"},                          // one turn and a quarter
      {400, 300, {}, "/Rotate 45"},                           // not a quarter turn: ignored
      {400, 300, {}, "/Rotate 180.4"},                        // a real rounded to 180
      {400, 300, {}, "/CropBox [300 200 0 0]"},               // reversed corners
      {400, 300, {}, "/CropBox [1 2 3]"},                     // unreadable crop box: media box
  };
  expect_same_as_normalized(fixtures::make_pdf(pages), {}, QStringLiteral("fixture"));
  const PageSummary s = read_page_summary(fixtures::make_pdf(pages));
  ASSERT_EQ(s.sizes.size(), pages.size());
  EXPECT_GT(s.sizes.at(1).first, 841.8);
  EXPECT_LT(s.sizes.at(1).second, 595.3);
  EXPECT_EQ(s.sizes.at(2), std::make_pair(200.0, 100.0));
  EXPECT_EQ(s.sizes.at(3), std::make_pair(300.0, 400.0));
  EXPECT_EQ(s.sizes.at(4), std::make_pair(400.0, 300.0));
  EXPECT_EQ(s.sizes.at(6), std::make_pair(300.0, 200.0));
  EXPECT_FALSE(s.encrypted);
  EXPECT_TRUE(s.warnings.isEmpty());
}

TEST(PageSummary, NestedAndMiscountedTreesReadAlikeByAnyNumberOfThreads) {
  for (const int root_count : {7, 9, 5}) {
    SCOPED_TRACE(root_count);
    const QByteArray bytes = nested_tree(root_count);
    expect_same_as_normalized(bytes, {}, QStringLiteral("nested"));
    for (const int threads : {2, 4, 7, 12}) {
      const PageSummary s = read_page_summary(bytes, {}, nullptr, threads);
      ASSERT_EQ(s.sizes.size(), 7) << threads;
      EXPECT_EQ(s.sizes.at(0), std::make_pair(300.0, 101.0)) << threads; // turned by its parent
      EXPECT_EQ(s.sizes.at(3), std::make_pair(104.0, 300.0)) << threads;
      EXPECT_EQ(s.sizes.at(6), std::make_pair(107.0, 300.0)) << threads;
      EXPECT_TRUE(s.offsets.isEmpty()) << threads; // a turned page: no plain shift
    }
  }
}

TEST(PageSummary, PasswordsAndBrokenInputFailAsOpeningDoes) {
  EXPECT_THROW(read_page_summary(QByteArray("not a pdf at all")), QpdfError);
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  const QByteArray locked = fixtures::read_file(corpus + "/encrypted/rc4-128-user.pdf");
  EXPECT_THROW(read_page_summary(locked), PasswordError);
  EXPECT_THROW(read_page_summary(locked, QStringLiteral("wrong")), PasswordError);
  const PageSummary s = read_page_summary(locked, QStringLiteral("view"));
  EXPECT_TRUE(s.encrypted);
  EXPECT_EQ(s.sizes.size(), 30);
}

TEST(PageSummary, CorpusSizesMatchTheNormalizedWorkingCopy) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  // The passwords the manifest gives (user=...), by file.
  QMap<QString, QString> passwords;
  for (const QString& line :
       QString::fromUtf8(fixtures::read_file(corpus + "/MANIFEST.tsv")).split('\n')) {
    const QStringList cols = line.split('\t');
    const QRegularExpressionMatch m =
        QRegularExpression("user=(\\S+)").match(cols.size() > 8 ? cols.at(8) : QString());
    if (m.hasMatch())
      passwords.insert(cols.at(0), m.captured(1));
  }
  int compared = 0;
  QDirIterator it(corpus, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString name = path.mid(corpus.size() + 1);
    const QByteArray bytes = fixtures::read_file(path);
    const QString password = passwords.value(name);
    try {
      PermissiveDoc probe(bytes, password);
    } catch (const std::exception&) {
      continue; // files that do not open at all are the opening tests' business
    }
    expect_same_as_normalized(bytes, password, name);
    ++compared;
  }
  EXPECT_GE(compared, 50);
}
