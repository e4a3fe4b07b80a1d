// A turned, cropped or offset page must look after normalization exactly as the source
// looks with its /Rotate and CropBox honoured. Two checks per page, page content only
// (annotation appearances are deliberately left as they are by normalization):
//  - against pdftoppm of the source (an independent renderer) at the same resolution.
//    The renderers antialias edges and rasterize glyphs differently, so the comparison is
//    compare_loose: at most 0.3% of the pixels may carry ink with no ink within 2 pixels
//    in the other image, and at most 1% of the 16x16 blocks may differ in mean colour by
//    more than 40. A wrong turn, mirror, box or shift fails far more than that;
//  - against PDFium's own rendering of the source (PDFium honours /Rotate and CropBox):
//    at most 0.05% of the pixels may differ by more than 32 from every pixel within 1.
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

using namespace doccore_test;

namespace {

constexpr int kDpi = 72;

void expect_same_look(const QString& source_path, const QString& label) {
  const QByteArray source = fixtures::read_file(source_path);
  PermissiveDoc doc(source);
  const QByteArray out = doc.tobytes();
  for (int i = 0; i < doc.page_count(); ++i) {
    const std::string where = label.toStdString() + " page " + std::to_string(i + 1);
    const QImage ours = render_pdfium(out, i, kDpi);
    const QImage theirs = render_pdftoppm(source_path, i, kDpi);
    const QImage pdfium_source = render_pdfium(source, i, kDpi);
    ASSERT_FALSE(theirs.isNull()) << where;
    const LooseDiff d = compare_loose(ours, theirs);
    ASSERT_TRUE(d.same_size) << where << ": " << ours.width() << "x" << ours.height() << " against "
                             << theirs.width() << "x" << theirs.height();
    EXPECT_LE(d.ink_bad, d.pixels * 3 / 1000) << where;
    EXPECT_LE(d.blocks_bad, d.blocks / 100) << where;
    ASSERT_EQ(ours.size(), pdfium_source.size()) << where;
    EXPECT_LE(mismatches(ours, pdfium_source, 32, 1), qint64(ours.width()) * ours.height() / 2000)
        << where;
    if (::testing::Test::HasFailure()) {
      ours.save(QDir::temp().filePath(QStringLiteral("ours-%1-%2.png").arg(label).arg(i)));
      theirs.save(QDir::temp().filePath(QStringLiteral("theirs-%1-%2.png").arg(label).arg(i)));
      return;
    }
  }
}

// An asymmetric drawing (a big L, a square near one corner, a bar along the bottom) that
// shows any wrong turn, mirror or shift.
QString asymmetric_content(double x0, double y0) {
  return QStringLiteral("1 0 0 rg %1 %2 40 300 re f %1 %2 200 40 re f "
                        "0 0 1 rg %3 %4 60 60 re f "
                        "0 0.6 0 rg %1 %5 300 20 re f")
      .arg(x0 + 30)
      .arg(y0 + 30)
      .arg(x0 + 250)
      .arg(y0 + 400)
      .arg(y0 + 200);
}

} // namespace

TEST(NormalizedRendering, GeneratedTurnedCroppedAndOffsetPages) {
  REQUIRE_PROGRAM("pdftoppm");
  struct Case {
    const char* name;
    double x0, y0;
    QString extra;
  };
  const QList<Case> cases = {
      {"rot90", 0, 0, "/Rotate 90"},
      {"rot180", 0, 0, "/Rotate 180"},
      {"rot270", 0, 0, "/Rotate 270"},
      {"rotm90", 0, 0, "/Rotate -90"},
      {"offset", 100, 50, ""},
      {"crop", 0, 0, "/CropBox [20 30 380 500]"},
      {"offset_crop_rot90", 100, 50, "/CropBox [110 70 480 560] /Rotate 90"},
      {"offset_rot270", 100, 50, "/Rotate 270"},
      {"crop_rot180", 0, 0, "/CropBox [20 30 380 500] /Rotate 180"},
  };
  const QString dir = temp_dir();
  for (const Case& c : cases) {
    fixtures::PageSpec spec{400, 600, asymmetric_content(c.x0, c.y0), c.extra};
    QByteArray pdf = fixtures::make_pdf({spec});
    if (c.x0 != 0 || c.y0 != 0) {
      // Move the MediaBox's origin away from (0, 0), with the drawing inside it.
      Parsed p = parse(pdf);
      p.pages().at(0).replaceKey("/MediaBox",
                                 QPDFObjectHandle::parse(QStringLiteral("[%1 %2 %3 %4]")
                                                             .arg(c.x0)
                                                             .arg(c.y0)
                                                             .arg(c.x0 + 400)
                                                             .arg(c.y0 + 600)
                                                             .toStdString()));
      QPDFWriter w(*p.pdf);
      w.setOutputMemory();
      w.write();
      auto buf = w.getBufferSharedPointer();
      pdf = QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                       static_cast<qsizetype>(buf->getSize()));
    }
    const QString path = QDir(dir).filePath(QString::fromLatin1(c.name) + ".pdf");
    fixtures::write_file(path, pdf);
    expect_same_look(path, QString::fromLatin1(c.name));
  }
}

TEST(NormalizedRendering, CorpusTurnedAndBoxedPages) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PROGRAM("pdftoppm");
  for (const char* name :
       {"boxes-rotate-crop-offset.pdf", "inherited-rotate-20p.pdf", "rotate-odd-values.pdf",
        "arabic-rotated-4ways.pdf", "annots-fields-rotate90.pdf"})
    expect_same_look(corpus + "/rotate-boxes/" + name, QString::fromLatin1(name).chopped(4));
}

TEST(NormalizedRendering, TurnedAndInsertedPagesLookLikeTheirRotatedSources) {
  REQUIRE_PROGRAM("pdftoppm");
  const QString dir = temp_dir();
  for (int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    // The reference: the same page with a /Rotate entry, as pdftoppm shows it.
    const QString ref = QDir(dir).filePath(QStringLiteral("ref%1.pdf").arg(degrees));
    fixtures::write_file(ref, fixtures::make_pdf({{400, 600, asymmetric_content(0, 0),
                                                   QStringLiteral("/Rotate %1").arg(degrees)}}));
    const QImage theirs = render_pdftoppm(ref, 0, kDpi);

    // Turned by the backend, twice over for 180 and 270 to nest the wrappers.
    PermissiveDoc turned(fixtures::make_pdf({{400, 600, asymmetric_content(0, 0), {}}}));
    for (int done = 0; done < degrees; done += 90)
      turned.rotate_page(0, 90);
    // Inserted from another document that is gone by the time we render.
    PermissiveDoc host(fixtures::blank_pdf(100, 100));
    host.insert_bytes(fixtures::read_file(ref), 1);

    for (const QByteArray& out : {turned.tobytes(), host.snapshot_page(1)}) {
      const QImage ours = render_pdfium(out, 0, kDpi);
      const LooseDiff d = compare_loose(ours, theirs);
      ASSERT_TRUE(d.same_size);
      EXPECT_LE(d.ink_bad, d.pixels * 3 / 1000);
      EXPECT_LE(d.blocks_bad, d.blocks / 100);
    }
  }
}
