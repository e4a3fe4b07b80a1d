// The check every written PDF passes before it is reported as written.
#include "core/document/output_check.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A PDF from its object bodies (object k+1 is objs[k]; 1 is the catalogue), with a correct
// cross-reference table.
QByteArray raw_pdf(const QList<QByteArray>& objs) {
  QByteArray out = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype k = 0; k < objs.size(); ++k) {
    offsets.append(out.size());
    out += QByteArray::number(k + 1) + " 0 obj\n" + objs.at(k) + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets)
    out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objs.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// Two pages for qpdf, whose page tree tells PDFium it has only one: the second page is one
// no reader built on PDFium shows.
QByteArray second_page_unloadable() {
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
}

struct Case {
  const char* name;
  QByteArray bytes;
  int expected;
  QList<int> must_load;
  const char* reason; // empty: the check passes
};

} // namespace

TEST(OutputCheck, RefusesWhatWouldNotOpenLacksPagesOrNoLongerLoads) {
  const QList<Case> cases = {
      {"sound", fixtures::blank_pdf(200, 200, 2), 2, {0, 1}, ""},
      {"sound, nothing asked of PDFium", fixtures::blank_pdf(200, 200, 3), 3, {}, ""},
      {"a page missing", fixtures::blank_pdf(200, 200, 2), 3, {}, "2 pagine invece di 3"},
      {"a page too many", fixtures::blank_pdf(200, 200, 2), 1, {}, "2 pagine invece di 1"},
      {"no PDF", QByteArray("not a pdf at all"), 1, {}, "non si apre"},
      {"empty", QByteArray(), 1, {}, "non si apre"},
      {"unloadable page promised", second_page_unloadable(), 2, {1}, "pagina 2"},
      {"unloadable page not promised", second_page_unloadable(), 2, {0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.reason == '\0') {
      EXPECT_NO_THROW(verify_output(c.bytes, c.expected, c.must_load));
      continue;
    }
    try {
      verify_output(c.bytes, c.expected, c.must_load);
      ADD_FAILURE() << "no refusal";
    } catch (const MorvenaError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.reason))) << e.what();
    }
  }
}

TEST(OutputCheck, PageCountOpensOrRefuses) {
  EXPECT_EQ(pdf_page_count(fixtures::blank_pdf(100, 100, 4)), 4);
  EXPECT_THROW(pdf_page_count(QByteArray("%PDF-1.4\n")), MorvenaError);
}

// The written file is checked where it lies: a long document's tree is read in pieces in
// parallel, and the count is still the pages qpdf's own walk finds, whatever the tree claims.
TEST(OutputCheck, WrittenFileOpensWithEveryPageOrIsRefused) {
  QTemporaryDir dir;
  const QByteArray long_pdf = fixtures::blank_pdf(100, 100, 1500);
  struct FileCase {
    const char* name;
    QByteArray bytes;
    int expected;
    const char* reason; // empty: the check passes; "*": refused, whatever the reason
  };
  const QList<FileCase> cases = {
      {"long and sound", long_pdf, 1500, ""},
      {"long, a page missing", long_pdf, 1501, "1500 pagine invece di 1501"},
      {"long, a page too many", long_pdf, 1499, "1500 pagine invece di 1499"},
      {"cut short", long_pdf.left(long_pdf.size() / 2), 1500, "*"},
      {"a count that lies", second_page_unloadable(), 2, ""},
      {"a count that lies, read as it claims", second_page_unloadable(), 1, "2 pagine invece di 1"},
      {"no PDF", QByteArray("not a pdf at all"), 1, "non si apre"},
      {"empty", QByteArray(), 1, "non si apre"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
    fixtures::write_file(path, c.bytes);
    if (*c.reason == '\0') {
      EXPECT_NO_THROW(verify_output_file(path, c.expected));
      continue;
    }
    try {
      verify_output_file(path, c.expected);
      ADD_FAILURE() << "no refusal";
    } catch (const MorvenaError& e) {
      if (*c.reason != '*') {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.reason))) << e.what();
      }
    }
  }
}
