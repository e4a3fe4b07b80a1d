// Page operations over many pages at once (turning, reordering, removing a run) leave the
// document exactly as the same operations done page by page: pypdf reads both results and
// must find the same boxes, annotation rectangles and destinations everywhere they are
// written (links, outline, named destinations, the open action).
#include "core/document/document.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

constexpr int kPages = 8;

// Page boxes of every kind normalization meets: plain, offset, already turned, cropped.
const char* const kMedia[kPages] = {"[0 0 612 792]", "[0 0 842 595]",     "[10 20 400 620]",
                                    "[0 0 300 500]", "[-50 -50 550 750]", "[0 0 612 792]",
                                    "[0 0 200 300]", "[0 0 595 842]"};
const int kRotate[kPages] = {0, 0, 90, 0, 180, 270, 0, 0};

// kPages pages, each with a link to a point of the next page (three destination kinds),
// an outline item per page, one named destination in the name tree and one in the old
// /Dests dictionary, and an open action; one destination array is indirect and shared by a
// link and an outline item.
QByteArray many_page_fixture() {
  QPDF pdf;
  pdf.emptyPDF();
  std::vector<QPDFObjectHandle> pages;
  for (int i = 0; i < kPages; ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse(kMedia[i]));
    if (i == 7)
      page.replaceKey("/CropBox", QPDFObjectHandle::parse("[30 40 500 800]"));
    if (kRotate[i] != 0)
      page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(kRotate[i]));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 0 rg 50 60 20 30 re f"));
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(pdf.getAllPages().back());
  }
  const auto dest_to = [&](int target, int kind) {
    QPDFObjectHandle d = QPDFObjectHandle::newArray();
    d.appendItem(pages[static_cast<size_t>(target)]);
    if (kind == 0) {
      d.appendItem(QPDFObjectHandle::newName("/XYZ"));
      d.appendItem(QPDFObjectHandle::newReal(100.5, 2));
      d.appendItem(QPDFObjectHandle::newInteger(200));
      d.appendItem(QPDFObjectHandle::newInteger(0));
    } else if (kind == 1) {
      d.appendItem(QPDFObjectHandle::newName("/FitH"));
      d.appendItem(QPDFObjectHandle::newInteger(150));
    } else {
      d.appendItem(QPDFObjectHandle::newName("/FitR"));
      for (int v : {60, 70, 180, 260})
        d.appendItem(QPDFObjectHandle::newInteger(v));
    }
    return d;
  };
  QPDFObjectHandle shared = pdf.makeIndirectObject(dest_to(3, 0));
  QPDFObjectHandle first_item, previous;
  QPDFObjectHandle outlines =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  for (int i = 0; i < kPages; ++i) {
    QPDFObjectHandle link = QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Link /Rect [40 50 140 90] /Border [0 0 0] >>");
    link.replaceKey("/Dest", i == 2 ? shared : dest_to((i + 1) % kPages, i % 3));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(pdf.makeIndirectObject(link));
    pages[static_cast<size_t>(i)].replaceKey("/Annots", annots);

    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< >>"));
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("p" + std::to_string(i)));
    item.replaceKey("/Parent", outlines);
    if (i == 5)
      item.replaceKey("/Dest", shared);
    else
      item.replaceKey("/A", QPDFObjectHandle::parse("<< /S /GoTo >>"));
    if (i != 5)
      item.getKey("/A").replaceKey("/D", dest_to(i, (i + 1) % 3));
    if (previous.isInitialized()) {
      previous.replaceKey("/Next", item);
      item.replaceKey("/Prev", previous);
    } else {
      first_item = item;
    }
    previous = item;
  }
  outlines.replaceKey("/First", first_item);
  outlines.replaceKey("/Last", previous);
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(kPages));
  QPDFObjectHandle root = pdf.getRoot();
  root.replaceKey("/Outlines", outlines);
  QPDFObjectHandle names = QPDFObjectHandle::newArray();
  names.appendItem(QPDFObjectHandle::newString("tree"));
  names.appendItem(dest_to(6, 0));
  root.replaceKey("/Names", QPDFObjectHandle::parse("<< /Dests << >> >>"));
  root.getKey("/Names").getKey("/Dests").replaceKey("/Names", names);
  root.replaceKey("/Dests", QPDFObjectHandle::parse("<< >>"));
  root.getKey("/Dests").replaceKey("/old", dest_to(4, 2));
  root.replaceKey("/OpenAction", dest_to(1, 0));

  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// Everything pypdf reads of the pages and the destinations, as one JSON text: each page's
