// Words read from a file's own bytes, moved by the offsets of its page summary, land where the
// working copy has them: on pages shifted by their boxes here, and across the corpus.
#include "core/document/document.h"
#include "core/document/page_summary.h"
#include "core/text/text_extract.h"
#include "support/pdf_fixtures.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using text_extract::Word;

namespace {

using Pages = QList<QList<Word>>;

Pages through_working_copy(const QByteArray& bytes) {
  PdfDocument doc;
  doc.open_bytes(bytes);
  Pages out;
  text_extract::for_each_page_words(doc, [&](int, const QList<Word>& w) { out.append(w); });
  return out;
}

Pages from_bytes(const QByteArray& bytes, const PageSummary& summary) {
  Pages out;
  text_extract::for_each_page_words(bytes, {}, summary.offsets,
                                    [&](int, const QList<Word>& w) { out.append(w); });
  return out;
}

// Pages whose words differ in text, or whose boxes differ by more than a thousandth of a point.
int differing_pages(const Pages& a, const Pages& b) {
  int bad = 0;
  for (qsizetype p = 0; p < a.size(); ++p) {
    bool same = a.at(p).size() == b.at(p).size();
    for (qsizetype k = 0; same && k < a.at(p).size(); ++k) {
      const Word &x = a.at(p).at(k), &y = b.at(p).at(k);
      same = x.text == y.text && x.line == y.line && std::abs(x.x0 - y.x0) < 1e-3 &&
             std::abs(x.y0 - y.y0) < 1e-3 && std::abs(x.x1 - y.x1) < 1e-3 &&
             std::abs(x.y1 - y.y1) < 1e-3;
    }
    bad += same ? 0 : 1;
  }
  return bad;
}

} // namespace

TEST(TextFromBytes, ShiftedBoxesMatchTheWorkingCopy) {
  const QString text = QStringLiteral("BT /F1 12 Tf 120 300 Td (Via Roma 12) Tj ET");
  const QByteArray bytes = fixtures::make_pdf({
      {300, 400, text, {}},
      {300, 400, text, "/CropBox [100 50 250 380]"},
      {300, 400, text, "/CropBox [0 0 300 400]"},
  });
  const PageSummary summary = read_page_summary(bytes);
  ASSERT_EQ(summary.offsets.size(), 3);
  EXPECT_EQ(summary.offsets.at(1), std::make_pair(100.0, 50.0));
  const Pages a = through_working_copy(bytes), b = from_bytes(bytes, summary);
  ASSERT_EQ(a.size(), 3);
  ASSERT_EQ(b.size(), 3);
  EXPECT_EQ(a.at(1).size(), 3);
  EXPECT_EQ(differing_pages(a, b), 0);
  EXPECT_NEAR(b.at(1).at(0).x0, 20, 1.0); // 120 from the media box, 20 from the crop box

  // A turned page, or a crop box reaching outside the media box: no offsets at all.
  EXPECT_TRUE(
      read_page_summary(fixtures::make_pdf({{300, 400, text, {}}, {300, 400, text, "/Rotate 90"}}))
          .offsets.isEmpty());
  EXPECT_TRUE(read_page_summary(fixtures::make_pdf({{300, 400, text, "/CropBox [-5 0 300 400]"}}))
                  .offsets.isEmpty());
}

TEST(TextFromBytes, CorpusFilesReadAsTheWorkingCopyReadsThem) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  int compared = 0, pages = 0, differing = 0;
  QDirIterator it(corpus, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QByteArray bytes = fixtures::read_file(path);
    PageSummary summary;
    try {
      summary = read_page_summary(bytes);
    } catch (const std::exception&) {
      continue; // protected or unreadable: read through the working copy only
    }
    if (summary.offsets.isEmpty() || !summary.warnings.isEmpty() || summary.encrypted)
      continue;
    Pages a, b;
    try {
      a = through_working_copy(bytes);
    } catch (const std::exception&) {
      continue;
    }
    b = from_bytes(bytes, summary);
    ASSERT_EQ(a.size(), b.size()) << qPrintable(path);
    const int bad = differing_pages(a, b);
    EXPECT_LE(bad, 1) << qPrintable(path); // PDFium's spacing may split one word differently
    differing += bad;
    pages += static_cast<int>(a.size());
    ++compared;
  }
  EXPECT_GE(compared, 20);
  EXPECT_LE(differing * 100, pages) << differing << " of " << pages << " pages";
}
