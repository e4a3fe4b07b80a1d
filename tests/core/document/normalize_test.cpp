// Page normalization on small qpdf-built pages: the wrapper matrix, the boxes, /Rotate, the
// annotation rectangles and the logged oddities.
#include "core/document/normalize.h"
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "core/platform/log.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

using namespace doccore_test;

namespace {

// Serializes to memory. The QByteArray copies the bytes, because the qpdf buffer is released when
// this function returns.
QByteArray write(QPDF& pdf) {
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// A one-page PDF whose page dictionary is then edited by `edit`.
QByteArray page_pdf(const QString& extra,
                    const std::function<void(QPDF&, QPDFObjectHandle)>& edit = {}) {
  QByteArray pdf = fixtures::make_pdf({{612, 792, "0 0 1 rg 10 10 50 50 re f", extra}});
  // Without an edit the fixture's bytes are returned as they are, with no pass through qpdf.
  if (!edit)
    return pdf;
  // The page handle given to `edit` belongs to this QPDF, so `p` has to live until the result is
  // written.
  Parsed p = parse(pdf);
  edit(*p.pdf, p.pages().at(0));
  return write(*p.pdf);
}

// Counts occurrences in the whole log file, which may already hold the text from earlier work.
// Callers therefore take a count before and after and compare the difference. A log that cannot be
// opened counts as zero.
int log_count(const QString& text) {
  QFile f(LOG_FILE());
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  return static_cast<int>(QString::fromUtf8(f.readAll()).count(text));
}

// The page of the backend's serialization, read back without normalization.
struct Out {
  // Kept beside the page because the handle is only usable while its QPDF is alive.
  Parsed parsed;
  QPDFObjectHandle page;
};
// Opening through PermissiveDoc is what normalizes; the result is then serialized and parsed
// again, so the tests look at what would be saved and not at the state in memory.
Out normalized(const QByteArray& pdf, int index = 0) {
  PermissiveDoc doc(pdf);
  Out o{parse(doc.tobytes()), {}};
  o.page = o.parsed.pages().at(static_cast<size_t>(index));
  return o;
}

// The decoded content streams in drawing order. /Contents may be one stream or an array of them,
// and both forms come back as a list, so an unwrapped page gives one entry.
QList<QByteArray> contents(QPDFObjectHandle page) {
  QList<QByteArray> out;
  QPDFObjectHandle c = page.getKey("/Contents");
  if (c.isStream())
    out.append(stream_text(c));
  else
    for (const QPDFObjectHandle& s : c.getArrayAsVector())
      out.append(stream_text(s));
  return out;
}

} // namespace

// Rounds to four decimals, then trims trailing zeros: 2.50001 becomes 2.5000 and then 2.5.
// Negative zero keeps its sign, which is why "-0" appears in the expected matrices below.
TEST(FormatNumber, FourDecimalsTrimmed) {
  const QList<std::pair<double, QString>> cases = {
      {1.0, "1"},       {0.5, "0.5"},   {595.2756, "595.2756"},  {-0.0, "-0"},
      {612, "612"},     {-100, "-100"}, {1.23456, "1.2346"},     {2.50001, "2.5"},
      {-0.25, "-0.25"}, {0, "0"},       {841.88976, "841.8898"}, {10.10, "10.1"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(format_number(value), text) << value;
}

// Whatever the source boxes and turn, the result must have a /MediaBox starting at 0 0, none of
// the other boxes and no /Rotate. The turn and the shift move into a matrix put before the
// content.
TEST(Normalize, TableOfPages) {
  struct Case {
    const char* name;
    QString extra;                                     // page dictionary entries
    std::function<void(QPDF&, QPDFObjectHandle)> edit; // further edits of the page
    QList<double> media;                               // expected /MediaBox
    QByteArray wrapper;                                // expected first stream, empty: none
  };
  // The returned lambda keeps only the pointer, so `box` must outlive it; string literals do.
  auto set_media = [](const char* box) {
    return [box](QPDF&, QPDFObjectHandle page) {
      page.replaceKey("/MediaBox", QPDFObjectHandle::parse(box));
    };
  };
  // The matrix [a b c d e f] sends (x, y) to (ax + cy + e, bx + dy + f). In "offset and 90", 0 -1
  // 1 0 -20 310 gives (y - 20, 310 - x): corner (10, 20) lands on (0, 300) and (310, 420) on (400,
  // 0), filling a 400 by 300 page. An ignored angle of 45 still gets an identity wrapper, while
  // 360 gets none.
  const QList<Case> cases = {
      {"plain", "", {}, {0, 0, 612, 792}, ""},
      {"rotate 90", "/Rotate 90", {}, {0, 0, 792, 612}, "q 0 -1 1 0 -0 612 cm\n"},
      {"rotate 180", "/Rotate 180", {}, {0, 0, 612, 792}, "q -1 0 0 -1 612 792 cm\n"},
      {"rotate 270", "/Rotate 270", {}, {0, 0, 792, 612}, "q 0 1 -1 0 792 -0 cm\n"},
      {"rotate -90 is 270", "/Rotate -90", {}, {0, 0, 792, 612}, "q 0 1 -1 0 792 -0 cm\n"},
      {"rotate 450 is 90", "/Rotate 450", {}, {0, 0, 792, 612}, "q 0 -1 1 0 -0 612 cm\n"},
      {"rotate 45 ignored", "/Rotate 45", {}, {0, 0, 612, 792}, "q 1 0 0 1 -0 -0 cm\n"},
      {"rotate 360 dropped", "/Rotate 360", {}, {0, 0, 612, 792}, ""},
      {"offset origin",
       "",
       set_media("[100 100 712 892]"),
       {0, 0, 612, 792},
       "q 1 0 0 1 -100 -100 cm\n"},
      {"crop inside media",
       "/CropBox [50 50 550 750]",
       {},
       {0, 0, 500, 700},
       "q 1 0 0 1 -50 -50 cm\n"},
      {"reversed corners", "", set_media("[612 792 0 0]"), {0, 0, 612, 792}, ""},
      {"unreadable crop falls back", "/CropBox [1 2 3]", {}, {0, 0, 612, 792}, ""},
      {"offset and 90",
       "/Rotate 90",
       set_media("[10 20 310 420]"),
       {0, 0, 400, 300},
       "q 0 -1 1 0 -20 310 cm\n"},
      {"offset and 180",
       "/Rotate 180",
       set_media("[10 20 310 420]"),
       {0, 0, 300, 400},
       "q -1 0 0 -1 310 420 cm\n"},
      {"offset and 270",
       "/Rotate 270",
       set_media("[10 20 310 420]"),
       {0, 0, 400, 300},
       "q 0 1 -1 0 420 -10 cm\n"},
      {"fractional box",
       "",
       set_media("[0.5 0 595.7756 841.8898]"),
       {0, 0, 595.2756, 841.8898},
       "q 1 0 0 1 -0.5 -0 cm\n"},
      {"other boxes dropped",
       "/TrimBox [1 1 2 2] /ArtBox [1 1 2 2] /BleedBox [0 0 9 9]",
       {},
       {0, 0, 612, 792},
       ""},
      {"indirect rotate",
       "",
       [](QPDF& pdf, QPDFObjectHandle page) {
         // The value sits behind a reference, which has to be resolved before the angle is read.
         page.replaceKey("/Rotate", pdf.makeIndirectObject(QPDFObjectHandle::newInteger(90)));
       },
       {0, 0, 792, 612},
       "q 0 -1 1 0 -0 612 cm\n"},
      {"inherited rotate and box",
       "",
       [](QPDF& pdf, QPDFObjectHandle page) {
         QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
         root.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
         root.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 300 400]"));
         // The page's own box would win over the inherited one, so it has to go for the 300 by 400
         // box to apply.
         page.removeKey("/MediaBox");
       },
       {0, 0, 400, 300},
       "q 0 -1 1 0 -0 300 cm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray source = page_pdf(c.extra, c.edit);
    Out o = normalized(source);
    EXPECT_EQ(rect(o.page.getKey("/MediaBox")), c.media);
    for (const char* key : {"/Rotate", "/CropBox", "/TrimBox", "/ArtBox", "/BleedBox"})
      EXPECT_FALSE(o.page.hasKey(key)) << key;
    const QList<QByteArray> streams = contents(o.page);
    if (c.wrapper.isEmpty()) {
      // No wrapper expected: the single original stream must come through unchanged.
      ASSERT_EQ(streams.size(), 1);
      EXPECT_EQ(streams.at(0), "0 0 1 rg 10 10 50 50 re f");
    } else {
      // The original stream is bracketed by q with the matrix and by Q, so the graphics state is
      // restored after it. The newline before Q keeps it apart from the last operator of the
      // preceding stream.
      ASSERT_EQ(streams.size(), 3);
      EXPECT_EQ(streams.at(0), c.wrapper);
      EXPECT_EQ(streams.at(1), "0 0 1 rg 10 10 50 50 re f");
      EXPECT_EQ(streams.at(2), "\nQ");
    }
  }
}

TEST(Normalize, PlainPageKeepsItsContentStreamObject) {
  const QByteArray source = page_pdf("");
  Parsed before = parse(source);
  const QPDFObjGen original = before.pages().at(0).getKey("/Contents").getObjGen();
  PermissiveDoc doc(source);
  // Looks at the open document and not at its serialization, since writing renumbers objects and
  // the ids could not be compared.
  QPDFObjectHandle page = doc.qpdf().getAllPages().at(0);
  EXPECT_TRUE(page.getKey("/Contents").isStream());
  EXPECT_EQ(page.getKey("/Contents").getObjGen(), original);
}

TEST(Normalize, OddRotateIsLoggedAndIgnored) {
  const QString message = "/Rotate non standard (45): ignorato";
  const int before = log_count(message);
  Out o = normalized(page_pdf("/Rotate 45"));
  EXPECT_EQ(log_count(message), before + 1);
  EXPECT_FALSE(o.page.hasKey("/Rotate"));
}

// The wrapper matrix moves only the page content; annotations are placed by their own /Rect, which
// must be mapped the same way. Opposite corners can swap order: under 90 degrees (100, 200) goes
// to (200, 512) and (150, 260) to (260, 462), so the result is sorted into 200 462 260 512.
TEST(Normalize, AnnotationRectsFollowThePage) {
  struct Case {
    const char* name;
    QString extra;
    const char* media;
    QList<double> rect_in;
    QList<double> rect_out;
  };
  const QList<Case> cases = {
      {"offset", "", "[100 100 712 892]", {150, 150, 200, 200}, {50, 50, 100, 100}},
      // (x, y) -> (y, 612 - x)
      {"rotate 90", "/Rotate 90", "[0 0 612 792]", {100, 200, 150, 260}, {200, 462, 260, 512}},
      // (x, y) -> (612 - x, 792 - y)
      {"rotate 180", "/Rotate 180", "[0 0 612 792]", {100, 200, 150, 260}, {462, 532, 512, 592}},
      // (x, y) -> (792 - y, x)
      {"rotate 270", "/Rotate 270", "[0 0 612 792]", {100, 200, 150, 260}, {532, 100, 592, 150}},
      {"plain", "", "[0 0 612 792]", {100, 200, 150, 260}, {100, 200, 150, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<double> r = c.rect_in;
    // Capturing by reference is fine here because page_pdf runs the edit before it returns.
    const QByteArray source = page_pdf(c.extra, [&](QPDF& pdf, QPDFObjectHandle page) {
      page.replaceKey("/MediaBox", QPDFObjectHandle::parse(c.media));
      const std::string annot =
          QStringLiteral("<< /Type /Annot /Subtype /Square /Rect [%1 %2 %3 %4] >>")
              .arg(r[0])
              .arg(r[1])
              .arg(r[2])
              .arg(r[3])
              .toStdString();
      page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                     pdf.makeIndirectObject(QPDFObjectHandle::parse(annot))}));
    });
    Out o = normalized(source);
    EXPECT_EQ(rect(o.page.getKey("/Annots").getArrayItem(0).getKey("/Rect")), c.rect_out);
  }
}

TEST(Normalize, AnnotationWithoutRectIsLoggedOthersStillMapped) {
  const QString message = "annotazione senza /Rect valido durante la normalizzazione";
  const int before = log_count(message);
  const QByteArray source = page_pdf("", [](QPDF& pdf, QPDFObjectHandle page) {
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[100 100 712 892]"));
    page.replaceKey(
        "/Annots",
        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Subtype /Text >>")),
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Subtype /Text /Rect [1 2] >>")),
            pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Subtype /Square /Rect [150 150 200 200] >>"))}));
  });
  Out o = normalized(source);
  // One message for the missing /Rect and one for the two-number /Rect.
  EXPECT_EQ(log_count(message), before + 2);
  EXPECT_EQ(rect(o.page.getKey("/Annots").getArrayItem(2).getKey("/Rect")),
            (QList<double>{50, 50, 100, 100}));
}

TEST(Normalize, RotateThereAndBackNestsTwoWrappers) {
  PermissiveDoc doc(fixtures::blank_pdf(595, 842));
  EXPECT_EQ(doc.rotate_page(0, 90), std::make_pair(842.0, 595.0));
  // The second matrix works on the page already turned, 842 by 595. A point (x, y) first becomes
  // (y, 595 - x), then (595 - (595 - x), y), which is (x, y) again.
  EXPECT_EQ(doc.rotate_page(0, 270), std::make_pair(595.0, 842.0));
  Parsed p = parse(doc.tobytes());
  const QList<QByteArray> streams = contents(p.pages().at(0));
  // Two opening wrappers, the original content and two closing Q streams: the matrices are nested,
  // not merged, even though they cancel out.
  ASSERT_EQ(streams.size(), 5);
  EXPECT_EQ(streams.at(0), "q 0 1 -1 0 595 -0 cm\n"); // the second turn, outermost
  EXPECT_EQ(streams.at(1), "q 0 -1 1 0 -0 595 cm\n");
  EXPECT_EQ(streams.at(3), "\nQ");
  EXPECT_EQ(streams.at(4), "\nQ");
  EXPECT_FALSE(p.pages().at(0).hasKey("/Rotate"));
  EXPECT_EQ(rect(p.pages().at(0).getKey("/MediaBox")), (QList<double>{0, 0, 595, 842}));
}
