// Turned pages through opening (normalization) and writing, judged by readers written by
// others: pdftoppm's render of the written file must match its render of the original (which
// honours /Rotate) inside every annotation's box, and pypdf must find the /XYZ point of a
// link where the original page showed it.
#include "core/document/document.h"
#include "core/document/test_util.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDFWriter.hh>

using namespace doccore_test;

namespace {

constexpr int kDpi = 100;

QByteArray write_plain(QPDF& pdf) {
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// A form XObject for an appearance: `content` drawn in `bbox`, with Helvetica as /Helv.
QPDFObjectHandle appearance(QPDF& pdf, const std::string& content, const std::string& bbox) {
  QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, content);
  QPDFObjectHandle d = s.getDict();
  d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  d.replaceKey("/BBox", QPDFObjectHandle::parse(bbox));
  d.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << /Helv << /Type /Font /Subtype "
                                                     "/Type1 /BaseFont /Helvetica >> >> >>"));
  return s;
}

// One page of box `media` turned by `rotate`, carrying a filled text field with its
// appearance, a square annotation whose appearance is lopsided (so that a wrong turn shows)
// and a link to an /XYZ point of the same page. The page content marks that point with a
// small black square and draws a lopsided shape, so that the page itself shows a wrong turn.
QByteArray turned_fixture(int rotate, const std::string& media, double mark_x, double mark_y) {
  QPDF pdf;
  pdf.emptyPDF();
  const std::string mark = std::to_string(mark_x - 3) + " " + std::to_string(mark_y - 3);
  QPDFObjectHandle content = QPDFObjectHandle::newStream(
      &pdf, "0 0 1 rg 40 40 120 20 re f 0 0 0 rg " + mark + " 6 6 re f");
  QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>");
  page.replaceKey("/MediaBox", QPDFObjectHandle::parse(media));
  page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
  page.replaceKey("/Contents", content);
  page = pdf.makeIndirectObject(page);
  pdf.addPage(page, false);
  const auto obj = [&](const std::string& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
  };

  // The field reads upright on the turned page, as form designers write fields for turned
  // pages: a tall /Rect on a quarter-turned page, an appearance turned by /MK /R in its
  // /Matrix.
  const int turn = ((rotate % 360) + 360) % 360;
  const bool quarter = turn == 90 || turn == 270;
  QPDFObjectHandle field = obj("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Hello) "
                               "/DA (/Helv 14 Tf 0 g) /F 4 >>");
  field.replaceKey("/Rect",
                   QPDFObjectHandle::parse(quarter ? "[100 90 130 290]" : "[100 150 300 180]"));
  field.replaceKey("/MK", QPDFObjectHandle::parse("<< /R " + std::to_string(turn) + " >>"));
  QPDFObjectHandle field_ap = appearance(
      pdf, "/Tx BMC q 0.9 0.9 1 rg 0 0 200 30 re f 0 g BT /Helv 14 Tf 4 9 Td (Hello) Tj ET Q EMC",
      "[0 0 200 30]");
  field_ap.getDict().replaceKey("/Matrix",
                                QPDFObjectHandle::parse(turn == 90    ? "[0 1 -1 0 0 0]"
                                                        : turn == 180 ? "[-1 0 0 -1 0 0]"
                                                        : turn == 270 ? "[0 -1 1 0 0 0]"
                                                                      : "[1 0 0 1 0 0]"));
  field.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
  field.getKey("/AP").replaceKey("/N", field_ap);
  field.replaceKey("/P", page);

  QPDFObjectHandle square = obj("<< /Type /Annot /Subtype /Square /F 4 /Rect [200 40 280 100] "
                                "/C [1 0 0] /BS << /W 2 >> >>");
  QPDFObjectHandle square_ap =
      appearance(pdf, "1 0 0 RG 2 w 1 1 78 58 re S 0 0.6 0 rg 4 4 20 10 re f", "[0 0 80 60]");
  square.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
  square.getKey("/AP").replaceKey("/N", square_ap);
  square.replaceKey("/P", page);

  QPDFObjectHandle link =
      obj("<< /Type /Annot /Subtype /Link /Rect [40 100 90 130] /Border [0 0 0] >>");
  link.replaceKey("/Dest",
                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                      page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newReal(mark_x, 2),
                      QPDFObjectHandle::newReal(mark_y, 2), QPDFObjectHandle::newInteger(0)}));
  link.replaceKey("/P", page);

  page.replaceKey("/Annots",
                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{field, square, link}));
  QPDFObjectHandle form = obj("<< /DA (/Helv 0 Tf 0 g) >>");
  form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << /Helv << /Type /Font /Subtype "
                                                 "/Type1 /BaseFont /Helvetica >> >> >>"));
  form.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{field}));
  pdf.getRoot().replaceKey("/AcroForm", form);
  return write_plain(pdf);
}

