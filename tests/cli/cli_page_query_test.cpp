// morvena-cli spans and blocks read only the pages asked for, from the file in place: what
// they print is what the working copy gives for those pages, and a range of pages in one run
// is the single-page calls one after the other.
#include "core/document/document.h"
#include "core/text/text_edit.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

using fixtures::run_cli;

namespace {

QString text_row(double x, double y, const char* text, const char* colour = "0 g") {
  return QStringLiteral("BT %1 /F1 12 Tf %2 %3 Td (%4) Tj ET\n")
      .arg(colour)
      .arg(x)
      .arg(y)
      .arg(text);
}

// Pages whose normalization does something different each: none, an offset crop box, a turn,
// a turn with a crop box, and a page whose first rows lie in a layer the document hides.
QByteArray mixed_pages() {
  const QString rows = text_row(40, 450, "The first paragraph runs over") +
                       text_row(40, 436, "three lines of text that fill") +
                       text_row(40, 422, "the column.") +
                       text_row(40, 380, "A second paragraph below it", "0.2 0.3 0.9 rg");
  QByteArray bytes = fixtures::make_pdf({
      {400, 500, rows, {}},
      {400, 500, rows, "/CropBox [20 30 380 470]"},
      {400, 500, rows, "/Rotate 90"},
      {400, 500, rows, "/Rotate 270 /CropBox [10 10 390 490]"},
      {400,
       500,
       "/OC /hidden BDC " + text_row(40, 450, "Words in a hidden layer") + "EMC " +
           text_row(40, 300, "Words outside of it"),
       {}},
  });
  // The layer: hidden by the document's default configuration.
  QPDF pdf;
  pdf.processMemoryFile("mixed", bytes.constData(), static_cast<size_t>(bytes.size()));
  QPDFObjectHandle layer =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Hidden) >>"));
  QPDFObjectHandle layers = QPDFObjectHandle::newArray();
  layers.appendItem(layer);
  QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
  config.replaceKey("/OFF", layers);
  config.replaceKey("/Order", layers);
  QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
  properties.replaceKey("/OCGs", layers);
  properties.replaceKey("/D", config);
  pdf.getRoot().replaceKey("/OCProperties", properties);
  QPDFObjectHandle page = pdf.getAllPages().back();
  QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
  names.replaceKey("/hidden", layer);
  page.getKey("/Resources").replaceKey("/Properties", names);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                    static_cast<qsizetype>(buffer->getSize()));
}

QJsonValue parsed(const fixtures::CliRun& r) {
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.left(200).toStdString();
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Every page of `path` through spans and blocks, one page at a time and as one range, against
// the working copy's own records of the page.
void check_against_working_copy(const QString& path) {
  PdfDocument doc;
  doc.open_pdf(path);
  const int count = doc.page_count();
  ASSERT_GT(count, 0);
  const QString range = QStringLiteral("1-%1").arg(count);
  const QJsonArray span_pages = parsed(run_cli({"spans", path, "--pages", range})).toArray();
  const QJsonArray block_pages = parsed(run_cli({"blocks", path, "--pages", range})).toArray();
  ASSERT_EQ(span_pages.size(), count);
  ASSERT_EQ(block_pages.size(), count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i + 1);
    const QString n = QString::number(i + 1);
    const QJsonArray spans = parsed(run_cli({"spans", path, "--page", n})).toArray();
    const QJsonArray blocks = parsed(run_cli({"blocks", path, "--page", n})).toArray();
    EXPECT_EQ(spans, QJsonArray::fromVariantList(text_edit::page_spans(doc, i)));
    EXPECT_EQ(blocks, QJsonArray::fromVariantList(text_edit::page_blocks(doc, i)));
    EXPECT_EQ(span_pages.at(i).toObject().value("page").toInt(), i + 1);
    EXPECT_EQ(span_pages.at(i).toObject().value("spans").toArray(), spans);
    EXPECT_EQ(block_pages.at(i).toObject().value("page").toInt(), i + 1);
    EXPECT_EQ(block_pages.at(i).toObject().value("blocks").toArray(), blocks);
  }
}

} // namespace

