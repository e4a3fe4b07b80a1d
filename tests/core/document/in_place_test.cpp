// A document read in place (the command line's way) is the same working copy as one read
// into memory: after opening and after inserting other files, written alike byte for byte,
// and the written file is checked from the disk before it replaces the target.
#include "core/document/document.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray merged(const QStringList& files, bool in_place) {
  PdfDocument doc;
  if (in_place)
    doc.open_pdf_in_place(files.first());
  else
    doc.open_pdf(files.first());
  for (qsizetype i = 1; i < files.size(); ++i)
    doc.insert_pdf_file(files.at(i), i == 1 ? std::optional<int>(0) : std::nullopt);
  return doc.tobytes();
}

} // namespace

TEST(InPlace, ReadsAsFromMemoryAndWritesTheSameBytes) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
  fixtures::write_file(a, fixtures::make_pdf({{612, 792, "0 0 1 rg 10 10 100 100 re f"},
                                              {300, 400, "1 0 0 rg 5 5 50 50 re f"}}));
  fixtures::write_file(b, fixtures::blank_pdf(200, 200, 3));
  QList<QStringList> cases = {{a}, {a, b}, {b, a, b}};
  const QString corpus = fixtures::corpus_dir();
  if (!corpus.isEmpty()) {
    // Fields, outlines and inherited attributes come along with the pages.
    for (const char* name : {"forms/irs-f1040-prefilled.pdf", "forms/lu-modele160-2019.pdf"})
      if (QFile::exists(corpus + "/" + name))
        cases.append({corpus + "/" + name, a, corpus + "/" + name});
  }
  for (const QStringList& files : cases)
    EXPECT_EQ(merged(files, true), merged(files, false)) << files.join(' ').toStdString();
}

TEST(InPlace, TheWrittenFileIsCheckedAndAppearsWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 4));
  PdfDocument doc;
  doc.open_pdf_in_place(in);
  EXPECT_TRUE(doc.source_bytes().isEmpty());
  doc.insert_pdf_file(in);
  doc.write_checked_output(out);
  PdfDocument back;
  back.open_pdf(out);
  EXPECT_EQ(back.page_count(), 8);
  EXPECT_EQ(fixtures::read_file(out), doc.tobytes());

  // A target that cannot be written: the failure is reported and nothing is left behind.
  EXPECT_THROW(doc.write_checked_output(dir.filePath("missing/out.pdf")), MorvenaError);
  EXPECT_THROW(doc.write_checked_output(dir.path()), MorvenaError);
  EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
}