// The first page as pdftoppm draws it, annotations included (appearances as written).
QImage render_with_annotations(const QString& path) {
  QTemporaryDir dir;
  const QString stem = dir.filePath(QStringLiteral("p"));
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), QStringLiteral("1"),
           QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
           QStringLiteral("-cropbox"), QStringLiteral("-png"), path, stem});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return {};
  return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

// What pypdf reads of the written page: its box, its /Rotate, each annotation's subtype and
// /Rect, and the link's destination (page number and the /XYZ left and top).
QJsonObject probe(const QString& path) {
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
p = r.pages[0]
annots = []
dest = None
for a in p.get('/Annots') or []:
    a = a.get_object()
    annots.append([str(a['/Subtype']), [float(v) for v in a['/Rect']]])
    if a['/Subtype'] == '/Link':
        d = a['/Dest']
        dest = [r.get_page_number(d[0].get_object()), str(d[1]), float(d[2]), float(d[3])]
box = p.cropbox
print(json.dumps({'box': [float(box.left), float(box.bottom), float(box.right), float(box.top)],
                  'rotate': int(p.get('/Rotate', 0)), 'annots': annots, 'dest': dest,
                  'fields': sorted((r.get_fields() or {}).keys())}))
)PY";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromUtf8(script), path});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Pixels of `a` inside `box` that no pixel of `b` within one pixel matches (tolerance 48 in
// every channel): antialiasing forgiven, a misplaced or stretched drawing not.
qint64 differing_in(const QImage& a, const QImage& b, const QRect& box) {
  const QRect r = box.intersected(a.rect());
  return mismatches(a.copy(r), b.copy(r), 48, 1);
}

} // namespace

TEST(TurnedPage, AnnotationsAndDestinationsLookAsOnTheTurnedOriginal) {
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PYTHON_MODULE("pypdf");
  struct Case {
    int rotate;
    const char* media;
    double mark_x, mark_y;
  } cases[] = {{90, "[0 0 400 300]", 330, 250},
               {180, "[20 30 420 330]", 150, 260},
               {270, "[0 0 400 300]", 330, 220},
               {-90, "[10 0 410 300]", 60, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    const QString dir = temp_dir();
    const QString src = dir + "/turned" + QString::number(c.rotate) + ".pdf";
    const QString out = dir + "/written" + QString::number(c.rotate) + ".pdf";
    fixtures::write_file(src, turned_fixture(c.rotate, c.media, c.mark_x, c.mark_y));
    {
      PdfDocument doc;
      doc.open_pdf(src);
      fixtures::write_file(out, doc.output_bytes());
    }
    const QImage before = render_with_annotations(src);
    const QImage after = render_with_annotations(out);
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.size(), after.size());

    const QJsonObject r = probe(out);
    EXPECT_EQ(r.value("rotate").toInt(), 0);
    EXPECT_EQ(r.value("fields").toArray(), QJsonArray({"name"}));
    const QJsonArray box = r.value("box").toArray();
    const double top = box.at(3).toDouble(), left = box.at(0).toDouble();
    const double scale = kDpi / 72.0;
    // Every annotation's box on the written (unturned) page, in pixels of both renders.
    const QJsonArray annots = r.value("annots").toArray();
    ASSERT_EQ(annots.size(), 3);
    for (const QJsonValue& v : annots) {
      const QJsonArray a = v.toArray();
      const QJsonArray rect = a.at(1).toArray();
      const QRect px(QPoint(int((rect.at(0).toDouble() - left) * scale),
                            int((top - rect.at(3).toDouble()) * scale)),
                     QPoint(int((rect.at(2).toDouble() - left) * scale) - 1,
                            int((top - rect.at(1).toDouble()) * scale) - 1));
      const qint64 area = qint64(px.width()) * px.height();
      ASSERT_GT(area, 0);
      const qint64 bad = differing_in(after, before, px) + differing_in(before, after, px);
      EXPECT_LE(bad * 100, area) << a.at(0).toString().toStdString() << ": " << bad << " of "
                                 << area << " pixels differ";
    }

    // The link's point lands on the mark the original page drew there.
    const QJsonArray dest = r.value("dest").toArray();
    ASSERT_EQ(dest.size(), 4);
    EXPECT_EQ(dest.at(0).toInt(), 0);
    EXPECT_EQ(dest.at(1).toString(), "/XYZ");
    const QPoint at(int((dest.at(2).toDouble() - left) * scale),
                    int((top - dest.at(3).toDouble()) * scale));
    ASSERT_TRUE(after.rect().contains(at));
    EXPECT_LT(qGray(after.pixel(at)), 64)
        << "the /XYZ point misses the mark at " << at.x() << "," << at.y();
    EXPECT_LT(qGray(before.pixel(at)), 64) << "the mark is not where the turned page shows it";
  }
}