TEST(PageQueryCli, PagesAsTheWorkingCopyHasThemOneAtATimeOrAsARange) {
  QTemporaryDir dir;
  const QString path = dir.filePath("mixed.pdf");
  fixtures::write_file(path, mixed_pages());
  check_against_working_copy(path);

  // The pages really are turned and moved: the same rows sit elsewhere on each.
  const QJsonArray pages = parsed(run_cli({"spans", path, "--pages", "1-3"})).toArray();
  const auto first_box = [&](int k) {
    return pages.at(k).toObject().value("spans").toArray().at(0).toObject().value("bbox");
  };
  EXPECT_NE(first_box(0), first_box(1));
  EXPECT_NE(first_box(0), first_box(2));

  // A block under a point on a page of the range is the one the page's list holds.
  const QJsonArray blocks = parsed(run_cli({"blocks", path, "--page", "2"})).toArray();
  ASSERT_FALSE(blocks.isEmpty());
  const QJsonArray box = blocks.at(0).toObject().value("bbox").toArray();
  const QString at = QStringLiteral("%1,%2")
                         .arg((box.at(0).toDouble() + box.at(2).toDouble()) / 2)
                         .arg((box.at(1).toDouble() + box.at(3).toDouble()) / 2);
  EXPECT_EQ(parsed(run_cli({"blocks", path, "--page", "2", "--at", at})).toObject(),
            blocks.at(0).toObject());
}

TEST(PageQueryCli, CorpusPagesAsTheWorkingCopyHasThem) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no corpus";
  for (const char* name :
       {"rotate-boxes/boxes-rotate-crop-offset.pdf", "rotate-boxes/annots-fields-rotate90.pdf",
        "rotate-boxes/inherited-rotate-20p.pdf", "text/word2010-tables.pdf"}) {
    SCOPED_TRACE(name);
    check_against_working_copy(corpus + "/" + name);
  }
}

TEST(PageQueryCli, RangesOutOfTheDocumentOrMalformedAreRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath("two.pdf");
  fixtures::write_file(path, fixtures::make_pdf({{200, 200, text_row(20, 100, "one"), {}},
                                                 {200, 200, text_row(20, 100, "two"), {}}}));
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  const QList<Case> cases = {
      {{"spans", path}, 2, "--page N or --pages"},
      {{"spans", path, "--page", "1", "--pages", "1-2"}, 2, "--page N or --pages"},
      {{"spans", path, "--pages", "2-1"}, 2, "FIRST <= LAST"},
      {{"spans", path, "--pages", "a-b"}, 2, "FIRST-LAST"},
      {{"spans", path, "--pages", "1-3"}, 1, "3"},
      {{"spans", path, "--page", "3"}, 1, "3"},
      {{"blocks", path, "--pages", "1-2", "--at", "20,100"}, 2, "--at"},
      {{"blocks", path, "--pages", "0-1"}, 1, "0"},
      {{"spans", dir.filePath("missing.pdf"), "--page", "1"}, 1, "missing.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const fixtures::CliRun r = run_cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
  }
  const QJsonArray both = parsed(run_cli({"spans", path, "--pages", "2-2"})).toArray();
  ASSERT_EQ(both.size(), 1);
  EXPECT_EQ(both.at(0).toObject().value("page").toInt(), 2);
  EXPECT_EQ(both.at(0).toObject().value("spans").toArray().at(0).toObject().value("text"), "two");
}

// A long range is read by worker processes over its parts: the joined result is the one a
// single process gives, a protected file's password reaches them, and a wrong one fails as a
// whole with nothing printed.
TEST(PageQueryCli, ALongRangeReadByWorkersIsTheSameAsByOneProcess) {
  QList<fixtures::PageSpec> pages;
  for (int i = 0; i < 70; ++i)
    pages.append({300, 300,
                  text_row(20, 250, "A row of words") +
                      text_row(20 + i, 200, QByteArray::number(i + 1).constData()),
                  i % 5 == 0 ? "/CropBox [10 10 290 290]" : ""});
  const QByteArray plain = fixtures::make_pdf(pages);
  QPDF pdf;
  pdf.processMemoryFile("plain", plain.constData(), static_cast<size_t>(plain.size()));
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setR6EncryptionParameters("pw", "owner", true, true, true, true, true, true, qpdf_r3p_full,
                              true);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  QTemporaryDir dir;
  const QString path = dir.filePath("locked.pdf");
  fixtures::write_file(path, QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                                        static_cast<qsizetype>(buffer->getSize())));
  for (const char* command : {"spans", "blocks"}) {
    SCOPED_TRACE(command);
    const fixtures::CliRun one =
        run_cli({command, path, "--pages", "3-70", "--jobs", "1", "--password", "pw"});
    const fixtures::CliRun many =
        run_cli({command, path, "--pages", "3-70", "--jobs", "3", "--password", "pw"});
    const QJsonArray joined = parsed(many).toArray();
    ASSERT_EQ(joined.size(), 68);
    EXPECT_EQ(joined, parsed(one).toArray());
    for (int k = 0; k < joined.size(); ++k)
      ASSERT_EQ(joined.at(k).toObject().value("page").toInt(), k + 3);
    const fixtures::CliRun wrong =
        run_cli({command, path, "--pages", "3-70", "--jobs", "3", "--password", "nope"});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_EQ(wrong.err.trimmed().count('\n'), 0) << wrong.err.toStdString();
  }
}
