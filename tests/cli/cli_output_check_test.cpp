// Every command that writes a PDF reports success only for an output that opens and holds
// the pages it should, also from an input that needed repair.
#include "core/document/output_check.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {

// `pdf` with its cross-reference table pointing nowhere: qpdf opens it only by repair.
QByteArray broken_xref(QByteArray pdf) {
  const qsizetype at = pdf.lastIndexOf("startxref");
  return pdf.left(at) + "startxref\n999999\n%%EOF\n";
}

struct Case {
  QStringList args;
  QString output;
  int pages;
  QString password;
};

QList<Case> cases_for(const QString& in, const QTemporaryDir& dir) {
  const QString out = dir.filePath("out.pdf");
  return {
      {{"extract", in, "--pages", "3,1", "-o", out}, out, 2, {}},
      {{"rotate", in, "--pages", "1", "--degrees", "90", "-o", out}, out, 3, {}},
      {{"merge", "-o", out, in, in}, out, 6, {}},
      {{"split", in, "--before", "2", "-o", dir.filePath("a.pdf"), out}, out, 2, {}},
      {{"compress", in, "-o", out}, out, 3, {}},
      {{"protect", in, "--user-password", "pw", "-o", out}, out, 3, "pw"},
      {{"unprotect", in, "--password", "", "-o", out}, out, 3, {}},
  };
}

} // namespace

TEST(CliOutputCheck, SoundAndRepairedInputsGiveOutputsThatOpenWithEveryPage) {
  for (const bool repaired : {false, true}) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    const QByteArray sound = fixtures::blank_pdf(300, 400, 3);
    fixtures::write_file(in, repaired ? broken_xref(sound) : sound);
    for (const Case& c : cases_for(in, dir)) {
      SCOPED_TRACE((repaired ? "repaired: " : "sound: ") + c.args.join(' ').toStdString());
      QFile::remove(c.output);
      const CliRun r = fixtures::run_cli(c.args);
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      const QByteArray written = fixtures::read_file(c.output);
      EXPECT_EQ(pdf_page_count(written, c.password), c.pages);
      // Every page loads in PDFium in what was written.
      const QList<bool> loadable = pdfium_loadable_pages(written, c.password);
      EXPECT_EQ(loadable, QList<bool>(c.pages, true));
    }
  }
}