// media box, /Rotate and link rectangles with their destinations, the outline, both kinds
// of named destinations and the open action. A destination reads as its page number and
// its kind and numbers.
QString read_with_pypdf(const QString& path) {
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
def num(v):
    return None if v is None or isinstance(v, pypdf.generic.NullObject) else round(float(v), 3)
def dest(d):
    d = d.get_object()
    if isinstance(d, pypdf.generic.DictionaryObject):
        d = d['/D'].get_object()
    target = d[0].get_object()
    page = r.get_page_number(target) if isinstance(target, pypdf.generic.DictionaryObject) else None
    return [page, str(d[1])] + [num(v) for v in list(d)[2:]]
pages = []
for p in r.pages:
    links = []
    for a in p.get('/Annots') or []:
        a = a.get_object()
        links.append([[round(float(v), 3) for v in a['/Rect']], dest(a['/Dest'])])
    pages.append({'box': [round(float(v), 3) for v in p.mediabox], 'rotate': int(p.get('/Rotate', 0)),
                  'links': links})
outline = []
item = r.trailer['/Root']['/Outlines'].get('/First')
while item is not None:
    item = item.get_object()
    outline.append([str(item['/Title']), dest(item['/Dest'] if '/Dest' in item else item['/A'])])
    item = item.get('/Next')
root = r.trailer['/Root']
tree = root['/Names']['/Dests']['/Names']
print(json.dumps({'pages': pages, 'outline': outline,
                  'tree': [str(tree[0]), dest(tree[1])],
                  'old': dest(root['/Dests']['/old']),
                  'open': dest(root['/OpenAction'])}, sort_keys=True))
)PY";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromUtf8(script), path});
  EXPECT_TRUE(p.waitForFinished(60000));
  // pypdf is a test dependency (tools/deps.txt): a missing module fails here, loudly.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString written(PdfDocument& doc, const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  doc.write_checked_output(path);
  return read_with_pypdf(path);
}

} // namespace

