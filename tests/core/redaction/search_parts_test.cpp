// The redaction's search read in parts of the page range at once: the same hits, marks and
// order for any number of parts, and as many addresses as pdftotext reads from the file.
#include "core/redaction/search_marks.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 90 pages; page p holds p % 4 addresses among other words (none on every fourth page).
QByteArray addresses_document() {
  QList<fixtures::PageSpec> pages;
  for (int p = 0; p < 90; ++p) {
    QString content;
    for (int line = 0; line < 6; ++line) {
      const QString words =
          line < p % 4 ? QStringLiteral("scrivere a utente%1.%2@esempio.it oggi").arg(p).arg(line)
                       : QStringLiteral("riga %1 senza indirizzi").arg(line);
      content +=
          QStringLiteral("BT /F1 11 Tf 60 %1 Td (%2) Tj ET\n").arg(720 - 20 * line).arg(words);
    }
    pages.append({595, 842, content, {}});
  }
  return fixtures::make_pdf(pages);
}

} // namespace

TEST(SearchParts, AnyNumberOfPartsFindsTheSameHitsInPageOrder) {
  REQUIRE_PROGRAM("pdftotext");
  const QByteArray pdf = addresses_document();
  const QList<redaction::SearchRule> rules = {{redaction::SearchRule::Pattern, "email"},
                                              {redaction::SearchRule::Term, "riga 5"}};
  const QList<redaction::SearchHit> one = redaction::search_hits(pdf, rules, 1);
  int previous_page = -1, addresses = 0;
  for (const redaction::SearchHit& h : one) {
    EXPECT_GE(h.page, previous_page);
    previous_page = h.page;
    addresses += h.text.contains('@') ? 1 : 0;
  }

  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("a.pdf"), pdf);
  QProcess p;
  p.start("pdftotext", {dir.filePath("a.pdf"), "-"});
  ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(addresses, text.count(QRegularExpression("utente[0-9.]+@esempio\\.it")));
  EXPECT_EQ(addresses, 22 * (0 + 1 + 2 + 3) + (0 + 1)); // 22 full rounds of four pages, then 88, 89

  for (int parts : {2, 3, 7, 90, 0}) {
    const QList<redaction::SearchHit> many = redaction::search_hits(pdf, rules, parts);
    ASSERT_EQ(many.size(), one.size()) << parts;
    for (qsizetype i = 0; i < one.size(); ++i) {
      EXPECT_EQ(many[i].page, one[i].page) << parts;
      EXPECT_EQ(many[i].text, one[i].text) << parts;
      ASSERT_EQ(many[i].marks.size(), one[i].marks.size()) << parts;
      for (qsizetype m = 0; m < one[i].marks.size(); ++m) {
        EXPECT_EQ(many[i].marks[m].page, one[i].marks[m].page);
        EXPECT_EQ(many[i].marks[m].rect, one[i].marks[m].rect);
      }
    }
  }
}

TEST(SearchParts, AnUnreadableDocumentStillFailsAsBefore) {
  EXPECT_ANY_THROW(
      redaction::search_hits("%PDF-1.4 not a document", {{redaction::SearchRule::Term, "x"}}, 3));
}