TEST(BatchPageOps, TurningManyPagesAtOnceMovesEverythingAsTurningThemOneByOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.filePath(QStringLiteral("many.pdf"));
  fixtures::write_file(src, many_page_fixture());
  const QString original = read_with_pypdf(src);
  ASSERT_FALSE(original.isEmpty());
  struct Case {
    QList<int> indices;
    int degrees;
  };
  // A page listed twice turns twice; every page of the document; a single page.
  const Case cases[] = {
      {{1, 2, 4, 6, 2}, 90}, {{0, 1, 2, 3, 4, 5, 6, 7}, 270}, {{7, 0, 3}, 180}, {{5}, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    PdfDocument batch, single;
    batch.open_pdf(src);
    single.open_pdf(src);
    batch.rotate_pages(c.indices, c.degrees);
    for (int i : c.indices)
      single.rotate_page(i, c.degrees);
    for (int i = 0; i < kPages; ++i) {
      EXPECT_EQ(batch.page(i).width, single.page(i).width) << i;
      EXPECT_EQ(batch.page(i).height, single.page(i).height) << i;
    }
    const QString a = written(batch, dir, QStringLiteral("batch.pdf"));
    const QString b = written(single, dir, QStringLiteral("single.pdf"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, original); // the turn did move boxes and destinations
  }
}

TEST(BatchPageOps, TurnedPageDestinationLandsOnTheSamePointOfThePicture) {
  // Page 2 (842 × 595; the first page's link points at its /XYZ 100.5 200) turned a quarter
  // clockwise: the point (x, y) of the old page is (y, 842 − x) of the new 595 × 842 one.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.filePath(QStringLiteral("many.pdf"));
  fixtures::write_file(src, many_page_fixture());
  PdfDocument doc;
  doc.open_pdf(src);
  doc.rotate_pages({1, 3}, 90);
  const QJsonObject read = QJsonDocument::fromJson(written(doc, dir, "t.pdf").toUtf8()).object();
  const QJsonArray pages = read.value("pages").toArray();
  ASSERT_EQ(pages.size(), kPages);
  EXPECT_EQ(pages.at(1).toObject().value("box").toArray(), QJsonArray({0, 0, 595, 842}));
  const QJsonArray dest =
      pages.at(0).toObject().value("links").toArray().at(0).toArray().at(1).toArray();
  EXPECT_EQ(dest, QJsonArray({1, "/XYZ", 200, 741.5, 0}));
}

TEST(BatchPageOps, ReorderAndRunRemovalMatchPageByPage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.filePath(QStringLiteral("many.pdf"));
  fixtures::write_file(src, many_page_fixture());
  PdfDocument batch, single;
  batch.open_pdf(src);
  single.open_pdf(src);
  QStringList ids;
  for (int i : {7, 3, 0, 1, 6, 2, 5, 4})
    ids.append(batch.page(i).id);
  batch.reorder_by_ids(ids);
  // The same order reached by single moves.
  const int order[] = {7, 3, 0, 1, 6, 2, 5, 4};
  QList<int> current = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int t = 0; t < kPages; ++t) {
    const int s = static_cast<int>(current.indexOf(order[t]));
    if (s != t) {
      single.move_page(s, t);
      current.move(s, t);
    }
  }
  for (int i = 0; i < kPages; ++i)
    EXPECT_EQ(batch.page(i).width, single.page(i).width) << i;
  EXPECT_EQ(written(batch, dir, "ra.pdf"), written(single, dir, "rb.pdf"));

  batch.remove_pages(2, 4);
  for (int i = 0; i < 4; ++i)
    single.delete_page(2);
  ASSERT_EQ(batch.page_count(), kPages - 4);
  EXPECT_EQ(written(batch, dir, "da.pdf"), written(single, dir, "db.pdf"));

  // A list that is no permutation changes nothing.
  const int before = batch.generation();
  EXPECT_THROW(batch.reorder_by_ids(
                   {batch.page(0).id, batch.page(0).id, batch.page(1).id, batch.page(2).id}),
               ArgumentError);
  EXPECT_THROW(batch.rotate_pages({0, 9}, 90), ArgumentError);
  EXPECT_EQ(batch.generation(), before);
}

TEST(BatchPageOps, PagesInsertedInTheMiddleLandInOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.filePath(QStringLiteral("many.pdf"));
  fixtures::write_file(src, many_page_fixture());
  const auto boxes = [](const QString& json) {
    QJsonArray out;
    for (const QJsonValue& p : QJsonDocument::fromJson(json.toUtf8())["pages"].toArray())
      out.append(p.toObject().value("box"));
    return out;
  };
  PdfDocument doc;
  doc.open_pdf(src);
  const QJsonArray own = boxes(written(doc, dir, "own.pdf"));
  ASSERT_EQ(own.size(), kPages);
  // Another PDF's pages (normalized, with their structure) after the third page.
  doc.insert_pdf_file(src, 3);
  QJsonArray want;
  for (int k = 0; k < 3; ++k)
    want.append(own.at(k));
  for (int k = 0; k < kPages; ++k)
    want.append(own.at(k));
  for (int k = 3; k < kPages; ++k)
    want.append(own.at(k));
  EXPECT_EQ(boxes(written(doc, dir, "inserted.pdf")), want);
  // A snapshot of pages 2…4 put back before the first page, with models of their own.
  const QByteArray snapshot = doc.snapshot_pages(1, 3);
  QList<PageModel> models;
  for (int k = 1; k < 4; ++k)
    models.append(PageModel::make(doc.page(k).width, doc.page(k).height));
  doc.restore_pages(0, snapshot, models);
  ASSERT_EQ(doc.page_count(), 2 * kPages + 3);
  // A snapshot of another number of pages changes nothing.
  EXPECT_THROW(doc.restore_pages(0, snapshot, models.mid(0, 2)), ArgumentError);
  ASSERT_EQ(doc.page_count(), 2 * kPages + 3);
  QJsonArray again;
  for (int k = 1; k < 4; ++k)
    again.append(want.at(k));
  for (const QJsonValue& v : want)
    again.append(v);
  EXPECT_EQ(boxes(written(doc, dir, "snapshot.pdf")), again);
}
